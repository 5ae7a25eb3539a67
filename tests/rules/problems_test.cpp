// The rules a careful run cannot trust: patterns that do not compile (with the compiler's
// message), patterns that can match the empty text, fixes that name a group the pattern does
// not have; and the built-in rules, which have none of these.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "regex/regex.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

// This is the same helper as in the engine tests but with Warning severity; the severity has no
// effect on which problems are found.
Rule make_rule(std::string id, std::string pattern, std::optional<std::string> fix = {}) {
  return Rule{std::move(id),   RuleCategory::Style, RuleSeverity::Warning,
              "desc of " + id, std::move(pattern),  std::move(fix)};
}

// Each problem points back to its rule by index into the vector that was checked, which gives a
// line of the form "id: reason".
std::vector<std::string> reasons(const std::vector<Rule>& rules) {
  std::vector<std::string> out;
  for (const RuleProblem& p : find_rule_problems(rules)) {
    out.push_back(rules[p.index].id + ": " + p.reason);
  }
  return out;
}

// Three rules draw no report: "fine", "no-fix-groups" (a fix with no placeholders needs no groups)
// and "not-placeholders" (braced text that is not a valid placeholder is plain text). The reports
// come in rule order. "nested" multiplies 1000 by 40 to get 40000 copies. "beyond" names {3} once
// although the fix uses it twice, and it leaves out the valid {2}. "huge" is reported as written
// even though it exceeds any integer type.
TEST(RuleProblems, EachKindWithItsReason) {
  const std::vector<Rule> rules = {
      make_rule("fine", R"((?i)\b(a)lot\b)", "{1} lot"),
      make_rule("no-fix-groups", R"(\bthe the\b)", "the"),
      make_rule("broken", "(in"),
      make_rule("nested", "(?:x{1000}){40}"),
      make_rule("empty", "x*", "y"),
      make_rule("empty-no-fix", R"(\b)"),
      make_rule("unknown", "abc", "{1}{2}{-1}{"),
      make_rule("beyond", "(a)(b)", "{2}{3}{3}{12}"),
      make_rule("zero", "(a)", "{0}{1}"),
      make_rule("not-placeholders", "(a)", "{01}{ 2}{}{x}{1"),
      make_rule("huge", "(a)", "{99999999999999999999999}"),
  };
  EXPECT_EQ(reasons(rules),
            (std::vector<std::string>{
                "broken: its pattern does not compile: invalid pattern at byte 0: unclosed group",
                "nested: its pattern does not compile: invalid pattern at byte 11: counted "
                "repetition too large: {40} makes 40000 copies of an expression, more than "
                "1000 (nested counts multiply)",
                "empty: its pattern can match the empty text, so it matches between any two "
                "characters",
                "empty-no-fix: its pattern can match the empty text, so it matches between any "
                "two characters",
                "unknown: its fix names {1}, {2}, but the pattern has no capture groups (groups "
                "are numbered from 1)",
                "beyond: its fix names {3}, {12}, but the pattern has 2 capture groups (groups "
                "are numbered from 1)",
                "zero: its fix names {0}, but the pattern has 1 capture group (groups are "
                "numbered from 1)",
                "huge: its fix names {99999999999999999999999}, but the pattern has 1 capture "
                "group (groups are numbered from 1)",
            }));
}

TEST(RuleProblems, ReportsNameTheSourceAndTheRule) {
  std::vector<Rule> rules = {make_rule("keep", "abc", "x"), make_rule("empty", "a?", "x"),
                             make_rule("keep-too", "(b)", "{1}"), make_rule("bad", "[")};
  const std::vector<RuleProblem> problems = find_rule_problems(rules);
  ASSERT_EQ(problems.size(), 2u);
  // problems[0] belongs to rules[1] and problems[1] to rules[3]. The optional last argument
  // switches the wording to "left out".
  EXPECT_EQ(describe_rule_problem("rules.toml", rules[1], problems[0]),
            "rules.toml: rule 'empty': its pattern can match the empty text, so it matches "
            "between any two characters");
  EXPECT_EQ(describe_rule_problem("rules.toml", rules[3], problems[1], true),
            "rules.toml: rule 'bad' left out: its pattern does not compile: invalid pattern at "
            "byte 0: unclosed character class");

  // This removes the problem rules from the vector in place and keeps the survivors in order. It
  // returns one "left out" report per removed rule, and rfind(prefix, 0) == 0 checks that each
  // report starts with that prefix.
  const std::vector<std::string> reports = leave_out_problem_rules(rules, "r.toml");
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0].rfind("r.toml: rule 'empty' left out: ", 0), 0u) << reports[0];
  EXPECT_EQ(reports[1].rfind("r.toml: rule 'bad' left out: ", 0), 0u) << reports[1];
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].id, "keep");
  EXPECT_EQ(rules[1].id, "keep-too");
}

// The default run keeps the rules the careful run leaves out, as it always has: an empty match
// is a finding of length 0, an unknown placeholder stays as written.
TEST(RuleProblems, TheEngineKeepsWhatOnlyTheCarefulRunLeavesOut) {
  const RuleEngine engine(
      {make_rule("empty", "x*", "y"), make_rule("unknown", "ab", "{1}{2}{-1}{")});
  EXPECT_EQ(engine.size(), 2u);
  const std::vector<Finding> found = engine.check("ab");
  // The rule order puts the three empty matches of "x*" (at 0, 1 and 2) before the "ab" match of
  // the second rule.
  ASSERT_EQ(found.size(), 4u);  // empty matches at 0, 1 and 2, then "ab"
  EXPECT_EQ(found[0].length, 0u);
  // The pattern "ab" has no groups, so nothing in the fix counts as a placeholder and the
  // suggestion is the fix verbatim.
  EXPECT_EQ(found[3].suggestion, "{1}{2}{-1}{");
}

// Both built-in rule sets are checked together, so a problem in either one fails this test.
TEST(RuleProblems, TheBuiltInRulesHaveNone) {
  std::vector<Rule> rules = load_embedded_rules();
  const std::vector<Rule> careful = load_careful_rules();
  rules.insert(rules.end(), careful.begin(), careful.end());
  EXPECT_EQ(reasons(rules), std::vector<std::string>{});
}

}  // namespace
}  // namespace mendwise
