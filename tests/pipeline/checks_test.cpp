/*
 * Tests for run_checks and for the grammar layer of a careful Pipeline run. Two hand-made checks
 * feed run_checks: Adds appends fixed findings, and Moves shifts the offset of findings already
 * made. The tests then read back the rule ids to see how findings are ordered and de-duplicated by
 * span. The grammar tests run a Pipeline built from the embedded rules under a CarefulPolicy and
 * compare both the corrected text and the fields of one finding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pipeline/check.h"
#include "pipeline/pipeline.h"

namespace mendwise {
namespace {

// One finding for Adds to make: its start offset, its length and its rule id.
struct Made {
  std::size_t offset;
  std::size_t length;
  std::string rule;
};

// A check that adds fixed findings in the order given.
class Adds final : public Check {
 public:
  explicit Adds(std::vector<Made> made) : made_(std::move(made)) {}
  std::string_view name() const override { return "adds"; }
  // Appends in the order of made_ without sorting, so any ordering seen in the result comes from
  // run_checks itself.
  void run(const Document&, std::vector<Finding>& findings) const override {
    for (const Made& m : made_) {
      Finding f;
      f.rule_id = m.rule;
      f.offset = m.offset;
      f.length = m.length;
      findings.push_back(std::move(f));
    }
  }

 private:
  std::vector<Made> made_;
};

// A check that moves every finding named `rule` to `offset`, as a review may widen a finding.
class Moves final : public Check {
 public:
  Moves(std::string rule, std::size_t offset) : rule_(std::move(rule)), offset_(offset) {}
  std::string_view name() const override { return "moves"; }
  // Adds nothing. It only rewrites the offset of findings already in the vector, including those
  // made by earlier checks.
  void run(const Document&, std::vector<Finding>& findings) const override {
    for (Finding& f : findings) {
      if (f.rule_id == rule_) f.offset = offset_;
    }
  }

 private:
  std::string rule_;
  std::size_t offset_;
};

// Copies the rule ids in result order, so a whole ordering can be checked with one EXPECT_EQ.
std::vector<std::string> rules_of(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.emplace_back(f.rule_id.view());
  return out;
}

// The result is sorted by offset, with the shorter span first: b-shorter (0,2) comes before
// a-first (0,4). For spans that are the same, the finding met first is kept. So a-first, from the
// earlier check, wins (0,4) and drops both a-same-span and b-tie.
TEST(RunChecks, OrderedBySpanEarlierChecksFirstAndOnePerSpan) {
  const Document document("some text of twenty");
  const Adds first({{9, 2, "a-late"}, {0, 4, "a-first"}, {0, 4, "a-same-span"}, {5, 4, "a-mid"}});
  const Adds second({{0, 4, "b-tie"}, {0, 2, "b-shorter"}, {12, 3, "b-last"}});
  const std::array<const Check*, 2> checks = {&first, &second};
  EXPECT_EQ(rules_of(run_checks(document, checks)),
            (std::vector<std::string>{"b-shorter", "a-first", "a-mid", "a-late", "b-last"}));
}

// Moves puts z at offset 3, before y at 6, and the result follows that new offset. The finding
// from later has the same span (3,2) as the moved z, so it is dropped as a duplicate.
TEST(RunChecks, AReviewThatMovesAFindingKeepsTheOrder) {
  const Document document("some text of twenty");
  const Adds adds({{0, 2, "x"}, {6, 2, "y"}, {10, 2, "z"}});
  const Moves moves("z", 3);
  const Adds later({{3, 2, "later"}});
  const std::array<const Check*, 3> checks = {&adds, &moves, &later};
  EXPECT_EQ(rules_of(run_checks(document, checks)), (std::vector<std::string>{"x", "z", "y"}));
}

// An empty list of checks gives an empty result, not an error.
TEST(RunChecks, NoChecksNoFindings) {
  const Document document("text");
  EXPECT_TRUE(run_checks(document, {}).empty());
}

}  // namespace
}  // namespace mendwise

namespace mendwise {
namespace {

// Markdown markup is used so that backticks mark protected text, as in the asyncId case.
TEST(GrammarCheck, CarefulRunFixesWhatTheTaggerIsSureOf) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const CarefulPolicy policy;
  struct Case {
    const char* name;
    std::string text;
    std::string corrected;
  };
  const Case kCases[] = {
      {"agreement past a prepositional phrase", "The results of the study is clear.\n",
       "The results of the study are clear.\n"},
      {"plural subject with a singular object stays", "The members of the board are here.\n",
       "The members of the board are here.\n"},
      {"verb form after a modal", "They can goes home now.\n", "They can go home now.\n"},
      // Code stands in the sentence as a word: "to `asyncId` is" is not "to is".
      {"protected text is a word",
       "Called after the resource corresponding to `asyncId` is "
       "destroyed.\n",
       "Called after the resource corresponding to `asyncId` is destroyed.\n"},
      {"an amount is one quantity", "Two weeks was enough.\n", "Two weeks was enough.\n"},
      // A typographic apostrophe inside a word is part of it, as "'" is.
      {"typographic apostrophe in the word", "It\u2019s own value is small.\n",
       "Its own value is small.\n"},
      {"typographic apostrophe before it", "This won\u2019t touch you're files.\n",
       "This won\u2019t touch your files.\n"},
      {"typographic apostrophe and an auxiliary", "The results don\u2019t matters.\n",
       "The results don\u2019t matter.\n"},
      {"closing quotes stay apart", "The \u2018results\u2019 of the study is clear.\n",
       "The \u2018results\u2019 of the study are clear.\n"},
      // A rule's "the X of the Ys are" after a preposition is no subject: its fix is held.
      {"rule agreement inside a prepositional phrase",
       "Details on the format of the files are given below.\n",
       "Details on the format of the files are given below.\n"},
      {"rule agreement after a subordinating word", "If the list of items are long, stop.\n",
       "If the list of items is long, stop.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pipeline.run(c.text, policy, Markup::Markdown).corrected, c.corrected);
  }
  // The default run has no grammar layer.
  EXPECT_EQ(pipeline.run("They can goes home now.\n").corrected, "They can goes home now.\n");
}

// Searches by rule id instead of taking the first finding, so the test holds whatever other
// findings the run reports.
TEST(GrammarCheck, FindingsCarryTheirRuleAndAnExactFix) {
  const Pipeline pipeline(load_embedded_rules(), {});
  const CarefulPolicy policy;
  const CorrectionResult result =
      pipeline.run("The results of the study is clear.\n", policy, Markup::Text);
  const auto it = std::find_if(result.matches.begin(), result.matches.end(),
                               [](const Finding& f) { return f.rule_id == "grammar-agreement"; });
  ASSERT_NE(it, result.matches.end());
  // The finding covers only the verb, so the fix replaces "is" and leaves the rest of the sentence
  // as it was.
  EXPECT_EQ(it->original, "is");
  EXPECT_EQ(it->suggestion, "are");
  EXPECT_EQ(it->category, RuleCategory::Grammar);
  EXPECT_EQ(it->applied, Applied::Yes);
}

}  // namespace
}  // namespace mendwise
