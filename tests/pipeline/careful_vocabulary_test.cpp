// What a careful run knows as words: the lexicon, the document's own terms, compounds and
// emphasised terms are left alone; real slips are still fixed; a chosen variant reports the
// other variants' spellings without changing them.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "careful/careful.h"
#include "pipeline/pipeline.h"

namespace mendwise {
namespace {

const Pipeline& spelling_only() {
  static const Pipeline pipeline({}, {});
  return pipeline;
}

struct Row {
  const char* text;
  const char* corrected;
  Markup markup = Markup::Text;
};

void expect_corrected(std::span<const Row> rows) {
  const CarefulPolicy policy;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(spelling_only().run(row.text, policy, row.markup).corrected, row.corrected);
  }
}

TEST(CarefulVocabulary, LeavesRealWordsAndTermsAndFixesSlips) {
  const Row kRows[] = {
      // Words of the lexicon and the technical vocabulary.
      {"The graph is acyclic and the cron job writes to stdout.",
       "The graph is acyclic and the cron job writes to stdout."},
      {"Run the installer on preinstalled systems with precompiled headers.",
       "Run the installer on preinstalled systems with precompiled headers."},
      {"A tuple of codecs for each cpu.", "A tuple of codecs for each cpu."},
      // The document's own terms: written twice, or also inside code.
      {"The frobnitzer runs. Start the frobnitzer now.",
       "The frobnitzer runs. Start the frobnitzer now."},
      {"Call `whatis` first. Then whatis prints it.", "Call `whatis` first. Then whatis prints it.",
       Markup::Markdown},
      // Compounds with an unknown part are names.
      {"Install libjpeg-turbo and systemd-nspawn from cgi-bin.",
       "Install libjpeg-turbo and systemd-nspawn from cgi-bin."},
      // An emphasised word is a term.
      {"__Zstandard__ is fast.", "__Zstandard__ is fast.", Markup::Markdown},
      // Slips are still fixed, once and twice.
      {"We recieve mail untill noon.", "We receive mail until noon."},
      {"It occured once.", "It occurred once."},
  };
  expect_corrected(kRows);
}

// A fix that would only trade one affix of a known stem for another, or drop it, changes the
// word's meaning: no such fix is confident.
TEST(CarefulVocabulary, NoFixTradesAnAffixOfAKnownStem) {
  struct Case {
    const char* word;
    std::optional<std::string> fix;
  };
  static const SpellChecker spell;
  const Case kCases[] = {
      // Real words one letter from another derivation of the same stem (what a careful run
      // knows from its lexicon, the fix test alone does not).
      {"installer", std::nullopt},
      {"embedder", std::nullopt},
      {"preinstalled", std::nullopt},
      {"profilers", std::nullopt},
      {"acyclic", std::nullopt},
      // Slips in the stem keep their fix.
      {"untill", "until"},
      {"occured", "occurred"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(confident_fix(c.word, spell), c.fix);
  }
}

// Real typists' slips: a fix is applied only where it clearly wins; where two readings are as
// likely, the word is reported without one.
TEST(CarefulVocabulary, FixesOnlyWhatTheTypistClearlyMeant) {
  const Row kRows[] = {
      // Run together: split where no word is one edit away; "alot" is also one swap from
      // "alto", so neither reading is sure.
      {"It fails everytime and we help eachother.", "It fails every time and we help each other."},
      {"We have alot of work.", "We have alot of work."},
      // A rival one neighbouring key away (people / propel), a first letter swapped in a short
      // word (less / else), an unrelated first letter (challenges / phalanges).
      {"Many prople came.", "Many prople came."},
      {"Nothing elss matters.", "Nothing elss matters."},
      {"The chalanges are real.", "The chalanges are real."},
      // Real words of the lexicon stay; its rarest entries that are plain slips are fixed.
      {"Income per capita rose.", "Income per capita rose."},
      {"We set a gole.", "We set a gole."},
      {"Wait untill the enviroment is ready.", "Wait until the environment is ready."},
      // A missing letter stays a slip where a split would also read (aparent: "a parent").
      {"The aparent cause.", "The apparent cause."},
  };
  expect_corrected(kRows);
}

TEST(CarefulVocabulary, AVariantReportsTheOthersSpellingsWithoutFixingThem) {
  const std::string text = "The colour of the color is grey.";
  struct Case {
    Variant variant;
    std::vector<std::string> reported;
  };
  const Case kCases[] = {
      {Variant::Any, {}},
      {Variant::US, {"colour"}},
      {Variant::GB, {"color"}},
  };
  for (const Case& c : kCases) {
    const CarefulPolicy policy({}, c.variant);
    const CorrectionResult result = spelling_only().run(text, policy, Markup::Text);
    EXPECT_EQ(result.corrected, text);
    std::vector<std::string> reported;
    for (const Finding& m : result.matches) {
      reported.emplace_back(m.original.view());
      EXPECT_NE(m.applied, Applied::Yes);
    }
    EXPECT_EQ(reported, c.reported);
  }
}

}  // namespace
}  // namespace mendwise
