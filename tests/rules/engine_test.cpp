// The rule engine over hand-made rules: offsets in bytes, order of findings, dropped patterns,
// and the expansion of fix templates.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rules/rules.h"

namespace mendwise {
namespace {

// Builds a Style rule of Suggestion severity from just an id, a pattern and an optional fix;
// leaving out the fix gives a rule with no fix at all, which is not the same as an empty fix.
Rule make_rule(std::string id, std::string pattern, std::optional<std::string> fix = {}) {
  return Rule{std::move(id),   RuleCategory::Style, RuleSeverity::Suggestion,
              "desc of " + id, std::move(pattern),  std::move(fix)};
}

// The parts of a finding that the engine computes.
struct Found {
  std::string rule_id;
  std::size_t offset;
  std::size_t length;
  std::string original;
  std::optional<std::string> suggestion;
  // Memberwise equality lets EXPECT_EQ compare whole vectors of findings, so any change in order,
  // span, text or suggestion fails the test.
  friend bool operator==(const Found&, const Found&) = default;
  // Gives gtest a readable form for a differing finding, for example r@9+11 'in order to' -> 'to',
  // or -> none when there is no suggestion.
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.rule_id << "@" << f.offset << "+" << f.length << " '" << f.original << "' -> "
              << (f.suggestion ? "'" + *f.suggestion + "'" : "none");
  }
};

// Keeps only the fields the engine computes and drops category, severity, applied state and
// description, so each table case below has to spell out only the span, the text and the
// suggestion.
std::vector<Found> found(const std::vector<Finding>& matches) {
  std::vector<Found> out;
  for (const Finding& m : matches) {
    out.push_back({m.rule_id, m.offset, m.length, m.original, m.suggestion});
  }
  return out;
}

// The full Finding is compared here, so the category, severity, description and the NotDecided
// applied state must come through from the rule unchanged.
TEST(RuleEngine, FindingsCarryTheRuleAndTheSpan) {
  RuleEngine engine(
      {Rule{"grammar-list", RuleCategory::Grammar, RuleSeverity::Error, "Subject-verb agreement",
            R"((?i)\b(the\s+list\s+of\s+\w+)\s+are\b)", "{1} is"}});
  // The span is 21 bytes, the length of "The list of items are". The fix "{1} is" puts group 1,
  // "The list of items", in front of " is".
  const auto matches = engine.check("The list of items are long");
  const std::vector<Finding> expected = {
      {"grammar-list", RuleCategory::Grammar, RuleSeverity::Error, Applied::NotDecided,
       "Subject-verb agreement", 0, 21, "The list of items are", "The list of items is"},
  };
  EXPECT_EQ(matches, expected);
}

// Each case builds its own engine from its rules and compares the projected findings, so a failure
// names the case through SCOPED_TRACE.
TEST(RuleEngine, Matching) {
  const std::string kInOrderTo = R"((?i)\bin\s+order\s+to\b)";
  struct Case {
    const char* name;
    std::vector<Rule> rules;
    std::string text;
    std::vector<Found> expected;
  };
  // Offsets are byte offsets into UTF-8 text. In "café is in order to" the é takes two bytes, so
  // the phrase starts at byte 9 and not at character 8. In "aé" the empty matches fall at bytes 0,
  // 1 and 3, and never at 2, the middle of é. Findings are grouped by rule in rule order, and
  // within a rule they follow text order.
  const Case kCases[] = {
      {"offsets count bytes, not characters",
       {make_rule("r", kInOrderTo, "to")},
       "café is in order to",
       {{"r", 9, 11, "in order to", "to"}}},
      {"a phrase broken by a line break",
       {make_rule("r", kInOrderTo, "to")},
       "We left in order\nto eat.",
       {{"r", 8, 11, "in order\nto", "to"}}},
      {"case-insensitive match, fix as written",
       {make_rule("r", kInOrderTo, "to")},
       "In order to win",
       {{"r", 0, 11, "In order to", "to"}}},
      {"no flag is added to a pattern",
       {make_rule("r", "order")},
       "ORDER order",
       {{"r", 6, 5, "order", std::nullopt}}},
      {"no fix gives no suggestion, an empty fix the empty text",
       {make_rule("none", "b"), make_rule("empty", "b", "")},
       "abc",
       {{"none", 1, 1, "b", std::nullopt}, {"empty", 1, 1, "b", ""}}},
      {"two occurrences in text order, then the next rule",
       {make_rule("x", "x"), make_rule("y", "y")},
       "y x y x",
       {{"x", 2, 1, "x", std::nullopt},
        {"x", 6, 1, "x", std::nullopt},
        {"y", 0, 1, "y", std::nullopt},
        {"y", 4, 1, "y", std::nullopt}}},
      {"two rules on the same span, in rule order",
       {make_rule("second", "ab", "B"), make_rule("first", "(a)b", "{1}")},
       "ab",
       {{"second", 0, 2, "ab", "B"}, {"first", 0, 2, "ab", "a"}}},
      {"matches do not overlap",
       {make_rule("r", "aa")},
       "aaaaa",
       {{"r", 0, 2, "aa", std::nullopt}, {"r", 2, 2, "aa", std::nullopt}}},
      {"empty matches only at character boundaries, one per position",
       {make_rule("r", "x*")},
       "aé",
       {{"r", 0, 0, "", std::nullopt},
        {"r", 1, 0, "", std::nullopt},
        {"r", 3, 0, "", std::nullopt}}},
      {"no empty match where the previous match ended",
       {make_rule("r", "a*")},
       "aab",
       {{"r", 0, 2, "aa", std::nullopt}, {"r", 3, 0, "", std::nullopt}}},
      {"accented letters are word characters for \\b",
       {make_rule("r", R"((?i)\bquite\b)")},
       "quité quite éQUITE QUITE",
       {{"r", 7, 5, "quite", std::nullopt}, {"r", 21, 5, "QUITE", std::nullopt}}},
      {"a pattern that does not compile is dropped, the others keep their order",
       {make_rule("a", "a"), make_rule("broken", "(a"), make_rule("b", "b")},
       "ab",
       {{"a", 0, 1, "a", std::nullopt}, {"b", 1, 1, "b", std::nullopt}}},
      {"an engine without rules finds nothing", {}, "anything", {}},
      {"an empty text", {make_rule("r", "a")}, "", {}},
  };
  // A fresh engine per case keeps state from one case's rules out of the next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    RuleEngine engine(c.rules);
    EXPECT_EQ(found(engine.check(c.text)), c.expected);
  }
}

// Of the four rules, only "good" survives compiling. size() counts just the compiled rules, and
// check() reports only theirs.
TEST(RuleEngine, DropsBrokenPatternsSilently) {
  RuleEngine engine({make_rule("bad-1", "("), make_rule("good", "x"), make_rule("bad-2", R"(\1)"),
                     make_rule("bad-3", "(?=a)")});
  EXPECT_EQ(engine.size(), 1u);
  EXPECT_EQ(found(engine.check("x")), (std::vector<Found>{{"good", 0, 1, "x", std::nullopt}}));
}

// Parsing checks only the shape of the file, so both rules load. The engine then drops "(in", and
// in the text "(in" only "in", at byte 1 with length 2, is found and fixed to "IN".
TEST(RuleEngine, ABrokenPatternStillLoadsButNeverMatches) {
  const char* doc =
      "[[rules]]\nid = \"broken\"\ncategory = \"style\"\nseverity = \"warning\"\n"
      "description = \"d\"\npattern = \"(in\"\n\n"
      "[[rules]]\nid = \"valid\"\ncategory = \"style\"\nseverity = \"warning\"\n"
      "description = \"d\"\npattern = \"in\"\nfix = \"IN\"\n";
  auto rules = parse_rules(doc, "rules.toml");
  ASSERT_TRUE(rules.has_value()) << rules.error().message;
  ASSERT_EQ(rules->size(), 2u);
  RuleEngine engine(std::move(*rules));
  EXPECT_EQ(engine.size(), 1u);
  EXPECT_EQ(found(engine.check("(in")), (std::vector<Found>{{"valid", 1, 2, "in", "IN"}}));
}

// Short texts are searched pattern by pattern, long ones after a shared pass that marks the
// possible starts of several patterns at once; both must find what each pattern finds alone.
TEST(RuleEngine, ShortAndLongTextsFindWhatEachPatternFinds) {
  // The reference result uses the built-in rule set, which is big enough that the long texts get
  // many findings from many rules.
  const std::vector<Rule> rules = load_embedded_rules();
  const RuleEngine engine(rules);
  const std::string sample =
      "In order to utilize this, it is important to note that we should leverage it. "
      "I has a apple and a umbrella; they was there, their going to go. Furthermore, "
      "teh results are very unique!! Moreover it's  a robust , seamless solution.\n";
  // The lengths run from one copy of the sample up to 20000 bytes, and include the two
  // neighbouring lengths 4095 and 4096.
  for (const std::size_t size :
       {sample.size(), std::size_t{4095}, std::size_t{4096}, std::size_t{20000}}) {
    std::string text;
    while (text.size() < size) text += sample;
    text.resize(size);
    SCOPED_TRACE(size);
    std::vector<Found> expected;
    // The expected list is built rule by rule, each pattern compiled and searched on its own, with
    // patterns that fail to compile skipped. That is the order and the dropping the engine is held
    // to.
    for (const Rule& rule : rules) {
      auto pattern = regex::Regex::compile(rule.pattern);
      if (!pattern) continue;
      for (const regex::Captures& caps : pattern->find_all(text)) {
        const regex::Span whole = caps[0];
        const std::size_t length = whole.end - whole.start;
        expected.push_back(
            {rule.id, whole.start, length, text.substr(whole.start, length),
             rule.fix ? std::optional(expand_fix(*rule.fix, text, caps)) : std::nullopt});
      }
    }
    // This guards against two empty lists agreeing by accident: there must be more than one
    // finding per 100 bytes, for example more than 200 at 20000 bytes.
    EXPECT_GT(expected.size(), size / 100);
    EXPECT_EQ(found(engine.check(text)), expected);
  }
}

// Each case takes the first match of its pattern in its text and expands the fix against that
// match's groups.
TEST(ExpandFix, Templates) {
  struct Case {
    const char* name;
    std::string pattern;
    std::string fix;
    std::string text;
    std::string expected;
  };
  // Placeholders are only {n} for n of one or more digits with no leading zero, from 1 up to the
  // group count. Replacement works on the growing result one group at a time in ascending order.
  // For "{2} x" with fix "{1}", group 1 brings in "{2}", which group 2 then turns into "x". With
  // fix "{2}" and text "x {1}", the "{1}" arrives after group 1 has been handled, so it stays.
  const Case kCases[] = {
      {"groups in order", R"((\w+) (\w+))", "{2} {1}{1}", "ab cd", "cd abab"},
      {"a group that did not take part keeps its placeholder", "(a)|(b)", "[{1}{2}]", "b",
       "[{1}b]"},
      {"a group that matched the empty text is replaced", "(x*)b|(c)", "<{1}|{2}>", "b", "<|{2}>"},
      {"{0} is never replaced", "(a)", "{0}{1}", "a", "{0}a"},
      {"a placeholder past the last group stays", "(a)", "{1}{2}{10}", "a", "a{2}{10}"},
      {"leading zeros and other braces are plain text", "(a)", "{01}{ 1}{1 }{}{{1}}", "a",
       "{01}{ 1}{1 }{}{a}"},
      {"dollars and backslashes are plain text", "(a)", "$1 \\1 ${1}", "a", "$1 \\1 $a"},
      {"group 10 is not group 1 followed by 0", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "{10}{1}0",
       "abcdefghij", "ja0"},
      // Replacement runs group after group over the growing text.
      {"a later group fills a placeholder brought in by an earlier one", R"((\S+) (\S+))", "{1}",
       "{2} x", "x"},
      {"a group's own placeholder in its text is not replaced again", R"((\S+))", "{1}{1}", "{1}",
       "{1}{1}"},
      {"an earlier group's placeholder arriving later stays", R"((\S+) (\S+))", "{2}", "x {1}",
       "{1}"},
      {"an empty fix", "(a)", "", "a", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto re = regex::Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value()) << re.error().message;
    regex::Captures caps;
    // find_at searches from byte 0 and fills caps. The ASSERT stops a case whose pattern does not
    // match, because expanding with empty captures would test nothing.
    ASSERT_TRUE(re->find_at(c.text, 0, caps));
    EXPECT_EQ(expand_fix(c.fix, c.text, caps), c.expected);
  }
}

}  // namespace
}  // namespace mendwise
