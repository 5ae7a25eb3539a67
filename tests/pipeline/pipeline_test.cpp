#include "pipeline/pipeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mendwise {
namespace {

Finding finding(std::size_t offset, std::size_t length, std::optional<std::string> suggestion,
                std::string rule_id = "r") {
  Finding m;
  m.rule_id = std::move(rule_id);
  m.offset = offset;
  m.length = length;
  m.suggestion = std::move(suggestion);
  return m;
}

Rule rule(std::string id, std::string pattern, std::optional<std::string> fix,
          RuleSeverity severity = RuleSeverity::Warning) {
  Rule r;
  r.id = std::move(id);
  r.category = RuleCategory::Style;
  r.severity = severity;
  r.description = "d";
  r.pattern = std::move(pattern);
  r.fix = std::move(fix);
  return r;
}

TEST(ApplyFixes, Cases) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Finding> findings;
    std::string expected;
  };
  const Case kCases[] = {
      {"running difference", "ab cd", {finding(0, 2, "xyz"), finding(3, 2, "w")}, "xyz w"},
      {"overlap applied at shifted position",
       "abcd",
       {finding(0, 2, "xyz"), finding(1, 2, "w")},
       "xywd"},
      {"no suggestion changes nothing", "abc", {finding(0, 1, std::nullopt)}, "abc"},
      {"empty suggestion deletes", "a b", {finding(1, 1, "")}, "ab"},
      {"shorter replacement moves later fixes",
       "aaaa bb",
       {finding(0, 4, "x"), finding(5, 2, "yy")},
       "x yy"},
      // The second fix ends past the text once the first has shrunk it: skipped, and the
      // difference stays as it was for the third.
      {"end past the text is skipped",
       "abcdef",
       {finding(0, 5, ""), finding(1, 5, "Z"), finding(5, 1, "Q")},
       "Q"},
      {"start before the text is skipped", "abcdef", {finding(0, 4, ""), finding(2, 1, "X")}, "ef"},
      // 'é' is two bytes; after the first fix the second would cut it in half.
      {"range inside a character is skipped",
       "ab\xC3\xA9z",
       {finding(0, 2, "x"), finding(2, 1, "Y")},
       "x\xC3\xA9z"},
      {"unsorted input is ordered by offset, stable",
       "abc",
       {finding(2, 1, "C"), finding(0, 1, "A"), finding(0, 1, "B")},
       "BbC"},
      {"insertion at one offset then replacement",
       "abc",
       {finding(1, 0, "X"), finding(1, 1, "Y")},
       "aXYc"},
      {"fix reaching back into replaced text keeps what follows",
       "abcdefgh",
       {finding(0, 2, "123456"), finding(1, 0, "Z"), finding(6, 2, "!")},
       "12345Z6cdef!"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_fixes(c.text, c.findings), c.expected);
  }
}

TEST(Pipeline, EmptyTextAndNoFindings) {
  Pipeline p({rule("r", "zzz", "y")}, {});
  CorrectionResult empty = p.run("");
  EXPECT_EQ(empty.corrected, "");
  EXPECT_TRUE(empty.matches.empty());
  CorrectionResult plain = p.run("the cat sat\n");
  EXPECT_EQ(plain.corrected, "the cat sat\n");
  EXPECT_TRUE(plain.matches.empty());
}

TEST(Pipeline, OrdersDeduplicatesAndApplies) {
  // Rule order: "second" lists the same span as "first" later and is dropped; the longer
  // span at the same offset is kept after the shorter one.
  Pipeline p({rule("first", "(?i)\\bgood\\b", "fine"), rule("second", "(?i)\\bgood\\b", "nice"),
              rule("longer", "(?i)\\bgood day\\b", std::nullopt), rule("end", "day", "night")},
             {});
  CorrectionResult r = p.run("a good day");
  ASSERT_EQ(r.matches.size(), 3u);
  EXPECT_EQ(r.matches[0].rule_id, "first");
  EXPECT_EQ(r.matches[1].rule_id, "longer");
  EXPECT_EQ(r.matches[2].rule_id, "end");
  EXPECT_EQ(r.matches[2].offset, 7u);
  EXPECT_EQ(r.corrected, "a fine night");
}

TEST(Pipeline, MergesRuleAndSpellingFindingsBySpan) {
  // Rules without a fix, so that the misspellings they cover are still reported: by offset,
  // the shorter span first, and a rule finding before a misspelling of the same span (which
  // is then dropped as a duplicate).
  Pipeline p({rule("wide", "\\bteh cat\\b", std::nullopt), rule("same", "\\bdgo\\b", std::nullopt),
              rule("late", "\\band\\b", std::nullopt)},
             {});
  const std::string text = "teh cat, a dgo and teh";
  const CorrectionResult r = p.run(text);
  struct Expected {
    std::string_view rule;
    std::size_t offset, length;
  };
  const Expected expected[] = {{"spelling-misspelled", 0, 3},
                               {"wide", 0, 7},
                               {"same", 11, 3},
                               {"late", 15, 3},
                               {"spelling-misspelled", 19, 3}};
  ASSERT_EQ(r.matches.size(), std::size(expected));
  for (std::size_t i = 0; i < r.matches.size(); ++i) {
    SCOPED_TRACE(i);
    const Finding& m = r.matches[i];
    EXPECT_EQ(m.rule_id, expected[i].rule);
    EXPECT_EQ(m.offset, expected[i].offset);
    EXPECT_EQ(m.length, expected[i].length);
    EXPECT_EQ(m.original, text.substr(m.offset, m.length));
  }
  EXPECT_EQ(r.matches[4].suggestion, "the");
  EXPECT_EQ(r.corrected, "the cat, a dgo and the");
}

TEST(Pipeline, CarefulFindingsPointIntoTheInputNotTheMaskedCopy) {
  // The careful run checks a masked copy of the text; its findings must still read the
  // input's bytes once that copy is gone.
  Pipeline p({rule("r", "\\bvery\\b", std::nullopt)}, {});
  const CarefulPolicy policy;
  const std::string text = "`teh` is very wrnog here";
  const CorrectionResult r = p.run(text, policy, Markup::Markdown);
  ASSERT_FALSE(r.matches.empty());
  for (const Finding& m : r.matches) {
    SCOPED_TRACE(std::string(m.rule_id));
    EXPECT_EQ(m.original, text.substr(m.offset, m.length));
    if (m.original.borrowed()) {
      EXPECT_GE(m.original.data(), text.data());
      EXPECT_LE(m.original.data() + m.original.size(), text.data() + text.size());
    }
  }
}

TEST(Pipeline, OffsetsAreBytesOfTheInput) {
  Pipeline p({rule("r", "(?i)\\bcaf\xC3\xA9\\b", "coffee")}, {});
  CorrectionResult r = p.run("the caf\xC3\xA9 opens");
  ASSERT_EQ(r.matches.size(), 1u);
  EXPECT_EQ(r.matches[0].offset, 4u);
  EXPECT_EQ(r.matches[0].length, 5u);
  EXPECT_EQ(r.corrected, "the coffee opens");
}

TEST(SpellingStage, ReportsUnknownWordsWithSuggestions) {
  Pipeline p({}, {});
  CorrectionResult r = p.run("I saw teh cat and a dog.");
  ASSERT_EQ(r.matches.size(), 1u);
  const Finding& m = r.matches[0];
  EXPECT_EQ(m.rule_id, "spelling-misspelled");
  EXPECT_EQ(m.category, RuleCategory::Spelling);
  EXPECT_EQ(m.severity, RuleSeverity::Warning);
  EXPECT_EQ(m.description, "Possible misspelling: 'teh'");
  EXPECT_EQ(m.offset, 6u);
  EXPECT_EQ(m.length, 3u);
  EXPECT_EQ(m.original, "teh");
  EXPECT_EQ(m.suggestion, "the");
  EXPECT_EQ(r.corrected, "I saw the cat and a dog.");
}

TEST(SpellingStage, WordCutting) {
  struct Case {
    const char* text;
    std::vector<std::string> reported;
  };
  const Case kCases[] = {
      {"don't", {"don't"}},             // the ASCII apostrophe joins a word
      {"don\xE2\x80\x99t", {}},         // the typographic one splits it: "don", "t"
      {"'hello'", {"'hello'"}},         // quotes are part of the word
      {"a I 7 x", {}},                  // one-byte words are never checked
      {"\xC3\xA9", {"\xC3\xA9"}},       // a two-byte letter is
      {"10 and 2026", {"10", "2026"}},  // numbers are words
      {"well-known words", {}},         // the hyphen ends a word
      {"THE The the", {}},              // case never matters
      {"endx", {"endx"}},               // a word at the very end of the text
  };
  Pipeline p({}, {});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> got;
    for (const Finding& m : p.run(c.text).matches) got.push_back(m.original);
    EXPECT_EQ(got, c.reported);
  }
}

TEST(SpellingStage, IgnoreWordsInAnyCase) {
  const std::vector<std::string> ignore{"Nimbex"};
  Pipeline p({}, ignore);
  EXPECT_TRUE(p.run("NIMBEX nimbex Nimbex").matches.empty());
}

TEST(SpellingStage, RuleFindingsWithAFixHideOverlappingMisspellings) {
  // A fixed rule finding over "in ordr to" hides the misspelling inside it; a rule finding
  // without a fix does not, and one with exactly the same span wins de-duplication.
  Pipeline with_fix({rule("fix", "in ordr to", "to")}, {});
  CorrectionResult a = with_fix.run("in ordr to go");
  ASSERT_EQ(a.matches.size(), 1u);
  EXPECT_EQ(a.matches[0].rule_id, "fix");
  EXPECT_EQ(a.corrected, "to go");

  Pipeline without_fix({rule("nofix", "in ordr to", std::nullopt)}, {});
  CorrectionResult b = without_fix.run("in ordr to go");
  ASSERT_EQ(b.matches.size(), 2u);
  EXPECT_EQ(b.matches[0].rule_id, "nofix");
  EXPECT_EQ(b.matches[1].rule_id, "spelling-misspelled");
  EXPECT_EQ(b.corrected, "in order to go");

  Pipeline same_span({rule("same", "ordr", std::nullopt)}, {});
  CorrectionResult c = same_span.run("ordr");
  ASSERT_EQ(c.matches.size(), 1u);
  EXPECT_EQ(c.matches[0].rule_id, "same");
  EXPECT_EQ(c.corrected, "ordr");
}

}  // namespace
}  // namespace mendwise
