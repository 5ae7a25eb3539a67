// Rule fixes that keep the meaning: a verb used as a noun, a plural subject and a grammar fix
// that rewrites more than one word hold their fix back, and the plain-English reverts apply
// only where the paragraph or the document shows automatic rewriting. Sentences are run
// through the built-in and careful rules and decided as a careful run decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "careful/careful.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

const SpellChecker& checker() {
  static const SpellChecker spell;
  return spell;
}

const CarefulPolicy& policy() {
  static const CarefulPolicy careful;
  return careful;
}

const RuleEngine& engine() {
  static const RuleEngine rules = [] {
    std::vector<Rule> all = load_embedded_rules();
    for (Rule& rule : load_careful_rules()) all.push_back(std::move(rule));
    return RuleEngine(std::move(all));
  }();
  return rules;
}

// The rule findings of `text`, decided as in a careful run.
std::vector<Finding> decided(std::string_view text) {
  std::vector<Finding> findings = engine().check(text);
  keep_meaning(findings, text, checker(), policy());
  agree_articles(findings, text);
  std::stable_sort(findings.begin(), findings.end(), [](const Finding& a, const Finding& b) {
    return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
  });
  settle_fixes(findings, text, checker(), policy());
  return findings;
}

// The first finding of `rule` whose original holds `word`.
const Finding* finding_of(const std::vector<Finding>& findings, std::string_view rule,
                          std::string_view word) {
  for (const Finding& f : findings) {
    if (f.rule_id.view() == rule && f.original.view().find(word) != std::string_view::npos) {
      return &f;
    }
  }
  return nullptr;
}

// A paragraph that went through a rewriting tool: five plain-English reverts in 16 words.
constexpr std::string_view kRewritten =
    "It is worth noting that we utilize numerous tools in order to facilitate the work.";

struct Case {
  const char* name;
  std::string text;
  const char* rule;
  const char* word;  // in the finding's original
  bool applied;
  const char* note;  // in the finding's description
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const std::vector<Finding> findings = decided(c.text);
  const Finding* f = finding_of(findings, c.rule, c.word);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->applied, c.applied ? Applied::Yes : Applied::Held);
  EXPECT_NE(f->description.view().find(c.note), std::string_view::npos) << f->description.view();
}

TEST(KeepMeaning, FixesThatWouldChangeTheSentenceAreHeld) {
  const std::string rewritten(kRewritten);
  const Case kCases[] = {
      // A verb swapped for a verb where the word is a noun; also in rewritten text.
      {"noun after an article", rewritten + " Names are separated by an underscore character.",
       "artifact-underscore", "underscore", false, "used as a noun"},
      {"noun after a possessive", rewritten + " We rely on the platform's leverage.",
       "artifact-leverage", "leverage", false, "used as a noun"},
      {"verb after a subject", rewritten, "artifact-utilize", "utilize", true,
       "paragraph shows automatic rewriting"},
      // Agreement: the verb follows the head noun of the subject.
      {"plural head noun", "The members of the board are here.", "grammar-sv-agreement-5",
       "members", false, "subject is plural"},
      {"plural head before a singular one", "The provisions of the licence are binding.",
       "grammar-sv-agreement-5", "provisions", false, "subject is plural"},
      {"singular head noun", "The list of the files are long.", "grammar-sv-agreement-5", "list",
       true, "singular with 'are'"},
      // A grammar fix may change the slip, not the words around it.
      {"rewrites the pronoun too", "Neither of which are copyrightable.", "grammar-sv-agreement-9",
       "which", false, "rewrites more than one word"},
      {"changes the verb only", "Neither of them are here.", "grammar-sv-agreement-9", "them", true,
       "Neither of them"},
  };
  for (const Case& c : kCases) check(c);
}

TEST(KeepMeaning, AHeldVerbKeepsItsArticle) {
  // "an underscore character" must not become "a shows character".
  // The findings borrow their texts from the text, which must outlive them.
  const std::string text =
      std::string(kRewritten) + " Names are separated by an underscore character.";
  const std::vector<Finding> findings = decided(text);
  const Finding* f = finding_of(findings, "artifact-underscore", "underscore");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->original.view(), "underscore");
  EXPECT_EQ(f->applied, Applied::Held);
}

TEST(KeepMeaning, RevertsNeedEvidenceOfRewriting) {
  // Clean paragraphs of 120 words, 1,800 words in all, for a document where rewriting is rare.
  std::string clean_paragraph;
  for (int i = 0; i < 12; ++i) clean_paragraph += "The parser reads the file and keeps its lines. ";
  clean_paragraph += "\n\n";
  std::string clean_half;
  for (int i = 0; i < 8; ++i) clean_half += clean_paragraph;
  // Short paragraphs with one telling finding each: weak apiece, strong together.
  const std::string scattered =
      "We utilize a cache for the pages.\n\nThe build takes approximately two minutes.\n\n"
      "This is slow due to the fact that the disk is old.\n\nIt is worth noting that the "
      "tests pass.\n\nWe have numerous users.\n";
  const Case kCases[] = {
      {"rewritten paragraph", std::string(kRewritten), "artifact-numerous", "numerous", true,
       "the paragraph shows automatic rewriting"},
      {"filler in a rewritten paragraph", std::string(kRewritten), "careful-style-worth-noting",
       "worth noting", true, "the paragraph shows automatic rewriting"},
      {"rewritten document", scattered, "artifact-numerous", "numerous", true,
       "the document shows automatic rewriting"},
      {"clean sentence", "We have numerous users.", "artifact-numerous", "numerous", false,
       "no sign of automatic rewriting"},
      {"clean paragraph of a document with a rewritten one",
       clean_half + std::string(kRewritten) + "\n\n" + clean_half +
           "The build takes approximately two minutes.\n",
       "artifact-approximately", "approximately", false, "no sign of automatic rewriting"},
      {"rewritten paragraph of a clean document",
       clean_half + std::string(kRewritten) + "\n\n" + clean_half, "artifact-numerous", "numerous",
       true, "the paragraph shows automatic rewriting"},
      // A tortured phrase restores an established term: no evidence needed.
      {"tortured phrase", "They studied counterfeit consciousness closely.",
       "careful-tortured-counterfeit-consciousness", "counterfeit", true, "artificial"},
      // Measured to change the meaning of technical text: held in rewritten text too.
      {"held by the table", std::string(kRewritten) + " The decoder is heavily optimized.",
       "artifact-optimize", "optimized", false, "'optimize'"},
  };
  for (const Case& c : kCases) check(c);
}

TEST(KeepMeaning, ErrorsAreFixedWithoutEvidence) {
  const std::vector<Finding> findings = decided("He don't know the the answer.");
  for (const char* rule : {"grammar-sv-agreement-2", "careful-grammar-doubled-the"}) {
    SCOPED_TRACE(rule);
    const Finding* f = finding_of(findings, rule, "");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->applied, Applied::Yes);
  }
}

TEST(RewritingEvidence, WeighsEachStretchOnceWithItsMostTellingRule) {
  // "Nevertheless," is found by two rules; it counts once. A paragraph of 100 words or fewer
  // is weighed as 100 words, a document of 500 or fewer as 500.
  const std::string text = "Nevertheless, it works.";
  const std::vector<Finding> findings = engine().check(text);
  ASSERT_GE(std::count_if(findings.begin(), findings.end(),
                          [](const Finding& f) { return f.offset == 0; }),
            2);
  const RewritingEvidence evidence(findings, text, policy());
  const double weight = std::max(policy().evidence_weight("artifact-nevertheless"),
                                 policy().evidence_weight("careful-artifact-nevertheless"));
  EXPECT_DOUBLE_EQ(evidence.paragraph_density(0), 1000 * weight / 100);
  EXPECT_DOUBLE_EQ(evidence.document_density(), 1000 * weight / 500);
}

}  // namespace
}  // namespace mendwise
