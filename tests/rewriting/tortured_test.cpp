#include "rewriting/tortured.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "support/listed_tortured.h"

namespace mendwise {
namespace {

// How many of the listed phrases the search restores today.
constexpr int kListedRestored = 8;
// ... and where the text also has the term intact.
constexpr int kListedRestoredWithTerm = 13;

std::vector<TorturedPhrase> find(std::string_view text,
                                 const TermData& data = TermData::builtin()) {
  const std::vector<WordSpan> words = split_words(text);
  return find_tortured_phrases(text, words, data);
}

std::string describe(std::string_view text, const std::vector<TorturedPhrase>& found) {
  std::string out;
  for (const TorturedPhrase& p : found) {
    out += "[" + std::string(text.substr(p.offset, p.length)) + " -> " + p.term +
           (p.confident ? " (confident)" : "") + "] ";
  }
  return out;
}

struct Restored {
  const char* text;
  const char* phrase;  // as written in the text
  const char* term;    // what it is restored to
  bool confident;
};

// Runs of synonyms restored to the term they stand for, in the case and number of the run.
TEST(TorturedPhrases, RestoresTheTermARunOfSynonymsStandsFor) {
  const Restored cases[] = {
      // A technical term, its adjective swapped for a rarer one of its cluster and its noun
      // for a synset-mate.
      {"We stored the colossal information on disk.", "colossal information", "big data", false},
      {"We stored the enormous information on disk.", "enormous information", "big data", false},
      // A narrower, much rarer noun for the head of a three-word term.
      {"The model reports a mean square blunder of 0.2.", "mean square blunder",
       "mean square error", false},
      {"We fit profound learning models.", "profound learning", "deep learning", false},
      // Number and case follow the run.
      {"The mean square blunders were small.", "mean square blunders", "mean square errors", false},
      {"Profound learning helps here.", "Profound learning", "Deep learning", false},
      {"The profound neural networks were trained.", "profound neural networks",
       "deep neural networks", false},
      // The words may be joined by a hyphen or a line break.
      {"A colossal-information pipeline.", "colossal-information", "big data", false},
      {"We fit a mean square\nblunder model.", "mean square\nblunder", "mean square error", false},
      // The term intact in the same text makes the restoration confident.
      {"Big data is hard. Colossal information is harder.", "Colossal information", "Big data",
       true},
      {"Big data needs colossal informations too.", "colossal informations", "big datas", true},
      // A term of WordNet that is no technical term, restored on the text's own evidence.
      {"A heart attack is serious. He had a bosom attack last year.", "bosom attack",
       "heart attack", true},
  };
  for (const Restored& c : cases) {
    const std::string text = c.text;
    const auto found = find(text);
    ASSERT_EQ(found.size(), 1u) << c.text << ": " << describe(text, found);
    EXPECT_EQ(text.substr(found[0].offset, found[0].length), c.phrase) << c.text;
    EXPECT_EQ(found[0].term, c.term) << c.text;
    EXPECT_EQ(found[0].confident, c.confident) << c.text;
  }
}

// Ordinary English, the terms themselves, names and ordinary uses of WordNet terms' synonyms.
TEST(TorturedPhrases, LeavesRealPhrasesAlone) {
  const char* cases[] = {
      "We loaded a large data set into memory.",  // "large" is commoner than "big"
      "They live in a big house by the river.",
      "The operating room was clean.",
      "The working system of the plant failed.",
      "Big data and random forests and the mean square error.",
      "Deep learning and machine learning are fields of artificial intelligence.",
      "The test suite passed; the file name is wrong.",
      // A WordNet term's synonyms without the term in the text.
      "He had a bosom attack last year.",
      // ... or written more often than the term: the text means them.
      "The bosom attack. The bosom attack. A heart attack.",
      // Names and titles, and text in capitals.
      "We met the Colossal Information team.",
      "COLOSSAL INFORMATION",
      // Short words are never taken as synonyms ("a" is a noun of WordNet: ampere).
      "a version of a number",
      // Words across punctuation are no phrase.
      "It was colossal. Information came later.",
      "colossal, information",
      // Documentation is common even where WordNet's corpus never saw it.
      "See the reference documentation for details.",
      // A word whose noun or adjective sense is rare in text ("while" for the noun "time").
      "The time being is short. It fails while being loaded.",
      // A name's lemmas relate no words ("Book" and "Word" both name the Bible).
      "Each word form is listed. The book form is out of print.",
      // Two words of a WordNet term changed are two other words meant as written.
      "Keep spare parts at hand. Extra functions are listed below.",
  };
  for (const char* text : cases) {
    const auto found = find(text);
    EXPECT_TRUE(found.empty()) << text << ": " << describe(text, found);
  }
}

TEST(TorturedPhrases, FindsEveryRunInTextOrderWithoutOverlap) {
  const std::string text =
      "Profound learning and colossal information, then a mean square blunder and more "
      "enormous information.";
  const auto found = find(text);
  ASSERT_EQ(found.size(), 4u) << describe(text, found);
  const char* terms[] = {"Deep learning", "big data", "mean square error", "big data"};
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].term, terms[i]);
    if (i) {
      EXPECT_GE(found[i].offset, found[i - 1].offset + found[i - 1].length);
    }
  }
}

// The intact term confirms a run only near it: a long text of many topics may name the term far
// from the run.
TEST(TorturedPhrases, TheTermConfirmsOnlyNearby) {
  std::string filler;
  for (int i = 0; i < 1100; ++i) filler += "word ";
  struct Case {
    std::string text;
    bool confident;
  };
  const Case cases[] = {
      {"Big data matters. " + filler + "We stored the enormous information.", false},
      {filler + "Big data matters. We stored the enormous information. " + filler, true},
      {"We stored the enormous information. " + filler + "Big data matters.", false},
  };
  for (const Case& c : cases) {
    const auto found = find(c.text);
    ASSERT_EQ(found.size(), 1u) << describe(c.text, found);
    EXPECT_EQ(found[0].term, "big data");
    EXPECT_EQ(found[0].confident, c.confident);
  }
}

TEST(TorturedPhrases, ReadsADocument) {
  const std::string text = "Big data matters.\n\nColossal information matters more.\n";
  const Document document(text);
  const auto found = find_tortured_phrases(document);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, text.find("Colossal"));
  EXPECT_EQ(found[0].term, "Big data");
  EXPECT_TRUE(found[0].confident);
}

// A small list in the generated format: the search follows the lists it is given.
const TermData& small() {
  static const std::string terms =
      "fast car\tt\n"
      "quick fix\n"
      "red car\tt\n";
  static const std::string words =
      "auto\t2\tcar\t\t\t\n"
      "car\t50\tauto\t\t\t\n"
      "fast\t40\t\t\tquick\t\n"
      "fix\t30\t\t\t\t\n"
      "quick\t10\t\t\tfast\t\n"
      "rapid\t0\t\t\t\tfast\n"
      "red\t60\t\t\t\tscarlet\n"
      "scarlet\t5\t\t\t\tred\n"
      "speedy\t90\t\t\t\tfast\n";
  static const TermData data(terms, words);
  return data;
}

TEST(TermData, LooksUpTermsPrefixesAndWords) {
  const TermData& data = small();
  EXPECT_EQ(data.kind_of("fast car"), TermKind::Technical);
  EXPECT_EQ(data.kind_of("quick fix"), TermKind::General);
  EXPECT_EQ(data.kind_of("quick"), TermKind::None);
  EXPECT_EQ(data.kind_of("fast car x"), TermKind::None);
  EXPECT_EQ(data.kind_of("zzz"), TermKind::None);
  EXPECT_TRUE(data.has_prefix("fast "));
  EXPECT_TRUE(data.has_prefix("red c"));
  EXPECT_FALSE(data.has_prefix("blue "));
  EXPECT_FALSE(data.has_prefix("red cars"));
  const auto fast = data.word("fast");
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->frequency, 40);
  EXPECT_EQ(fast->adjective_synonyms, "quick");
  EXPECT_EQ(fast->noun_synonyms, "");
  const auto scarlet = data.word("scarlet");
  ASSERT_TRUE(scarlet);
  EXPECT_EQ(scarlet->adjective_cluster, "red");
  EXPECT_FALSE(data.word("blue"));
  EXPECT_FALSE(data.word("fas"));
  // The builtin lists hold the terms the search is built for.
  EXPECT_EQ(TermData::builtin().kind_of("random forest"), TermKind::Technical);
  EXPECT_EQ(TermData::builtin().kind_of("operating system"), TermKind::Technical);
  EXPECT_EQ(TermData::builtin().kind_of("heart attack"), TermKind::General);
}

// Lists whose last line has no line feed are read to their end.
TEST(TermData, ReadsListsWithoutAFinalLineFeed) {
  static const std::string terms = "fast car\tt\nred car\tt";
  static const std::string words =
      "auto\t2\tcar\t\t\t\ncar\t50\tauto\t\t\t\nfast\t40\t\t\t\t\nred\t60\t\t\t\t";
  const TermData data(terms, words);
  EXPECT_EQ(data.kind_of("red car"), TermKind::Technical);
  EXPECT_TRUE(data.word("car"));
  const auto found = find("a red auto", data);
  ASSERT_EQ(found.size(), 1u) << describe("a red auto", found);
  EXPECT_EQ(found[0].term, "red car");
  EXPECT_TRUE(find("red car", data).empty());
}

// Which synonyms count: a synset-mate at any frequency once another word is rarer, a word of
// an adjective cluster only when seen in the corpus and three times rarer.
TEST(TermData, RarityDecidesWhichSynonymsCount) {
  struct Case {
    const char* text;
    const char* term;  // empty: nothing found
  };
  const Case cases[] = {
      {"a quick auto", "fast car"},  // quick rarer than fast, auto a synset-mate of car
      {"a fast auto", "fast car"},   // auto rarer than car
      {"a scarlet car", "red car"},  // cluster word, 12 times rarer
      {"a rapid car", ""},           // cluster word never seen in the corpus
      {"a speedy car", ""},          // cluster word commoner than the term's
      {"a quick car", "fast car"},
      {"a fast car", ""},                  // the term itself
      {"the quick fix", ""},               // a WordNet term as written
      {"a fast fix", ""},                  // WordNet term: needs the term intact in the text
      {"a quick fix and a fast fix", ""},  // fast is commoner than quick
  };
  for (const Case& c : cases) {
    const auto found = find(c.text, small());
    if (*c.term == 0) {
      EXPECT_TRUE(found.empty()) << c.text << ": " << describe(c.text, found);
    } else {
      ASSERT_EQ(found.size(), 1u) << c.text << ": " << describe(c.text, found);
      EXPECT_EQ(found[0].term, c.term) << c.text;
    }
  }
}

std::string normalised(std::string s) {
  for (char& c : s) {
    if (c == '-') c = ' ';
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The tortured phrases the careful run lists by hand: how many the general search restores
// to the listed fix. The count is a floor: fewer means the search lost some.
TEST(TorturedPhrases, RestoresListedPhrases) {
  const auto listed = test_support::listed_tortured_phrases();
  int pairs = 0, restored = 0, restored_with_term = 0;
  std::string restored_list;
  for (const auto& [phrase, fix] : listed) {
    ++pairs;
    const std::string text = "We describe the " + phrase + " here.";
    const auto found = find(text);
    if (found.size() == 1 && found[0].offset == 16 && found[0].length == phrase.size() &&
        normalised(found[0].term) == normalised(fix)) {
      ++restored;
      restored_list += phrase + " -> " + fix + "; ";
    }
    const std::string with_term = "The " + fix + " matters. " + text;
    const auto found_with_term = find(with_term);
    const std::size_t at = with_term.size() - text.size() + 16;
    if (found_with_term.size() == 1 && found_with_term[0].offset == at &&
        found_with_term[0].confident && normalised(found_with_term[0].term) == normalised(fix)) {
      ++restored_with_term;
    }
  }
  EXPECT_GE(pairs, 75);
  std::cout << "restored " << restored << " of " << pairs
            << " listed tortured phrases: " << restored_list << "\n"
            << "restored " << restored_with_term << " where the text has the term intact\n";
  EXPECT_GE(restored, kListedRestored);
  EXPECT_GE(restored_with_term, kListedRestoredWithTerm);
}

}  // namespace
}  // namespace mendwise
