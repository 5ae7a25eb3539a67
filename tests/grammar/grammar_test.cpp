/*
 * Tests for the grammar module: the tagger, the verb and auxiliary helpers, and each grammar
 * check. Every test follows the same path as the program: split a sentence into word spans with
 * testing::split_words, tag the spans with a Tagger (usually Tagger::builtin()), then hand the
 * tagged words to a check that appends GrammarEdit values with an offset, length, replacement,
 * rule id, message and a confident flag. The check tests share run_cases, which compares one
 * sentence's edits with the edit a case expects or with none. The last test regenerates the word
 * tables with scripts/gen-tags and compares them with the committed ones, and it is skipped when
 * the script's sources are absent.
 */
#include "grammar/grammar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "grammar/split.h"

namespace mendwise::grammar {
namespace {

// Reads a whole file as bytes. A missing or unreadable file gives an empty string rather than an
// error, which is why the callers assert that the text is not empty.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "word/TAG" for each word of a sentence, as the tagger tags it.
std::string tags_of(std::string_view sentence) {
  // The one-argument form splits the whole string, so the sentence must already be a single
  // sentence.
  auto words = testing::split_words(sentence);
  std::string out;
  // Each TaggedWord's text is the word as it appears in the sentence, so the output keeps the
  // original case, e.g. "The/DT".
  for (const TaggedWord& w : Tagger::builtin().tag(sentence, words)) {
    if (!out.empty()) out += ' ';
    out += std::string(w.text) + "/" + std::string(tag_name(w.tag));
  }
  return out;
}

// ---- the tagger ----

// The hand-checked sample: one sentence a line, each word written word/TAG and each
// punctuation mark as a token of its own.
TEST(Tagger, AccuracyOnTheHandCheckedSample) {
  // The fixture path is built from MENDWISE_SOURCE_DIR, the root of the source tree, so the test
  // does not depend on the directory it is run from.
  std::string fixture =
      read_file(std::filesystem::path(MENDWISE_SOURCE_DIR) / "tests/grammar/tagged_sentences.txt");
  ASSERT_FALSE(fixture.empty());
  std::istringstream lines(fixture);
  std::string line;
  int sentences = 0, words = 0, right = 0;
  std::string errors;
  // Each non-empty line is rebuilt into plain text plus a list of gold tags, one per word.
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    ++sentences;
    std::string text;
    std::vector<std::string> gold;
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
      // The last slash splits word from tag, so a word that contains a slash itself keeps
      // everything before the final one.
      std::size_t slash = token.rfind('/');
      if (!text.empty()) text += ' ';
      // A token with no slash, or one that starts with one, is punctuation: it goes into the text
      // but gets no gold tag, because split_words returns words only.
      if (slash == std::string::npos || slash == 0) {
        text += token;
        continue;
      }
      // Tokens are joined with single spaces, so the tagger sees "file ," rather than "file,";
      // punctuation still separates words either way.
      text += token.substr(0, slash);
      gold.push_back(token.substr(slash + 1));
    }
    auto spans = testing::split_words(text);
    // The word spans must line up one to one with the gold tags; a mismatch means the fixture and
    // split_words disagree on what a word is, and the per-word comparison below would be
    // meaningless.
    ASSERT_EQ(spans.size(), gold.size()) << line;
    auto tagged = Tagger::builtin().tag(text, spans);
    for (std::size_t i = 0; i < tagged.size(); ++i) {
      ++words;
      // Wrong tags are gathered as " word:gold->got" so that a failure lists every miss at once.
      if (tag_name(tagged[i].tag) == gold[i])
        ++right;
      else
        errors += " " + std::string(tagged[i].text) + ":" + gold[i] + "->" +
                  std::string(tag_name(tagged[i].tag));
    }
  }
  // A floor on the sample's size, so the accuracy below is measured over a real amount of text.
  EXPECT_GE(sentences, 50);
  // The accuracy is the share of words tagged as in the sample, e.g. 568 right of 587 words is
  // about 0.968.
  double accuracy = static_cast<double>(right) / words;
  // Measured 0.968 (568 of 587 words) when the sample was written.
  EXPECT_GE(accuracy, 0.96) << right << " of " << words << " words; wrong:" << errors;
}

TEST(Tagger, AmbiguousWordsInContext) {
  struct Case {
    const char* sentence;
    const char* tags;
  };
  // Each case holds a sentence and its expected tags as one string, so the order and the number of
  // words are checked along with each tag.
  const Case kCases[] = {
      // noun or verb by position
      {"The results show a gain.", "The/DT results/NNS show/VB a/DT gain/NN"},
      {"The show starts late.", "The/DT show/NN starts/VBZ late/RB"},
      {"Run the tests.", "Run/VB the/DT tests/NNS"},
      {"The run failed.", "The/DT run/NN failed/VBD"},
      {"It uses a cache.", "It/PRPS uses/VBZ a/DT cache/NN"},
      {"The uses of a cache vary.", "The/DT uses/NNS of/IN a/DT cache/NN vary/VB"},
      {"We set the value.", "We/PRPS set/VB the/DT value/NN"},
      {"The set is empty.", "The/DT set/NN is/VBZ empty/JJ"},
      // a determiner's number, and "this" as a pronoun
      {"This means a restart.", "This/DT means/VBZ a/DT restart/NN"},
      {"These work well.", "These/DT work/VB well/RB"},
      {"Each file counts.", "Each/DT file/NN counts/VBZ"},
      // pronoun with verb, possessive
      {"It's the default.", "It's/FUSED the/DT default/NN"},
      {"It’s the default.", "It’s/FUSED the/DT default/NN"},
      {"Its default is small.", "Its/PRP$ default/NN is/VBZ small/JJ"},
      // existential and place
      {"There is a problem.", "There/EX is/VBZ a/DT problem/NN"},
      {"Copy it there and run it.", "Copy/VB it/PRPO there/RB and/CC run/VB it/PRPO"},
      // the verb after an auxiliary
      {"The file was opened.", "The/DT file/NN was/VBD opened/VBN"},
      {"She opened the file.", "She/PRPS opened/VBD the/DT file/NN"},
      {"They have not decided.", "They/PRPS have/VB not/RB decided/VBN"},
      {"It can also run.", "It/PRPS can/MD also/RB run/VB"},
      // unknown words by their shape
      {"Call frobnicate_all twice.", "Call/VB frobnicate_all/NNP twice/RB"},
      {"It took 42 seconds.", "It/PRPS took/VBD 42/CD seconds/NNS"},
      {"We met Zorblax yesterday.", "We/PRPS met/VBD Zorblax/NNP yesterday/NN"},
      {"The user's files are here.", "The/DT user's/PRP$ files/NNS are/VB here/RB"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sentence);
    // Tags are compared as one string, so a single wrong tag shows the whole sentence's tagging in
    // the failure.
    EXPECT_EQ(tags_of(c.sentence), c.tags);
  }
}

TEST(Tagger, ConfidenceIsHighForOneReadingAndLowerWhenContextDecides) {
  // "show" can be a noun or a verb, so context has to decide it, while "The" and "is" have only
  // one reading.
  std::string text = "The results show that it is clear.";
  auto words = testing::split_words(text);
  auto tagged = Tagger::builtin().tag(text, words);
  ASSERT_EQ(tagged.size(), 7u);
  // A word with a single candidate tag gets confidence 1.0 exactly.
  EXPECT_FLOAT_EQ(tagged[0].confidence, 1.0f);  // "The": one class
  EXPECT_FLOAT_EQ(tagged[5].confidence, 1.0f);  // "is"
  for (const auto& w : tagged) {
    EXPECT_GT(w.confidence, 0.5f) << w.text;
    // The bound is a little above 1 so that rounding in the normalised weights does not fail the
    // test.
    EXPECT_LE(w.confidence, 1.0001f) << w.text;
  }
  EXPECT_LT(tagged[2].confidence, 1.0f);  // "show" could be a noun
  // Offsets are byte positions in the sentence: "The " is bytes 0 to 3 and "results " is bytes 4
  // to 11, so "show" starts at 12 and is 4 bytes long.
  EXPECT_EQ(tagged[2].offset, 12u);
  EXPECT_EQ(tagged[2].length, 4u);
}

TEST(Tagger, PunctuationBeforeAWordIsRecorded) {
  std::string text = "First, the file (if any) is read.";
  auto tagged = Tagger::builtin().tag(text, testing::split_words(text));
  // The seven words are First, the, file, if, any, is, read; the commas, parentheses and full stop
  // are not words.
  ASSERT_EQ(tagged.size(), 7u);
  EXPECT_EQ(tagged[0].punct_before, '\0');
  // The punctuation recorded is the mark just before a word, so "the" gets the comma that follows
  // "First".
  EXPECT_EQ(tagged[1].punct_before, ',');
  EXPECT_EQ(tagged[3].punct_before, '(');
  // "is" follows "any)", so it carries the closing parenthesis; the final full stop is attached to
  // no word.
  EXPECT_EQ(tagged[5].punct_before, ')');
  EXPECT_EQ(tagged[6].punct_before, '\0');
}

TEST(Tagger, EmptySentenceAndReuse) {
  // The output vector starts with a stale entry, so the test shows that tag() replaces the
  // vector's contents and does not append to them.
  std::vector<TaggedWord> out{{0, 1, "x", Tag::Noun, 1.0f, '\0'}};
  Tagger::builtin().tag("", {}, out);
  EXPECT_TRUE(out.empty());
  std::string text = "It works.";
  // The same vector is reused; two entries, not three, shows the earlier contents were dropped
  // again.
  Tagger::builtin().tag(text, testing::split_words(text), out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].tag, Tag::Verb3sg);
}

TEST(Tagger, ReadsItsTableAndKeepsFunctionWordsItsOwn) {
  // A table in the generated format: the weights are hundredths, normalised on reading.
  const std::string table =
      "blorp\tNN:60 VB:40\n"
      "the\tVB:90 DT:10\n"  // noise the function-word table overrides
      "zing\tJJ:100\n";
  // A tagger built from table text alone instead of the built-in table.
  Tagger tagger(table);
  auto c = tagger.candidates("blorp");
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].tag, Tag::Noun);
  // The weights 60 and 40 are read as hundredths, giving 0.6 for NN; candidates come back ordered
  // from the heaviest down.
  EXPECT_NEAR(c[0].weight, 0.6f, 1e-5);
  EXPECT_EQ(c[1].tag, Tag::Verb);
  auto the = tagger.candidates("the");
  ASSERT_EQ(the.size(), 1u);
  // The table gives "the" a verb reading, but the built-in function-word table takes precedence
  // and leaves only DT.
  EXPECT_EQ(the[0].tag, Tag::Determiner);
  // Capitalised inside a sentence and known only in lower case: maybe a name.
  auto zing = tagger.candidates("Zing");
  // "Zing" is listed only in lower case, so the capital adds a proper-noun reading after the
  // table's adjective reading.
  ASSERT_EQ(zing.size(), 2u);
  EXPECT_EQ(zing[1].tag, Tag::ProperNoun);
  // At a sentence's start the capital says nothing.
  auto first = tagger.candidates("Zing", true);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].tag, Tag::Adjective);
}

// A word missing from the table is guessed from its ending or shape, and the first candidate is
// the likeliest guess.
TEST(Tagger, GuessesUnknownWordsByTheirEnding) {
  struct Case {
    const char* word;
    Tag likeliest;
  };
  const Case kCases[] = {
      {"flurbing", Tag::VerbIng},
      {"flurbed", Tag::VerbParticiple},
      {"flurbly", Tag::Adverb},
      {"flurbs", Tag::NounPlural},
      {"flurbable", Tag::Adjective},
      {"flurbize", Tag::Verb},
      {"flurb", Tag::Noun},
      {"3.14", Tag::Number},
      {"my_flurb", Tag::ProperNoun},
      {"flurbService", Tag::ProperNoun},
      {"--", Tag::Punct},
  };
  // Only the first candidate is checked, so the guesser may add further readings without breaking
  // these cases.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    auto cands = Tagger::builtin().candidates(c.word);
    ASSERT_FALSE(cands.empty());
    EXPECT_EQ(cands[0].tag, c.likeliest);
  }
}

TEST(VerbForms, BaseAndThirdPerson) {
  struct Case {
    const char* form;
    const char* base;
  };
  // base_form undoes irregular and regular inflections and ignores case ("Runs" gives "run"). It
  // returns a base form unchanged ("table"), and returns an empty string for a form it cannot
  // trace back ("xyzzies").
  const Case kBase[] = {
      {"went", "go"},     {"goes", "go"},       {"copies", "copy"}, {"stopped", "stop"},
      {"used", "use"},    {"fixes", "fix"},     {"is", "be"},       {"has", "have"},
      {"wrote", "write"}, {"written", "write"}, {"Runs", "run"},    {"created", "create"},
      {"needed", "need"}, {"xyzzies", ""},      {"table", "table"},
  };
  for (const Case& c : kBase) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(base_form(c.form), c.base);
  }
  // third_person goes the other way: it adds -es after a sibilant ending, turns a consonant plus y
  // into -ies, keeps -ys after a vowel, and has irregular forms for "be" and "have".
  const Case kThird[] = {
      {"go", "goes"},     {"copy", "copies"}, {"play", "plays"}, {"fix", "fixes"},
      {"push", "pushes"}, {"run", "runs"},    {"be", "is"},      {"have", "has"},
  };
  for (const Case& c : kThird) {
    SCOPED_TRACE(c.form);
    EXPECT_EQ(third_person(c.form), c.base);
  }
}

// The index of a word table can be made once and compiled in: a tagger over the image reads
// every word as a tagger that made the index itself, and an image that does not fit the table
// (another table's, cut short, not one at all) is passed over.
TEST(Tagger, IndexImageReadsAsTheTableItWasMadeFrom) {
  const std::string table =
      "blorp\tNN:60 VB:40\n"
      "the\tVB:90 DT:10\n"
      "Zing\tNNP:100\n"
      "zing\tJJ:100\n"
      "empty\tXX:10\n"
      "runs\tVBZ:70 NNS:30\n";
  // The tagger built from the table text makes its own index; its image is the serialised index
  // that a second tagger can adopt.
  const Tagger made(table);
  const std::string image = made.image();
  // An image taken from a different table, and below a same-sized buffer of filler bytes, are
  // images that do not fit this table.
  const std::string other_image = Tagger("blorp\tJJ:100\n").image();
  const std::string garbage(image.size(), 'x');
  // The words cover listed entries, case variants, a noise tag ("XX"), an inflection and words
  // absent from the table.
  const std::string words[] = {"blorp", "Blorp", "the",  "The",     "zing",   "Zing",  "ZING",
                               "empty", "runs",  "it's", "unknown", "walked", "README"};
  // Four images are tried: the matching one, another table's, the matching one cut in half, and
  // filler. Every one must give the same answers as the tagger that built its own index, so an
  // image that does not fit is set aside.
  for (const std::string& img : {image, other_image, image.substr(0, image.size() / 2), garbage}) {
    const Tagger viewed(table, img);
    for (const std::string& w : words) {
      SCOPED_TRACE(w);
      // Both sentence positions are compared, because the first-word flag changes how a capital is
      // read.
      for (bool first : {false, true}) {
        auto a = made.candidates(w, first);
        auto b = viewed.candidates(w, first);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
          EXPECT_EQ(a[i].tag, b[i].tag);
          // The weights are compared exactly, not nearly: both taggers must arrive at identical
          // float values.
          EXPECT_EQ(a[i].weight, b[i].weight);
        }
      }
      EXPECT_EQ(made.knows(w), viewed.knows(w));
    }
  }
}

// The built-in tagger takes the image the build made from src/grammar/tags.txt: every word of
// the table reads as in a tagger that reads the table itself.
TEST(Tagger, BuiltInIndexMatchesItsTable) {
  // The table that the built-in index was made from, read from the source tree.
  const std::string table =
      read_file(std::filesystem::path(MENDWISE_SOURCE_DIR) / "src/grammar/tags.txt");
  ASSERT_FALSE(table.empty());
  const Tagger made(table);
  std::size_t pos = 0, words = 0, differ = 0;
  // The table is walked line by line; the last line needs no trailing newline, since a missing
  // '\n' is treated as the end of the text.
  while (pos < table.size()) {
    std::size_t end = table.find('\n', pos);
    if (end == std::string::npos) end = table.size();
    // The word is the part of the line before its first tab.
    std::string word = table.substr(pos, table.find('\t', pos) - pos);
    pos = end + 1;
    ++words;
    auto a = made.candidates(word);
    auto b = Tagger::builtin().candidates(word);
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i)
      same = a[i].tag == b[i].tag && a[i].weight == b[i].weight;
    // Every difference is counted, but only the first five are reported, so a mismatched image
    // does not flood the output.
    if (!same && ++differ <= 5) ADD_FAILURE() << "\"" << word << "\" reads otherwise";
  }
  // A lower bound on the word count, so a table that is cut short or cannot be read fails here and
  // not silently.
  EXPECT_GT(words, 100000u);
  EXPECT_EQ(differ, 0u);
}

TEST(Auxiliaries, KnownByTheWord) {
  // Contractions with either a straight or a typographic apostrophe, and capitalised forms, map to
  // their auxiliary.
  EXPECT_EQ(auxiliary_of("isn't"), Auxiliary::Be);
  EXPECT_EQ(auxiliary_of("Were"), Auxiliary::Be);
  EXPECT_EQ(auxiliary_of("hasn’t"), Auxiliary::Have);
  EXPECT_EQ(auxiliary_of("did"), Auxiliary::Do);
  // A word that is not an auxiliary gives Auxiliary::None.
  EXPECT_EQ(auxiliary_of("run"), Auxiliary::None);
}

// ---- the checks ----

struct CheckCase {
  // The whole text to tag and check; it holds exactly one sentence.
  const char* sentence;
  const char* word;  // the word an edit replaces; nullptr when the sentence must stay
  // The text the edit should put in place of the word; unused when no edit is expected.
  const char* replacement;
  // Whether the check must mark the edit as sure rather than only suggested; unused when no edit
  // is expected.
  bool confident;
};

// Runs one check function over each case: tag the sentence, collect the check's edits, then expect
// either none or exactly one edit with the expected span, replacement and confidence.
void run_cases(const char* name, std::span<const CheckCase> cases,
               void (*check)(std::span<const TaggedWord>, std::vector<GrammarEdit>&)) {
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(std::string(name) + ": " + c.sentence);
    std::string text = c.sentence;
    // Each case is tagged afresh with the built-in tagger, so these tests depend on its tags as
    // well as on the check.
    auto tagged = Tagger::builtin().tag(text, testing::split_words(text));
    std::vector<GrammarEdit> edits;
    check(tagged, edits);
    if (!c.word) {
      // GoogleTest builds the streamed message only when the expectation fails, which is when
      // edits has an element, so edits[0] is read only then.
      EXPECT_TRUE(edits.empty()) << "edit of \"" << text.substr(edits[0].offset, edits[0].length)
                                 << "\" to \"" << edits[0].replacement << "\"";
      continue;
    }
    // Exactly one edit is required; a check that also touched some other word in the sentence
    // fails here.
    ASSERT_EQ(edits.size(), 1u);
    // The expected word is compared with the text under the edit's span, so a span over two words,
    // such as "a a", or one over a line break, such as "is\nis", is written out in full.
    EXPECT_EQ(text.substr(edits[0].offset, edits[0].length), c.word);
    EXPECT_EQ(edits[0].replacement, c.replacement);
    EXPECT_EQ(edits[0].confident, c.confident);
    // Every edit must carry a rule id and a message, because the driver and the program print
    // both.
    EXPECT_FALSE(edits[0].rule_id.empty());
    EXPECT_FALSE(edits[0].message.empty());
  }
}

TEST(Checks, SubjectVerbAgreement) {
  // The cases include sentences that must stay as they are, so the check is held to what it leaves
  // alone as well as to what it changes.
  const CheckCase kCases[] = {
      // the head of the subject past prepositional phrases
      {"The results of the study is clear.", "is", "are", true},
      {"The list of files are long.", "are", "is", true},
      {"Changes to the configuration is applied at once.", "is", "are", true},
      {"The members of the board are here.", nullptr, nullptr, false},
      {"Two weeks was enough for the review.", nullptr, nullptr, false},
      {"Five dollars is a fair price.", nullptr, nullptr, false},
      {"The result of the tests is clear.", nullptr, nullptr, false},
      {"One of the files are missing.", "are", "is", true},
      {"The values written by the parser is checked.", "is", "are", true},
      {"The files kept by the installer are removed.", nullptr, nullptr, false},
      {"Each of the files is checked.", nullptr, nullptr, false},
      // relative clauses: only suggested
      {"The user who owns the files are here.", "are", "is", false},
      {"The files that the script creates is removed.", "is", "are", false},
      {"The option that controls the caches are off.", "are", "is", false},
      {"The user who owns the files is here.", nullptr, nullptr, false},
      // there is / there are
      {"There is many files in the folder.", "is", "are", true},
      {"There are a file in the folder.", "are", "is", true},
      {"There is a file and a folder.", nullptr, nullptr, false},
      {"There are a lot of files.", nullptr, nullptr, false},
      {"There were several reasons.", nullptr, nullptr, false},
      {"Put the file there and it is done.", nullptr, nullptr, false},
      // pronoun subjects
      {"He are ready.", "are", "is", true},
      {"They is ready.", "is", "are", true},
      {"I has a question.", "has", "have", true},
      {"You was right.", "was", "were", true},
      {"It don't matter.", "don't", "doesn't", true},
      {"It don’t matter.", "don’t", "doesn’t", true},
      {"They doesn't care.", "doesn't", "don't", true},
      {"We has finished.", "has", "have", true},
      {"If it were larger, the cache would help.", nullptr, nullptr, false},
      {"I am sure it is.", nullptr, nullptr, false},
      // compound subjects: suggested; titles and names left alone
      {"The cat and the dog is asleep.", "is", "are", false},
      {"Pride and Prejudice is a novel.", nullptr, nullptr, false},
      // collective and open-number nouns
      {"The team are divided.", nullptr, nullptr, false},
      {"The data are clear.", nullptr, nullptr, false},
      {"The data is clear.", nullptr, nullptr, false},
      {"A number of tests are slow.", nullptr, nullptr, false},
      // a new clause after ", and"
      {"The first word is the level, and the second word are the module.", "are", "is", true},
      // the third-person -s on other verbs: sure after a plural subject with its determiner,
      // only suggested otherwise
      {"The results shows a gain.", "shows", "show", true},
      {"The seeds makes the texture gritty.", "makes", "make", true},
      {"The script run every night.", "run", "runs", false},
      {"The system logs shows errors.", nullptr, nullptr, false},
      {"The file NOTES contains the notes.", nullptr, nullptr, false},
      {"You means the person who runs it.", "means", "mean", false},
      // a plural noun right before "is" is no verb
      {"The shoulder straps is curved.", "is", "are", true},
      {"The thing the user needs is a guide.", nullptr, nullptr, false},
      // a relative clause with a verb and a prepositional phrase
      {"Riders who spoke to the Courier was positive.", "was", "were", true},
      {"The man who spoke to the reporters was tired.", nullptr, nullptr, false},
      // a clause after a verb of saying
      {"City staff said the sensors doesn't record plates.", "doesn't", "don't", true},
      {"The tool that says the files is fast.", nullptr, nullptr, false},
      // "there is/are" before a compound modifier: its first part is no head
      {"There are also display-related properties.", nullptr, nullptr, false},
      // names and code-like words
      {"The function foo_bar is called twice.", nullptr, nullptr, false},
      // a capitalised first word may be a name: only suggested
      {"Windows is the basic abstraction.", "is", "are", false},
      {"Strings is compared from the head.", "is", "are", false},
      {"Since Python are an evolving language, it changes.", "are", "is", true},
      {"\"You\" is the licensee.", nullptr, nullptr, false},
      {"The file LICENSES has notices.", nullptr, nullptr, false},
      {"The output of the .ed scripts is written to files.", nullptr, nullptr, false},
      {"When elfutils is built, it runs.", "is", "are", false},  // an unknown word: maybe a name
      {"If sections of that work are not derived from it, they stay.", nullptr, nullptr, false},
      {"The intersection of these two sets are computed.", "are", "is", true},
      {"It holds if the notice(s) and this notice appear in copies.", nullptr, nullptr, false},
      // a gerund with its object as the subject: one thing
      {"Reading the docs are a good start.", "are", "is", true},
      {"Using these options were a mistake.", "were", "was", true},
      {"Setting your paths of the search have no effect.", "have", "has", true},
      {"When reading the files are slow, add memory.", "are", "is", true},
      {"Reading the docs is a good start.", nullptr, nullptr, false},
      {"Running processes are listed.", nullptr, nullptr, false},
      {"Existing files are kept.", nullptr, nullptr, false},
      {"Assuming the files are there, it works.", nullptr, nullptr, false},
      {"Regarding the files, they are kept.", nullptr, nullptr, false},
      {"The tests, including the slow ones, are run nightly.", nullptr, nullptr, false},
      // "at most", "at least" before the counted noun phrase (the heads here are tagged with
      // less confidence than a fix needs)
      {"If it is set, at most two splits is performed.", "is", "are", false},
      {"At least one file were read.", "were", "was", false},
      {"At most one file is read.", nullptr, nullptr, false},
      {"At least two files are read.", nullptr, nullptr, false},
      {"It stops at most files are read.", nullptr, nullptr, false},
  };
  // check_agreement is passed as a plain function pointer, so it must match the exact signature
  // run_cases expects.
  run_cases("agreement", kCases, check_agreement);
}

TEST(Checks, ConfusableWords) {
  // Cases in pairs: each confusion that must be caught sits beside correct uses of the same words
  // that must be left alone.
  const CheckCase kCases[] = {
      // its / it's
      {"Its a common choice.", "Its", "It's", true},
      {"As a note, its important to check.", "its", "it's", true},
      {"It’s own value is small.", "It’s", "Its", true},
      {"The terminal returns to it's previous state.", "it's", "its", true},
      {"The program keeps its state.", nullptr, nullptr, false},
      {"Its value is small.", nullptr, nullptr, false},
      {"It's a common choice.", nullptr, nullptr, false},
      {"It's time to go.", nullptr, nullptr, false},
      {"It cannot do all the work on its own.", nullptr, nullptr, false},
      {"It's Python code.", "It's", "Its", false},
      {"Its conservative by design: we warn.", "Its", "It's", true},
      {"The team did its best in the final.", nullptr, nullptr, false},
      {"It comes with the Program (or its derivative).", nullptr, nullptr, false},
      // your / you're
      {"You're code is fine.", "You're", "Your", true},
      {"They will update you're code.", "you're", "your", true},
      {"You can link the code into you're .exe file.", "you're", "your", true},
      {"Results vary with it's settings.", "it's", "its", true},
      {"Once logged in you're ready.", nullptr, nullptr, false},
      {"Your welcome to try.", "Your", "You're", true},
      {"You're right.", nullptr, nullptr, false},
      {"You're using the old version.", nullptr, nullptr, false},
      {"Your code is fine.", nullptr, nullptr, false},
      {"It lets you exercise Your right under the licence.", nullptr, nullptr, false},
      {"(hereafter, \"You\" or \"Your\") a licence.", nullptr, nullptr, false},
      // their / there / they're
      {"Their is no reason.", "Their", "There", true},
      {"They're files are here.", "They're", "Their", true},
      {"Other types have there own list.", "there", "their", true},
      {"Then there values are returned.", "there", "their", true},
      {"Their files are here.", nullptr, nullptr, false},
      {"They're ready.", nullptr, nullptr, false},
      {"Put it over there.", nullptr, nullptr, false},
      {"There are three ways.", nullptr, nullptr, false},
      // then / than
      {"The new version is faster then the old one.", "then", "than", true},
      {"It uses more memory then before.", "then", "than", true},
      {"Build it, then run it.", nullptr, nullptr, false},
      {"It was slower, then it improved.", nullptr, nullptr, false},
      {"Run the tests and than deploy.", "than", "then", true},
      {"It is faster than before.", nullptr, nullptr, false},
      // whose / who's
      {"Who's code is this?", "Who's", "Whose", true},
      {"Whose going to fix it?", "Whose", "Who's", true},
      {"Who's going to fix it?", nullptr, nullptr, false},
      {"The user whose files are here.", nullptr, nullptr, false},
      // less / fewer, much / many
      {"It takes too much files.", "much", "many", true},
      {"It uses less memory.", nullptr, nullptr, false},
      {"It takes too much time.", nullptr, nullptr, false},
      {"It uses less data.", nullptr, nullptr, false},
      {"The market decides how much emissions fall.", nullptr, nullptr, false},
      {"It takes too much files to build.", "much", "many", true},
      // lose / loose, affect / effect, accept / except, advice / advise
      {"You can loose data.", "loose", "lose", true},
      {"The loose end.", nullptr, nullptr, false},
      {"The change will effect users.", "effect", "affect", false},
      {"The affect is small.", "affect", "effect", true},
      {"The effect is small.", nullptr, nullptr, false},
      {"It will affect users.", nullptr, nullptr, false},
      {"We except your terms.", "except", "accept", true},
      {"Everything except the header is kept.", nullptr, nullptr, false},
      {"I advice you to wait.", "advice", "advise", true},
      {"Thanks for the advise.", "advise", "advice", true},
      {"Thanks for the advice.", nullptr, nullptr, false},
  };
  // The confusable words are checked here on their own, apart from the other checks.
  run_cases("confusable", kCases, check_confusables);
}

TEST(Checks, VerbFormAfterModalToOrDid) {
  // Each flagged verb follows a modal, "to" or a form of "do"; the unflagged cases use "used to",
  // "used" as an adjective and "to" as a preposition.
  const CheckCase kCases[] = {
      {"She can goes home.", "goes", "go", true},
      {"He did went there.", "went", "go", true},
      {"He didn't knew it.", "knew", "know", true},
      {"It will not runs.", "runs", "run", true},
      {"You need to used the tool.", "used", "use", true},
      {"It should has a value.", "has", "have", true},
      {"It used to crash.", nullptr, nullptr, false},
      {"It is used to build the tools.", nullptr, nullptr, false},
      {"The tool can be used to update files.", nullptr, nullptr, false},
      {"The path is relative to used memory.", nullptr, nullptr, false},
      {"It is similar to existing files.", nullptr, nullptr, false},
      {"It should be done.", nullptr, nullptr, false},
      {"She can go home.", nullptr, nullptr, false},
      {"He did it.", nullptr, nullptr, false},
  };
  // The verb-form check is run on its own here.
  run_cases("verb form", kCases, check_verb_form);
}

TEST(Checks, DoubledWords) {
  // A repeat that is meant, e.g. "had had" or "that that", must stay. A repeat that may be meant
  // is only suggested.
  const CheckCase kCases[] = {
      {"Make an executable from a a script.", "a a", "a", true},
      {"The guard is is evaluated.", "is is", "is", true},
      {"Text files in in Python 3.", "in in", "in", true},
      {"This is\nis a slip across a line break.", "is\nis", "is", true},
      {"It shows which is is why.", "is is", "is", true},
      // meant twice: a clause as a subject, a particle then a preposition, words left out
      {"What it is is simple.", "is is", "is", false},
      {"Log in in the browser.", "in in", "in", false},
      {"He said that that was fine.", nullptr, nullptr, false},
      {"She had had enough.", nullptr, nullptr, false},
      {"The The is a band.", nullptr, nullptr, false},
      {"It is, is it not?", nullptr, nullptr, false},
      {"Give her her book.", nullptr, nullptr, false},
  };
  // The doubled-word check is run on its own here.
  run_cases("doubled", kCases, check_doubled_words);
}

TEST(Checks, ArticleBeforeAConsonantSound) {
  // Only "an" before a consonant sound is flagged; an initialism that starts with a vowel sound,
  // such as "MBA" or "SQL", and a silent h, as in "hour", keep "an".
  const CheckCase kCases[] = {
      {"Change an few details.", "an", "a", true},
      {"An few modules are built in.", "An", "A", true},
      {"It has an Just in Time compiler.", "an", "a", true},
      {"Log to an GUI application.", "an", "a", true},
      // vowel sounds, and words a reader may say otherwise
      {"It is an MBA course.", nullptr, nullptr, false},
      {"It is an SQL query.", nullptr, nullptr, false},
      {"Wait an hour.", nullptr, nullptr, false},
      {"Take an X-ray.", nullptr, nullptr, false},
      {"It is an nth root.", nullptr, nullptr, false},
      {"Use an Nginx proxy.", nullptr, nullptr, false},
      {"Bread an the butter.", nullptr, nullptr, false},
      {"It is an old tool.", nullptr, nullptr, false},
  };
  // The article check is run on its own here.
  run_cases("article", kCases, check_articles);
}

TEST(Checks, AllChecksTogetherInTextOrderOneEditPerWord) {
  // The sentence has four faults for different checks: "Their", "less", "then" and "its".
  std::string text = "Their is less files then before, and its a problem.";
  auto tagged = Tagger::builtin().tag(text, testing::split_words(text));
  // check_sentence runs every check on the tagged words and returns the edits in text order, with
  // at most one edit per word.
  auto edits = check_sentence(tagged);
  // One edit each for "Their", "less", "then" and "its".
  ASSERT_EQ(edits.size(), 4u);
  std::string fixed = text;
  // Edits are applied from the last to the first, because a replacement can change the text's
  // length: "less" becoming "fewer" adds a byte, which would move the offset of "then" if the
  // edits went front to back.
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    fixed.replace(it->offset, it->length, it->replacement);
  EXPECT_EQ(fixed, "There is fewer files than before, and it's a problem.");
}

// The committed tables are what scripts/gen-tags makes from its sources, where they are at
// hand (the npm tarball in the cache folder and WordNet installed).
TEST(Tables, GeneratedTablesMatchTheirSources) {
  // The npm cache folder comes from MENDWISE_NPM_CACHE if that is set, otherwise from
  // $HOME/.cache/mendwise-npm, and "/" stands in for a missing HOME.
  const char* home = std::getenv("HOME");
  std::filesystem::path cache =
      std::getenv("MENDWISE_NPM_CACHE")
          ? std::filesystem::path(std::getenv("MENDWISE_NPM_CACHE"))
          : std::filesystem::path(home ? home : "/") / ".cache/mendwise-npm";
  // Both sources must exist, the lexicon tarball in the cache and WordNet's verb exceptions;
  // otherwise the test is skipped rather than failed.
  if (!std::filesystem::exists(cache / "en-lexicon-1.0.11.tgz") ||
      !std::filesystem::exists("/usr/share/wordnet/verb.exc"))
    GTEST_SKIP() << "sources not at hand";
  // The process id in the folder name keeps concurrent runs from writing into the same folder.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("mendwise-gen-tags-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The script writes its two tables into the scratch folder, and its standard output is
  // discarded; a non-zero exit status fails the test.
  std::string cmd = std::string(MENDWISE_SOURCE_DIR) + "/scripts/gen-tags --cache " +
                    cache.string() + " --output " + (dir / "tags.txt").string() + " --verbs " +
                    (dir / "verbs.txt").string() + " >/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::filesystem::path src = std::filesystem::path(MENDWISE_SOURCE_DIR) / "src/grammar";
  // EXPECT_TRUE on the comparison reports only pass or fail, without printing both tables.
  EXPECT_TRUE(read_file(dir / "tags.txt") == read_file(src / "tags.txt"));
  EXPECT_TRUE(read_file(dir / "verbs.txt") == read_file(src / "verbs.txt"));
  // The scratch folder is removed once both comparisons have run.
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace mendwise::grammar
