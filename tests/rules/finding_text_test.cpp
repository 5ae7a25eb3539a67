// The texts of a finding: borrowed or held, copied, detached and moved to another text.
#include "rules/finding_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "rules/rules.h"

namespace mendwise {
namespace {

TEST(FindingText, BorrowsOnlyWhenAskedAndCopiesShareTheirText) {
  std::string source = "teh cat";
  const FindingText borrowed = FindingText::borrow(std::string_view(source).substr(0, 3));
  EXPECT_TRUE(borrowed.borrowed());
  EXPECT_EQ(borrowed.data(), source.data());

  FindingText held(std::string_view(source).substr(4));
  EXPECT_FALSE(held.borrowed());
  const FindingText copy = held;  // shares the block
  EXPECT_EQ(copy.data(), held.data());
  held = FindingText("other");
  source = "XXXXXXX";  // a held text does not depend on where it came from
  EXPECT_EQ(copy, "cat");
  EXPECT_EQ(held, std::string("other"));
  EXPECT_EQ(borrowed, std::string_view("XXX"));  // a borrowed one does

  FindingText moved = std::move(held);
  EXPECT_EQ(moved, "other");
  EXPECT_TRUE(FindingText().empty());
  EXPECT_EQ(FindingText(""), FindingText());
}

TEST(FindingText, OwnAndRepointDetachFindingsFromTheirText) {
  const std::string copy = "a teh b";
  const std::string input = "a teh c";
  std::vector<Finding> findings(3);
  findings[0].original = FindingText::borrow(std::string_view(copy).substr(2, 3));  // "teh"
  findings[1].original = FindingText::borrow(std::string_view(copy).substr(6, 1));  // "b" vs "c"
  findings[2].original = FindingText::borrow("elsewhere");
  repoint_texts(findings, copy, input);
  EXPECT_EQ(findings[0].original.data(), input.data() + 2);  // same bytes: borrowed from input
  EXPECT_EQ(findings[1].original, "b");  // the input differs there: a copy of its own
  EXPECT_FALSE(findings[1].original.borrowed());
  EXPECT_TRUE(findings[2].original.borrowed());  // not from `copy`: left alone

  findings[0].rule_id = FindingText::borrow("r");
  own_texts(findings);
  for (const Finding& m : findings) {
    EXPECT_FALSE(m.original.borrowed());
    EXPECT_FALSE(m.rule_id.borrowed());
  }
  EXPECT_EQ(findings[0].original, "teh");
  EXPECT_EQ(findings[2].original, "elsewhere");
}

TEST(SpellingFindings, ShareOneDescriptionPerWord) {
  const std::string text = "teh and teh and wrod";
  SpellingFindings made;
  const Finding a = made.make(std::string_view(text).substr(0, 3), 0, "the");
  const Finding b = made.make(std::string_view(text).substr(8, 3), 8, "the");
  const Finding c = made.make(std::string_view(text).substr(16, 4), 16, std::nullopt);
  EXPECT_EQ(a.description, "Possible misspelling: 'teh'");
  EXPECT_EQ(a.description.data(), b.description.data());
  EXPECT_EQ(c.description, "Possible misspelling: 'wrod'");
  EXPECT_EQ(a, spelling_finding("teh", 0, "the"));
  EXPECT_EQ(c, spelling_finding("wrod", 16, std::nullopt));
}

}  // namespace
}  // namespace mendwise
