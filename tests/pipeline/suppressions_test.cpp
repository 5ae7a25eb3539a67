// Suppression comments: where they turn findings off, and what the careful run leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "careful/careful.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

using Rules = std::vector<std::string>;

TEST(FindSuppressions, Spans) {
  struct Case {
    const char* name;
    std::string text;
    Markup markup;
    std::vector<Suppression> spans;
  };
  // Line starts of the texts below are spelled out as offsets.
  // Each directive's own line is a stretch for every rule, listed before the stretch it closes.
  const Case kCases[] = {
      // Whole stretches.
      {"disable to enable",
       "a\n<!-- mendwise-disable -->\nb\n<!-- mendwise-enable -->\nc\n",
       Markup::Markdown,
       {{2, 28, {}}, {30, 55, {}}, {2, 30, {}}}},
      {"disable to the end",
       "a\n<!-- mendwise-disable r1, r2 -->\nb\n",
       Markup::Markdown,
       {{2, 35, {}}, {2, 37, Rules{"r1", "r2"}}}},
      {"enable with a list ends only those rules",
       "<!-- mendwise-disable r1 r2 -->\nb\n<!-- mendwise-enable r1 -->\nc\n",
       Markup::Markdown,
       {{0, 32, {}}, {34, 62, {}}, {0, 34, Rules{"r1", "r2"}}, {34, 64, Rules{"r2"}}}},
      // The next line only.
      {"next line",
       "<!-- mendwise-disable-next-line r1 -->\nb b\nc\n",
       Markup::Text,
       {{0, 39, {}}, {39, 43, Rules{"r1"}}}},
      {"next line at the end",
       "x\n  <!--   mendwise-disable-next-line   -->  ",
       Markup::Text,
       {{2, 45, {}}}},
      // Line comments of other markups; not in Markdown, where "#" starts a heading.
      {"hash", "# mendwise-disable-next-line\nb\n", Markup::Text, {{0, 29, {}}, {29, 31, {}}}},
      {"percent", "% mendwise-disable r1\nb\n", Markup::Text, {{0, 22, {}}, {0, 24, Rules{"r1"}}}},
      {"dots", ".. mendwise-disable-next-line\nb\n", Markup::Text, {{0, 30, {}}, {30, 32, {}}}},
      {"hash in Markdown is a heading", "# mendwise-disable\nb\n", Markup::Markdown, {}},
      // What is no directive.
      {"inside a fenced code block",
       "```\n<!-- mendwise-disable -->\n```\nb\n",
       Markup::Markdown,
       {}},
      {"not alone on its line", "Say <!-- mendwise-disable --> here.\n", Markup::Markdown, {}},
      {"another word", "<!-- mendwise-disabled -->\nb\n", Markup::Markdown, {}},
      {"another comment", "<!-- todo -->\nb\n", Markup::Markdown, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find_suppressions(c.text, c.markup).spans, c.spans);
  }
}

TEST(FindSuppressions, NamedRulesWithTheirOffsets) {
  const std::string text = "x\n<!-- mendwise-disable a-rule,other -->\n# mendwise-enable third\n";
  const Suppressions found = find_suppressions(text, Markup::Text);
  const std::vector<NamedRule> expected = {{"a-rule", 24}, {"other", 31}, {"third", 59}};
  EXPECT_EQ(found.named, expected);
  for (const NamedRule& r : found.named) EXPECT_EQ(text.substr(r.offset, r.id.size()), r.id);
}

TEST(Suppression, CoversFindingsOfItsRulesThatTouchIt) {
  const Suppression some{10, 20, {"r1"}};
  const Suppression all{10, 20, {}};
  struct Case {
    std::size_t offset, length;
    const char* rule;
    bool by_some, by_all;
  };
  const Case kCases[] = {
      {12, 3, "r1", true, true}, {12, 3, "r2", false, true},  {5, 6, "r1", true, true},
      {19, 4, "r1", true, true}, {20, 2, "r1", false, false}, {5, 5, "r1", false, false},
      {15, 0, "r1", true, true}, {20, 0, "r1", false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.offset) + "+" + std::to_string(c.length) + " " + c.rule);
    Finding f;
    f.rule_id = std::string(c.rule);
    f.offset = c.offset;
    f.length = c.length;
    EXPECT_EQ(some.covers(f), c.by_some);
    EXPECT_EQ(all.covers(f), c.by_all);
  }
}

std::vector<std::string> ids(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.emplace_back(f.rule_id.view());
  return out;
}

// "teh", "definately" and "could of" have confident fixes in a careful run (a misspelling met
// again and again is taken for a name, so each appears once where it is to be fixed).
TEST(CarefulRun, LeavesSuppressedTextAlone) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const CarefulPolicy policy;
  struct Case {
    const char* name;
    std::string text;
    Markup markup;
    std::string corrected;
    std::vector<std::string> ids;
  };
  const Case kCases[] = {
      {"a paragraph",
       "I seen teh cat.\n\n<!-- mendwise-disable -->\nQuoted: we definately could of "
       "been.\n<!-- mendwise-enable -->\n\nIt could of been.\n",
       Markup::Markdown,
       "I seen the cat.\n\n<!-- mendwise-disable -->\nQuoted: we definately could of "
       "been.\n<!-- mendwise-enable -->\n\nIt could have been.\n",
       {"spelling-misspelled", "grammar-preposition-could-of"}},
      {"one rule on the next line",
       "<!-- mendwise-disable-next-line spelling-misspelled -->\nI seen teh cat. It could of "
       "been.\nWe definately agree.\n",
       Markup::Markdown,
       "<!-- mendwise-disable-next-line spelling-misspelled -->\nI seen teh cat. It could have "
       "been.\nWe definitely agree.\n",
       {"grammar-preposition-could-of", "spelling-misspelled"}},
      {"a line comment in plain text",
       "# mendwise-disable-next-line\nI seen teh cat.\nWe definately agree.\n",
       Markup::Text,
       "# mendwise-disable-next-line\nI seen teh cat.\nWe definitely agree.\n",
       {"spelling-misspelled"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CorrectionResult result = pipeline.run(c.text, policy, c.markup);
    EXPECT_EQ(result.corrected, c.corrected);
    EXPECT_EQ(ids(result.matches), c.ids);
  }
  // The default run does not read suppression comments.
  const std::string text = "<!-- mendwise-disable -->\nI seen teh cat.\n";
  EXPECT_NE(pipeline.run(text).corrected.find("I seen the cat."), std::string::npos);
}

TEST(CarefulRun, ReportsAnUnknownRuleItsOwnWay) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const std::string text =
      "<!-- mendwise-disable spelling-misspelled, no-such-rule grammar-agreement -->\n"
      "I seen teh cat.\n";
  const CorrectionResult result = pipeline.run(text, CarefulPolicy(), Markup::Markdown);
  EXPECT_EQ(result.corrected, text);
  ASSERT_EQ(result.matches.size(), 1u);
  const Finding& f = result.matches[0];
  EXPECT_EQ(f.rule_id.view(), kUnknownRuleId);
  EXPECT_EQ(f.offset, text.find("no-such-rule"));
  EXPECT_EQ(f.length, 12u);
  EXPECT_EQ(f.original.view(), "no-such-rule");
  EXPECT_EQ(f.severity, RuleSeverity::Warning);
  EXPECT_FALSE(f.suggestion);
  EXPECT_EQ(f.description.view(), "Unknown rule 'no-such-rule' in a suppression comment");
  // A rule of the pipeline's own rule set is known; so are the checks' own ids.
  EXPECT_TRUE(pipeline.knows_rule("grammar-preposition-could-of"));
  EXPECT_TRUE(pipeline.knows_rule("spelling-misspelled"));
  EXPECT_FALSE(pipeline.knows_rule("no-such-rule"));
}

TEST(CarefulRun, RuleLevelsSwitchOffOrChangeSeverity) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const std::string text = "I seen teh cat. It could of been.\n";
  struct Case {
    const char* name;
    RuleLevels levels;
    std::string corrected;
    std::vector<RuleSeverity> severities;
  };
  const Case kCases[] = {
      {"none",
       {},
       "I seen the cat. It could have been.\n",
       {RuleSeverity::Warning, RuleSeverity::Error}},
      {"spelling off",
       {{"spelling-misspelled", std::nullopt}},
       "I seen teh cat. It could have been.\n",
       {RuleSeverity::Error}},
      {"severities",
       {{"spelling-misspelled", RuleSeverity::Error},
        {"grammar-preposition-could-of", RuleSeverity::Suggestion}},
       "I seen the cat. It could have been.\n",
       {RuleSeverity::Error, RuleSeverity::Suggestion}},
      {"a rule that makes nothing here",
       {{"artifact-utilize", std::nullopt}},
       "I seen the cat. It could have been.\n",
       {RuleSeverity::Warning, RuleSeverity::Error}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const CorrectionResult result = pipeline.run(text, CarefulPolicy(), Markup::Text, c.levels);
    EXPECT_EQ(result.corrected, c.corrected);
    std::vector<RuleSeverity> severities;
    for (const Finding& f : result.matches) severities.push_back(f.severity);
    EXPECT_EQ(severities, c.severities);
  }
}

}  // namespace
}  // namespace mendwise
