// The careful policy's pieces: confident spelling fixes, the sentence-start test, and which
// rule fixes are applied in what form.
#include "careful/careful.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mendwise {
namespace {

const SpellChecker& checker() {
  static const SpellChecker spell;
  return spell;
}

TEST(ConfidentFix, AppliesClearSlipsOnlyWithTheBuiltInList) {
  struct Case {
    const char* word;
    std::optional<std::string> fix;
  };
  const Case kCases[] = {
      // Transpositions, also when a longer word shares as many letters (teh / tech).
      {"teh", "the"},
      {"Teh", "The"},
      {"recieve", "receive"},
      // A letter typed twice, one letter of a double typed once.
      {"untill", "until"},
      {"occured", "occurred"},
      {"usualy", "usually"},
      // Two transpositions away from each other: no way to choose.
      {"wierd", std::nullopt},
      // A vowel for a vowel, alone one edit away.
      {"definately", "definitely"},
      // Nothing within one edit.
      {"qwzxp", std::nullopt},
      // Known words have no fix.
      {"the", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(confident_fix(c.word, checker()), c.fix);
  }
}

// The words one edit away that compete with the suggestion are those an insertion or
// substitution of a letter reaches: "word'" (an apostrophe for the a) is no rival of "worde"
// (a vowel for a vowel, alone one edit away), while "wordo" is, and sharing as many letters,
// takes the confidence away.
TEST(ConfidentFix, RivalsAreWordsALetterReaches) {
  EXPECT_EQ(confident_fix("worda", SpellChecker("worde\nword'\n")), "worde");
  EXPECT_EQ(confident_fix("worda", SpellChecker("worde\nwordo\n")), std::nullopt);
  // A deletion or a swap of neighbours needs no letter: "wor'd" is a rival of "wordy".
  EXPECT_EQ(confident_fix("word'y", SpellChecker("wordy\nwod'y\n")), std::nullopt);
}

TEST(SentenceStart, FollowsPunctuationBlankLinesAndMarkers) {
  struct Case {
    const char* text;  // the word in question starts at '^', which is removed
    bool start;
  };
  const Case kCases[] = {
      {"^Word", true},
      {"End. ^Word", true},
      {"Really?\n^Word", true},
      {"said \"^Word", false},
      {"Then (\"^Word", false},
      {"one line\n^Word", false},
      {"para\n\n^Word", true},
      {"- ^Word", true},
      {"text\n## ^Word", true},
      {"text\n1. ^Word", true},
      {"a \xE2\x80\x9C^Word", false},
      {"Go! \xE2\x80\x9C^Word", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string text = c.text;
    const std::size_t at = text.find('^');
    text.erase(at, 1);
    EXPECT_EQ(at_sentence_start(text, at), c.start);
  }
}

Finding rule_finding(std::string id, std::size_t offset, std::string original,
                     std::string suggestion) {
  Finding m;
  m.rule_id = std::move(id);
  m.category = RuleCategory::Artifact;
  m.offset = offset;
  m.length = original.size();
  m.original = std::move(original);
  m.suggestion = std::move(suggestion);
  return m;
}

TEST(SettleFixes, KeepsCaseInflectsAndHoldsWhatCannotBeTrusted) {
  const CarefulPolicy policy;
  struct Case {
    const char* name;
    Finding finding;
    bool applied;
    std::optional<std::string> suggestion;
  };
  const Case kCases[] = {
      {"case of the replaced word", rule_finding("test-rule", 0, "Moreover", "also"), true, "Also"},
      {"lower case kept", rule_finding("test-rule", 0, "in order to", "To"), true, "to"},
      {"-ed", rule_finding("test-rule", 0, "terminated", "end"), true, "ended"},
      {"-ing, silent e", rule_finding("test-rule", 0, "utilizing", "use"), true, "using"},
      {"-s, consonant y", rule_finding("test-rule", 0, "endeavors", "try"), true, "tries"},
      {"capital and inflection", rule_finding("test-rule", 0, "Terminating", "end"), true,
       "Ending"},
      // began or begun: the sentence would have to decide.
      {"irregular without one form", rule_finding("test-rule", 0, "commenced", "begin"), false,
       "begin"},
      // A fix in another inflection than the word it replaces.
      {"mismatched inflection", rule_finding("test-rule", 0, "underscored", "shows"), false,
       "shows"},
      // Measured wrong more often than right: reported, not applied, shown as it would be.
      {"held by the table", rule_finding("artifact-nevertheless", 0, "Nevertheless", "however"),
       false, "However"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<Finding> findings = {c.finding};
    settle_fixes(findings, std::string(c.finding.original.view()) + " now.", checker(), policy);
    EXPECT_EQ(findings[0].applied, c.applied ? Applied::Yes : Applied::Held);
    EXPECT_EQ(findings[0].suggestion, c.suggestion);
  }
}

TEST(SettleFixes, AFixOverlappingAnAppliedOneIsHeld) {
  const CarefulPolicy policy;
  std::vector<Finding> findings = {rule_finding("a", 0, "in order to", "to"),
                                   rule_finding("b", 9, "to go", "go")};
  Finding plain;
  plain.offset = 20;
  plain.length = 3;
  findings.push_back(plain);
  settle_fixes(findings, "in order to go on and on.", checker(), policy);
  EXPECT_EQ(findings[0].applied, Applied::Yes);
  EXPECT_EQ(findings[1].applied, Applied::Held);
  EXPECT_EQ(findings[2].applied, Applied::NoFix);
}

TEST(SettleFixes, AFixThatWouldSplitAFixedPhraseIsHeld) {
  const CarefulPolicy policy;
  struct Case {
    std::string text;  // the finding is "could of", "off of" or "in" at its first place
    std::string original;
    std::string fix;
    bool applied;
  };
  const Case kCases[] = {
      {"We could of course wait.", "could of", "could have", false},
      {"We could of\n  Course wait.", "could of", "could have", false},
      {"We could of been there.", "could of", "could have", true},
      {"We could of courses.", "could of", "could have", true},
      {"Get off of course.", "off of", "off", false},  // the "of" of "of course" goes
      {"We could of. Course two.", "could of", "could have", true},
      {"Say in fact it.", "in", "within", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<Finding> findings = {
        rule_finding("test-rule", c.text.find(c.original), c.original, c.fix)};
    settle_fixes(findings, c.text, checker(), policy);
    EXPECT_EQ(findings[0].applied, c.applied ? Applied::Yes : Applied::Held);
  }
}

TEST(CarefulPolicy, KnowsNamesWrittenAsNamesAndTheUsersWords) {
  const std::vector<std::string> personal = {"Nimbex"};
  const CarefulPolicy policy(personal);
  EXPECT_TRUE(policy.knows("Paris"));
  EXPECT_FALSE(policy.knows("paris"));  // a name only where it is written as one
  EXPECT_TRUE(policy.knows("colour"));  // British spelling
  EXPECT_TRUE(policy.knows("NIMBEX"));
  EXPECT_FALSE(policy.knows("qwzx"));
}

TEST(MaskProtected, KeepsOffsetsAndHidesWords) {
  const std::vector<ByteSpan> spans = {{4, 8}};
  const std::string masked = mask_protected("see teh. end", spans);
  EXPECT_EQ(masked.size(), 12u);
  EXPECT_EQ(masked.substr(0, 4), "see ");
  EXPECT_EQ(masked.substr(8), " end");
  EXPECT_EQ(masked.find("teh"), std::string::npos);
  EXPECT_TRUE(touches_protected(spans, 7, 3));
  EXPECT_TRUE(touches_protected(spans, 0, 5));
  EXPECT_FALSE(touches_protected(spans, 0, 4));
  EXPECT_FALSE(touches_protected(spans, 8, 4));
}

TEST(Articles, FollowTheFixThatComesAfterThem) {
  struct Case {
    const char* text;
    std::size_t offset;  // of the finding, whose original is the rest of the text
    const char* fix;
    std::size_t new_offset;
    const char* original;
    const char* suggestion;
  };
  const Case kCases[] = {
      {"a counterfeit consciousness", 2, "artificial intelligence", 0,
       "a counterfeit consciousness", "an artificial intelligence"},
      {"An irregular woodland", 3, "random forest", 0, "An irregular woodland", "A random forest"},
      {"an\nirregular woodland", 3, "random forest", 0, "an\nirregular woodland",
       "a\nrandom forest"},
      // The same sound, another determiner, or "a" inside a word: nothing to change.
      {"a profound learning", 2, "deep learning", 2, "profound learning", "deep learning"},
      {"the irregular woodland", 4, "random forest", 4, "irregular woodland", "random forest"},
      {"data irregular woodland", 5, "random forest", 5, "irregular woodland", "random forest"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string text = c.text;
    Finding m;
    m.rule_id = "careful-tortured";
    m.category = RuleCategory::Artifact;
    m.offset = c.offset;
    m.length = text.size() - c.offset;
    m.original = text.substr(c.offset);
    m.suggestion = c.fix;
    std::vector<Finding> findings = {m};
    agree_articles(findings, text);
    EXPECT_EQ(findings[0].offset, c.new_offset);
    EXPECT_EQ(findings[0].length, text.size() - c.new_offset);
    EXPECT_EQ(findings[0].original, c.original);
    EXPECT_EQ(findings[0].suggestion, c.suggestion);
  }
}

TEST(Articles, SpellingFindingsAndFindingsWithoutFixAreLeftAlone) {
  const std::string text = "a umbrela";
  std::vector<Finding> findings = {spelling_finding("umbrela", 2, "umbrella")};
  Finding report_only;
  report_only.offset = 2;
  report_only.length = 7;
  report_only.original = "umbrela";
  findings.push_back(report_only);
  const std::vector<Finding> before = findings;
  agree_articles(findings, text);
  EXPECT_EQ(findings, before);
}

}  // namespace
}  // namespace mendwise
