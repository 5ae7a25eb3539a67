// Every form of a word that a plain-English rule names: the careful run finds the inflected
// forms the rule's pattern leaves out, and its fix takes the form of the word it replaces, by
// the word's class in the sentence. Nouns and words the tagger does not read as verbs are not
// rewritten. Each sentence follows a lead with three tortured phrases in the same paragraph,
// so that the reverts have the evidence of rewriting they need.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "careful/careful.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"
#include "support/careful_run.h"

namespace mendwise {
namespace {

using test_support::careful_pipeline;
using test_support::kLead;
using test_support::kLeadFixed;

struct Row {
  const char* text;
  const char* fixed;  // the same when nothing may change
  const char* rule;   // the rule that must report the word, if any
  const char* word;
};

// The finding of `rule` on `word`, if any.
const Finding* finding_on(const CorrectionResult& result, std::string_view rule,
                          std::string_view word) {
  for (const Finding& f : result.matches) {
    if (f.rule_id == rule && f.original == word) return &f;
  }
  return nullptr;
}

void expect_rows(std::span<const Row> rows, std::string_view lead, std::string_view lead_fixed) {
  const CarefulPolicy policy;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Findings point into the text they were made from, which must outlive them.
    const std::string input = std::string(lead) + row.text;
    const CorrectionResult result = careful_pipeline().run(input, policy, Markup::Text);
    EXPECT_EQ(result.corrected, std::string(lead_fixed) + row.fixed);
    if (row.rule) {
      EXPECT_NE(finding_on(result, row.rule, row.word), nullptr);
    }
  }
}

TEST(WordForms, EveryFormIsFoundAndTheFixKeepsIt) {
  const Row kRows[] = {
      {"The chart demonstrates the gain.", "The chart shows the gain.",
       "careful-artifact-demonstrate", "demonstrates"},
      {"We demonstrated the gain.", "We showed the gain.", "careful-artifact-demonstrate",
       "demonstrated"},
      {"The gain was demonstrated twice.", "The gain was shown twice.",
       "careful-artifact-demonstrate", "demonstrated"},
      {"Demonstrating the gain took weeks.", "Showing the gain took weeks.",
       "careful-artifact-demonstrate", "Demonstrating"},
      {"The change necessitated a restart.", "The change needed a restart.",
       "careful-artifact-necessitate", "necessitated"},
      {"It necessitates a restart.", "It needs a restart.", "careful-artifact-necessitate",
       "necessitates"},
      {"The team endeavored to finish.", "The team tried to finish.", "artifact-endeavor",
       "endeavored"},
      {"She facilitated the meeting.", "She helped the meeting.", "artifact-facilitate",
       "facilitated"},
      // The careful run's own fix for a built-in rule's word, in every form.
      {"Work commences at dawn.", "Work starts at dawn.", "careful-artifact-commence", "commences"},
      {"The crew is commencing work.", "The crew is starting work.", "careful-artifact-commence",
       "commencing"},
      {"It commenced as a hobby.", "It started as a hobby.", "careful-artifact-commence",
       "commenced"},
  };
  expect_rows(kRows, kLead, kLeadFixed);
}

TEST(WordForms, HeldRulesStayHeldInEveryForm) {
  // With the built-in rules alone, "commence" is named by a rule the table holds (its fix,
  // "begin", is not the word writers meant): every form is reported, none rewritten.
  const Pipeline builtin(load_embedded_rules(), {});
  const CarefulPolicy policy;
  // Signs of rewriting the built-in rules see, so that only the table holds the fix.
  const std::string text =
      "Moreover, we utilize numerous tools. Furthermore, they facilitate the work. "
      "Work commences at dawn, commencing early.";
  const CorrectionResult result = builtin.run(text, policy, Markup::Text);
  EXPECT_EQ(result.corrected,
            "Also, we use many tools. Also, they help the work. "
            "Work commences at dawn, commencing early.");
  const Finding* commences = finding_on(result, "artifact-commence", "commences");
  const Finding* commencing = finding_on(result, "artifact-commence", "commencing");
  ASSERT_NE(commences, nullptr);
  ASSERT_NE(commencing, nullptr);
  EXPECT_EQ(commences->applied, Applied::Held);
  EXPECT_EQ(commences->suggestion, "begins");
  EXPECT_EQ(commencing->applied, Applied::Held);
  EXPECT_EQ(commencing->suggestion, "beginning");
}

TEST(WordForms, NounsAndCleanTextAreLeftAlone) {
  const Row kRows[] = {
      // Plural nouns and modifiers, not verbs.
      {"Our endeavors paid off.", "Our endeavors paid off.", nullptr, nullptr},
      {"Two demonstrations ran.", "Two demonstrations ran.", nullptr, nullptr},
      {"It has demonstrated value for a demonstrated need.",
       "It has shown value for a demonstrated need.", "careful-artifact-demonstrate",
       "demonstrated"},
      // Words that only look like a form of a named word.
      {"The necessity was clear.", "The necessity was clear.", nullptr, nullptr},
  };
  expect_rows(kRows, kLead, kLeadFixed);
  // Without signs of rewriting a form is reported and not rewritten.
  const Row kClean[] = {
      {"The example demonstrates the parser.", "The example demonstrates the parser.",
       "careful-artifact-demonstrate", "demonstrates"},
      {"The tool necessitated a restart.", "The tool necessitated a restart.",
       "careful-artifact-necessitate", "necessitated"},
  };
  expect_rows(kClean, "", "");
}

}  // namespace
}  // namespace mendwise
