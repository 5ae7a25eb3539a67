#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pipeline/check.h"

namespace mendwise {
namespace {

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
  void run(const Document&, std::vector<Finding>& findings) const override {
    for (Finding& f : findings) {
      if (f.rule_id == rule_) f.offset = offset_;
    }
  }

 private:
  std::string rule_;
  std::size_t offset_;
};

std::vector<std::string> rules_of(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.emplace_back(f.rule_id.view());
  return out;
}

TEST(RunChecks, OrderedBySpanEarlierChecksFirstAndOnePerSpan) {
  const Document document("some text of twenty");
  const Adds first({{9, 2, "a-late"}, {0, 4, "a-first"}, {0, 4, "a-same-span"}, {5, 4, "a-mid"}});
  const Adds second({{0, 4, "b-tie"}, {0, 2, "b-shorter"}, {12, 3, "b-last"}});
  const std::array<const Check*, 2> checks = {&first, &second};
  EXPECT_EQ(rules_of(run_checks(document, checks)),
            (std::vector<std::string>{"b-shorter", "a-first", "a-mid", "a-late", "b-last"}));
}

TEST(RunChecks, AReviewThatMovesAFindingKeepsTheOrder) {
  const Document document("some text of twenty");
  const Adds adds({{0, 2, "x"}, {6, 2, "y"}, {10, 2, "z"}});
  const Moves moves("z", 3);
  const Adds later({{3, 2, "later"}});
  const std::array<const Check*, 3> checks = {&adds, &moves, &later};
  EXPECT_EQ(rules_of(run_checks(document, checks)), (std::vector<std::string>{"x", "z", "y"}));
}

TEST(RunChecks, NoChecksNoFindings) {
  const Document document("text");
  EXPECT_TRUE(run_checks(document, {}).empty());
}

}  // namespace
}  // namespace mendwise
