/*
 * Tests the text model behind the checks: word cutting through Words, split_words and visit_words,
 * which must agree, and Markdown masking in Document. It also covers line lookup by byte offset,
 * sentence spans and at_sentence_start. Word and sentence positions are byte offsets into the
 * original text, so expected values count UTF-8 bytes.
 */
#include "document/document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mendwise {
namespace {

// Turns each word span, a byte offset and length, back into its substring so rows can be written
// as plain strings.
std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> out;
  for (const WordSpan& w : Words(text)) out.emplace_back(text.substr(w.offset, w.length));
  return out;
}

TEST(Words, CutAsTheSpellingCheckCutsThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> words;
  };
  // The ASCII apostrophe counts as a word character even at a word's edges, so quotes made with it
  // stay attached. The typographic apostrophe, '-', '/' and '_' all split words.
  const Case kCases[] = {
      {"empty", "", {}},
      {"no word", " .,;- \n", {}},
      {"ASCII apostrophe inside and around", "don't 'quoted' it's", {"don't", "'quoted'", "it's"}},
      {"typographic apostrophe ends a word", "don\xE2\x80\x99t", {"don", "t"}},
      {"digits are word characters", "v2 route66 42", {"v2", "route66", "42"}},
      {"accented and non-Latin letters",
       "caf\xC3\xA9 na\xC3\xAFve \xD0\xBC\xD0\xB8\xD1\x80",
       {"caf\xC3\xA9", "na\xC3\xAFve", "\xD0\xBC\xD0\xB8\xD1\x80"}},
      {"punctuation and dashes split", "well-known/path_x", {"well", "known", "path", "x"}},
      {"word at the very end", "end", {"end"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(words_of(c.text), c.words);
    // The vector, the walk and the iterator agree.
    std::vector<WordSpan> visited;
    // visit_words, split_words and Words must report the same spans in the same order.
    visit_words(c.text, [&](const WordSpan& w) { visited.push_back(w); });
    EXPECT_EQ(visited, split_words(c.text));
    EXPECT_EQ(visited.size(), c.words.size());
  }
}

// Only a lower bound on the count is asserted. The test fixes that the walk ends and finds "ab" at
// 0 and "cd" at byte 5, not how the stray bytes themselves are treated.
TEST(Words, BytesThatAreNotUtf8EndNoWalk) {
  // A lone continuation byte and a cut sequence: the walk finishes and finds the words around.
  const std::string text = "ab \x80 cd \xE2\x80";
  const std::vector<WordSpan> words = split_words(text);
  ASSERT_GE(words.size(), 2u);
  EXPECT_EQ(words[0], (WordSpan{0, 2}));
  EXPECT_EQ(words[1], (WordSpan{5, 2}));
}

// With Markdown, checked() keeps the text's length so offsets still line up, but words() skips the
// code span and the link. touches_protected reports whether a byte range overlaps masked markup,
// and is false here for plain text.
TEST(Document, MarkupIsMaskedForTheChecksOnly) {
  const std::string text = "Run `rm -rf build` and see https://example.com now.";
  const Document plain(text);
  EXPECT_FALSE(plain.protects());
  EXPECT_EQ(plain.checked(), text);
  EXPECT_FALSE(plain.touches_protected(5, 2));

  const Document careful(text, Markup::Markdown);
  EXPECT_TRUE(careful.protects());
  EXPECT_EQ(careful.text(), text);
  ASSERT_EQ(careful.checked().size(), text.size());
  std::vector<std::string> words;
  for (const WordSpan& w : careful.words()) words.emplace_back(careful.word(w));
  EXPECT_EQ(words, (std::vector<std::string>{"Run", "and", "see", "now"}));
  const std::size_t code = text.find("rm");
  EXPECT_TRUE(careful.touches_protected(code, 2));
  EXPECT_FALSE(careful.touches_protected(0, 3));
}

TEST(Document, LinesAreFoundByOffset) {
  // Line starts are 0, 4, 8 and 9. The empty third line is just its line feed at 8, so line_of(8)
  // is 2, and line_of(12), the last letter, is 3.
  const Document document("one\ntwo\n\nfour");
  const std::vector<std::size_t> starts(document.line_starts().begin(),
                                        document.line_starts().end());
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 4, 8, 9}));
  EXPECT_EQ(document.line_of(0), 0u);
  EXPECT_EQ(document.line_of(3), 0u);  // the line break belongs to its line
  EXPECT_EQ(document.line_of(4), 1u);
  EXPECT_EQ(document.line_of(8), 2u);
  EXPECT_EQ(document.line_of(12), 3u);
}

TEST(Sentences, EndAtStopsBeforeCapitalsAndAtBlankLines) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> sentences;
  };
  // A stop ends a sentence only when white space follows and then a capital, possibly behind an
  // opening bracket or quote. Closing quotes and brackets stay with their sentence, and a blank
  // line ends a sentence without a stop. So "e.g. this" and "2.5" stay whole.
  const Case kCases[] = {
      {"empty", "", {}},
      {"blank only", " \n\n ", {}},
      {"two sentences", "One is here. Two is there!", {"One is here.", "Two is there!"}},
      {"no final stop", "First. Then more", {"First.", "Then more"}},
      {"closing quote and bracket",
       "He said \"stop.\" (Then left.) Next.",
       {"He said \"stop.\"", "(Then left.)", "Next."}},
      {"lower case after a stop",
       "See e.g. this. And etc. now.",
       {"See e.g. this.", "And etc. now."}},
      {"no space after a stop", "Version 2.5 is out. Go", {"Version 2.5 is out.", "Go"}},
      {"blank line ends a paragraph",
       "Title\n\nBody text\nmore text",
       {"Title", "Body text\nmore text"}},
      {"ellipsis and question", "Wait... What?! Yes", {"Wait...", "What?!", "Yes"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Document document(c.text);
    std::vector<std::string> got;
    // Spans are half-open byte ranges: end is one past the last byte.
    for (const ByteSpan& s : document.sentences())
      got.push_back(c.text.substr(s.begin, s.end - s.begin));
    EXPECT_EQ(got, c.sentences);
  }
}

TEST(Sentences, WordsInASentenceKeepTheirOffsets) {
  const Document document("Skip this. Take these words.");
  ASSERT_EQ(document.sentences().size(), 2u);
  // words_in keeps absolute offsets: "Take" sits at 11, after the 11 bytes of "Skip this. ".
  const std::vector<WordSpan> words = document.words_in(document.sentences()[1]);
  std::vector<std::string> got;
  for (const WordSpan& w : words) got.emplace_back(document.word(w));
  EXPECT_EQ(got, (std::vector<std::string>{"Take", "these", "words"}));
  EXPECT_EQ(words[0].offset, 11u);
}

TEST(SentenceStart, AfterEndsBlankLinesAndMarkers) {
  struct Case {
    std::string text;
    std::string word;
    bool starts;
  };
  // A word starts a sentence at the start of the text, after a stop and white space, after a blank
  // line, or after a list or heading marker. A single line feed or an opening quote alone does not
  // start one, while a quote after a stop does.
  const Case kCases[] = {
      {"Word here.", "Word", true},    {"One. Two", "Two", true},
      {"one two", "two", false},       {"line\nnext", "next", false},
      {"line.\nNext", "Next", true},   {"para\n\nNext", "Next", true},
      {"- Item", "Item", true},        {"# Title", "Title", true},
      {"He said \"Yes", "Yes", false}, {"End! \xE2\x80\x9CQuoted", "Quoted", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // rfind takes the last occurrence, so the offset is that of the tested word even if equal text
    // appears earlier.
    EXPECT_EQ(at_sentence_start(c.text, c.text.rfind(c.word)), c.starts);
  }
}

}  // namespace
}  // namespace mendwise
