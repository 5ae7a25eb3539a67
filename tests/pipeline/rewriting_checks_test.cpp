// The careful run's general checks for rewriting: tortured phrases restored to the terms they
// stand for, and stiff synonyms taken back to the commoner word, each where the text gives the
// evidence for it, and real terms and a document's own words left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "careful/careful.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"
#include "support/careful_run.h"
#include "support/listed_tortured.h"

namespace mendwise {
namespace {

constexpr std::string_view kTortured = "rewriting-tortured-phrase";
constexpr std::string_view kPlainer = "rewriting-plainer-word";

using test_support::careful_pipeline;
using test_support::kLead;
using test_support::kLeadFixed;

// What a check made of one span.
enum class Made { Nothing, Applied, Held };

struct Row {
  const char* text;
  bool lead;          // after kLead, in its paragraph
  const char* fixed;  // the whole text after the run (without the lead)
  std::string_view rule;
  const char* word;  // the span the rule's finding must cover, if any
  Made made;
  const char* suggestion;  // of that finding
};

const Finding* finding_on(const CorrectionResult& result, std::string_view rule,
                          std::string_view word) {
  for (const Finding& f : result.matches) {
    if (f.rule_id == rule && f.original == word) return &f;
  }
  return nullptr;
}

void expect_rows(std::span<const Row> rows, Markup markup = Markup::Text) {
  const CarefulPolicy policy;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    // Findings point into the text they were made from, which must outlive them.
    const std::string input = std::string(row.lead ? kLead : "") + row.text;
    const CorrectionResult result = careful_pipeline().run(input, policy, markup);
    EXPECT_EQ(result.corrected, std::string(row.lead ? kLeadFixed : "") + row.fixed);
    if (row.made == Made::Nothing) {
      for (const Finding& f : result.matches) {
        EXPECT_NE(f.rule_id, row.rule) << "on '" << f.original.view() << "'";
      }
      continue;
    }
    const Finding* f = finding_on(result, row.rule, row.word);
    ASSERT_NE(f, nullptr) << row.word;
    EXPECT_EQ(f->applied, row.made == Made::Applied ? Applied::Yes : Applied::Held);
    ASSERT_TRUE(f->suggestion);
    EXPECT_EQ(*f->suggestion, row.suggestion);
  }
}

TEST(TorturedCheck, RestoresWhereTheTextConfirmsAndHoldsElsewhere) {
  const Row rows[] = {
      // The term written intact in the text: the restoration is applied.
      {"Big data is hard to store. Enormous information is harder.", true,
       "Big data is hard to store. Big data is harder.", kTortured, "Enormous information",
       Made::Applied, "Big data"},
      {"A mean square error of 0.2. The mean square blunders were small.", true,
       "A mean square error of 0.2. The mean square errors were small.", kTortured,
       "mean square blunders", Made::Applied, "mean square errors"},
      {"We fit deep learning models, then profound learning helps.", true,
       "We fit deep learning models, then deep learning helps.", kTortured, "profound learning",
       Made::Applied, "deep learning"},
      // Without it, the restoration is only proposed.
      {"We stored the enormous information on disk.", true,
       "We stored the enormous information on disk.", kTortured, "enormous information", Made::Held,
       "big data"},
      // The listed rule keeps its span.
      {"They studied counterfeit consciousness closely.", true,
       "They studied artificial intelligence closely.", kTortured, nullptr, Made::Nothing, nullptr},
      // Real terms and ordinary English.
      {"We loaded a large data set into memory and trained a random forest.", true,
       "We loaded a large data set into memory and trained a random forest.", kTortured, nullptr,
       Made::Nothing, nullptr},
      {"They live in a big house by the river.", true, "They live in a big house by the river.",
       kTortured, nullptr, Made::Nothing, nullptr},
      {"We met the Enormous Information team.", true, "We met the Enormous Information team.",
       kTortured, nullptr, Made::Nothing, nullptr},
      // A text that shows no rewriting is not searched: its phrases are left as written.
      {"We fit deep learning models, then profound learning helps.", false,
       "We fit deep learning models, then profound learning helps.", kTortured, nullptr,
       Made::Nothing, nullptr},
  };
  expect_rows(rows);
}

TEST(TorturedCheck, LeavesProtectedTextAndObeysSuppressions) {
  const Row rows[] = {
      {"Big data is hard. See `enormous information` in the code.\n", true,
       "Big data is hard. See `enormous information` in the code.\n", kTortured, nullptr,
       Made::Nothing, nullptr},
      {"Big data is hard.\n<!-- mendwise-disable-next-line rewriting-tortured-phrase -->\n"
       "Enormous information is harder.\n",
       true,
       "Big data is hard.\n<!-- mendwise-disable-next-line rewriting-tortured-phrase -->\n"
       "Enormous information is harder.\n",
       kTortured, nullptr, Made::Nothing, nullptr},
  };
  expect_rows(rows, Markup::Markdown);
  EXPECT_TRUE(careful_pipeline().knows_rule(kTortured));
  EXPECT_TRUE(careful_pipeline().knows_rule(kPlainer));
}

// The listed tortured phrases with the listed rules switched off: how many the general check
// proposes on its own, each in a plain sentence of a paragraph that shows rewriting (by stiff
// words of other rules), and how many it restores when an earlier paragraph writes the term.
// The counts are floors.
TEST(TorturedCheck, RestoresListedPhrasesOnItsOwn) {
  constexpr int kProposed = 8;
  constexpr int kRestored = 12;
  constexpr std::string_view kStiff =
      "Moreover, we utilize the tool to facilitate the work and commence the task. ";
  RuleLevels off;
  const std::string toml = test_support::careful_rules_text();
  const std::regex id(R"(id = "(careful-tortured-[a-z-]+)\")");
  for (auto it = std::sregex_iterator(toml.begin(), toml.end(), id); it != std::sregex_iterator();
       ++it) {
    off[(*it)[1]] = std::nullopt;
  }
  ASSERT_GE(off.size(), 40u);
  const CarefulPolicy policy;
  int pairs = 0, proposed = 0, restored = 0;
  std::string list;
  auto made = [&](const CorrectionResult& result, const std::string& phrase, const std::string& fix,
                  Applied applied) {
    return std::any_of(result.matches.begin(), result.matches.end(), [&](const Finding& f) {
      return f.rule_id == kTortured && f.original == phrase && f.suggestion == fix &&
             f.applied == applied;
    });
  };
  for (const auto& [phrase, fix] : test_support::listed_tortured_phrases()) {
    ++pairs;
    const std::string sentence = std::string(kStiff) + "We describe the " + phrase + " here.\n";
    const CorrectionResult alone = careful_pipeline().run(sentence, policy, Markup::Text, off);
    if (made(alone, phrase, fix, Applied::Held)) ++proposed;
    EXPECT_FALSE(made(alone, phrase, fix, Applied::Yes)) << "applied without the term";
    const std::string text = "The " + fix + " matters.\n\n" + sentence;
    const CorrectionResult result = careful_pipeline().run(text, policy, Markup::Text, off);
    if (made(result, phrase, fix, Applied::Yes)) {
      ++restored;
      list += phrase + "; ";
    }
  }
  EXPECT_GE(pairs, 75);
  std::cout << "the general check proposes " << proposed << " and restores " << restored << " of "
            << pairs << " listed tortured phrases: " << list << "\n";
  EXPECT_GE(proposed, kProposed);
  EXPECT_GE(restored, kRestored);
}

TEST(PlainerWordCheck, RevertsStiffSynonymsWhereTheTextShowsRewriting) {
  const Row rows[] = {
      // In a paragraph that shows rewriting, a clear choice is applied, in the word's form.
      {"We must explicate the design.", true, "We must explain the design.", kPlainer, "explicate",
       Made::Applied, "explain"},
      {"They recollected the meeting.", true, "They remembered the meeting.", kPlainer,
       "recollected", Made::Applied, "remembered"},
      {"The new edifices were finished forthwith.", true,
       "The new buildings were finished immediately.", kPlainer, "edifices", Made::Applied,
       "buildings"},
      {"Forthwith the team left.", true, "Immediately the team left.", kPlainer, "Forthwith",
       Made::Applied, "Immediately"},
      // Without signs of rewriting, the same is only proposed.
      {"We must explicate the design.", false, "We must explicate the design.", kPlainer,
       "explicate", Made::Held, "explain"},
      // A word with other senses is only proposed, even in a rewritten paragraph.
      {"We anticipate delays.", true, "We anticipate delays.", kPlainer, "anticipate", Made::Held,
       "expect"},
  };
  expect_rows(rows);
}

TEST(PlainerWordCheck, LeavesTheDocumentsOwnWordsAndOtherClassesAlone) {
  const Row rows[] = {
      // A word the text writes again, in any form, is its own.
      {"We explicate the design. The design was explicated twice.", true,
       "We explicate the design. The design was explicated twice.", kPlainer, nullptr,
       Made::Nothing, nullptr},
      // The list's class is not the word's class here ("slumber" is listed as a verb).
      {"They fell into a deep slumber.", true, "They fell into a deep slumber.", kPlainer, nullptr,
       Made::Nothing, nullptr},
      // A capital inside a sentence names something.
      {"The ship Forthwith sailed.", true, "The ship Forthwith sailed.", kPlainer, nullptr,
       Made::Nothing, nullptr},
      // "someone" is no stiff "person", in a rewritten paragraph or not.
      {"We asked someone to help.", true, "We asked someone to help.", kPlainer, nullptr,
       Made::Nothing, nullptr},
      // Common words are not listed.
      {"We use the building to remember the past.", true,
       "We use the building to remember the past.", kPlainer, nullptr, Made::Nothing, nullptr},
  };
  expect_rows(rows);
  // A word written inside code is a term of the document.
  const Row in_code[] = {
      {"Call `explicate()` to explicate the design.\n", true,
       "Call `explicate()` to explicate the design.\n", kPlainer, nullptr, Made::Nothing, nullptr},
  };
  expect_rows(in_code, Markup::Markdown);
}

}  // namespace
}  // namespace mendwise
