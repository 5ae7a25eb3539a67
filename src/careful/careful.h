// The careful run: which findings a person can trust, and which fixes are safe to apply.
//
// The default run applies every proposed fix. The careful run keeps the same rules and word
// list but masks protected text (code, URLs, names, numbers), holds back spelling reports that
// are most likely names, contractions or jargon, applies a spelling suggestion only when it is
// clearly the intended word, keeps the case of what a rule fix replaces, inflects one-word
// fixes to match, and holds back the fixes of rules that measure as wrong more often than
// right (one table, `rule_decisions.tsv`). Findings whose fix is held back are still reported.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "document/document.h"
#include "lexicon/lexicon.h"
#include "markup/markup.h"
#include "rules/rules.h"
#include "spell/spell.h"

namespace mendwise {

/// What a rule's fix does in a careful run.
enum class FixDecision : std::uint8_t { Apply, Hold };

/// The settings of a careful run that do not depend on the text: built once per run.
class CarefulPolicy {
 public:
  /// `extra_words`: words the user declared correct (the personal word file); any case.
  /// `variant`: the spelling the text should follow; Any accepts every variant's spellings.
  explicit CarefulPolicy(std::span<const std::string> extra_words = {},
                         Variant variant = Variant::Any);

  Variant variant() const { return variant_; }

  /// Whether `word` (as written) is a supplementary word, a name written as one, or a word
  /// the user added.
  bool knows(std::string_view word) const;

  /// The decision for a rule's fix.
  FixDecision decision_for(std::string_view rule_id) const;

  /// How telling a finding of the rule is of automatic rewriting, from 0 (as common in text
  /// people wrote) to 1 (only seen in rewritten text); 0.5 for a rule never measured.
  double evidence_weight(std::string_view rule_id) const;

 private:
  std::unordered_set<std::string> extra_words_;  // lower-cased
  std::string supplement_lower_;                 // storage for the two sets below
  std::unordered_set<std::string_view> names_;   // supplementary names, lower-cased
  std::unordered_set<std::string_view> words_;   // supplementary words
  std::unordered_set<std::string_view> held_rules_;
  std::unordered_map<std::string_view, double> evidence_weights_;
  Variant variant_ = Variant::Any;
};

/// What a careful run over one part of a larger text needs from the rest of it, and what the
/// part contributes to the whole: the facts that decide findings beyond their own paragraph.
/// A part is a run of whole paragraphs.
struct DocumentFacts {
  /// In: the rewriting density of the whole text, to judge plain-English reverts by in place of
  /// the part's own.
  std::optional<double> document_density;

  // Out, from the part:
  /// The weights of its signs of rewriting (see `RewritingEvidence`), in text order.
  std::vector<double> evidence_weights;
  /// Its words, as the rewriting density counts them.
  std::size_t evidence_words = 0;
  /// Whether a finding was decided or described by the document density.
  bool density_used = false;
  /// Its unknown words (lower-cased) with how often each is written: one written again
  /// elsewhere in the text, or inside protected text anywhere, is a term of the text.
  std::unordered_map<std::string, int> unknown_words;
  /// The words (lower-cased) inside its protected text.
  std::unordered_set<std::string> protected_words;
  /// The reported unknown words (offset in the part, lower-cased word), in text order: those a
  /// term of the whole text are not reported in it.
  std::vector<std::pair<std::size_t, std::string>> reported_words;
};

/// The spelling findings of a careful run over the masked text, in text order: words of the
/// lexicon, words with digits or inner capitals, contractions and possessives of known stems,
/// names, the user's words, the ignore words, parts of hyphenated or slashed compounds and the
/// document's own terms (an unknown word written more than once, or also inside protected text)
/// are not reported; capitalised words within a sentence, words in emphasis and words without a
/// confident suggestion are reported without a fix; with a variant, the other variants'
/// spellings are reported without a fix. `text` is the checked text, `masked` the same with
/// the protected `spans` masked.
std::vector<Finding> careful_spelling_stage(std::string_view text, std::string_view masked,
                                            std::span<const ByteSpan> spans,
                                            const std::vector<Finding>& rule_findings,
                                            const SpellChecker& spell_checker,
                                            const std::unordered_set<std::string>& ignore_words,
                                            const CarefulPolicy& policy,
                                            DocumentFacts* facts = nullptr);

/// The suggestion for an unknown word when it is clearly the intended word: one edit away
/// and ahead of every other word one edit away by the kind of slip and the letters they
/// share (see spelling.cpp). None otherwise.
std::optional<std::string> confident_fix(std::string_view word, const SpellChecker& spell_checker);

/// Makes the article before a rule's fix agree with the fix: a finding whose fix starts with
/// another sound than what it replaces ("a counterfeit consciousness" -> "artificial
/// intelligence") and that follows "a" or "an" is widened over the article, and its fix starts
/// with the article the fix's first word takes. `text` is the checked text.
void agree_articles(std::vector<Finding>& findings, std::string_view text);

/// Holds back (`applied` = false, with the reason added to the description) the rule fixes
/// that would change the meaning or break the grammar of their sentence, before the articles
/// are made to agree and the fixes settled:
/// - a verb swapped for a verb where the word is used as a noun or a modifier ("an underscore
///   character", "the optimized decoder");
/// - a verb made singular where its subject is plural ("The members of the board are");
/// - a grammar fix that rewrites more than one word of what it matched ("neither of which
///   are" -> "neither of them is");
/// - a plain-English revert (a fix of the artifact or style rules other than a tortured phrase:
///   stiff synonyms, fillers, transitions) where neither its paragraph nor the document shows
///   signs of automatic rewriting (see `RewritingEvidence`).
/// Every revert's description says which evidence decided. `text` is the checked text; with
/// `facts`, its density in and its evidence out.
void keep_meaning(std::vector<Finding>& findings, std::string_view text,
                  const SpellChecker& spell_checker, const CarefulPolicy& policy,
                  DocumentFacts* facts = nullptr);

/// The signs of automatic rewriting in a text: the findings of the artifact and style rules
/// that carry a fix, each weighted by how telling its rule is, per 1,000 words.
class RewritingEvidence {
 public:
  /// Above these densities a paragraph or a document counts as rewritten. Measured on the
  /// evaluation inputs against clean documentation: rewritten documents run at 13 and more per
  /// 1,000 words, clean ones below 2; paragraphs of people's text with two telling findings
  /// reach 20, rewritten paragraphs with several 28 and more.
  static constexpr double kDocumentThreshold = 5.0;
  static constexpr double kParagraphThreshold = 25.0;
  /// A density over fewer words says little: shorter stretches are weighed as this long, so
  /// that a short text needs three telling findings.
  static constexpr std::size_t kDocumentMinWords = 500;
  static constexpr std::size_t kParagraphMinWords = 100;

  RewritingEvidence(const std::vector<Finding>& findings, std::string_view text,
                    const CarefulPolicy& policy);

  double document_density() const { return document_density_; }
  /// The weights of the signs, in text order, and the words counted.
  const std::vector<double>& weights() const { return weights_; }
  std::size_t words() const { return words_; }
  /// The density of `weights` over `words`, added in order as for one text.
  static double density(std::span<const double> weights, std::size_t words);
  /// Whether two document densities decide and describe the reverts alike.
  static bool same_judgement(double a, double b);
  /// The density of the paragraph that holds `offset`.
  double paragraph_density(std::size_t offset) const;

 private:
  struct Paragraph {
    std::size_t begin = 0;
    std::size_t end = 0;
    double density = 0;
  };
  std::vector<Paragraph> paragraphs_;  // in text order
  std::vector<double> weights_;
  std::size_t words_ = 0;
  double document_density_ = 0;
};

/// The inflected forms of the words that plain-English rules name ("'commence' → 'start'"):
/// each word of a text that is an inflection of a word a rule's pattern matches, and that no
/// rule with a fix has found, is found with that rule's id, message and severity, its fix in
/// the word's form by the word's class in the sentence ("commences" -> "starts",
/// "demonstrated" -> "showed" or "shown"). A plural noun is not found; a form that is not
/// clearly a verb is found with its fix held.
class RuleWordForms {
 public:
  /// Takes the artifact and style rules whose fix is one word and whose pattern is one word.
  explicit RuleWordForms(std::span<const Rule> rules);

  /// Adds the findings of the inflected forms in `document` to `findings`, in text order
  /// after those already there.
  void find(const Document& document, std::vector<Finding>& findings,
            const SpellChecker& spell) const;

 private:
  RuleEngine engine_;
};

/// Decides, for the ordered findings of a careful run, which fixes are applied: sets
/// `applied` on every finding, adjusts applied suggestions to the case and inflection of what
/// they replace, and holds back fixes that `keep_meaning` held, that the rule table holds, that
/// cannot be inflected, that overlap a fix applied before them, or that would rewrite the first
/// word of a fixed phrase running on past the finding ("could of course"). An exact fix
/// (`Finding::exact`) is applied as written unless it was held or overlaps. `text` is the checked
/// text.
void settle_fixes(std::vector<Finding>& findings, std::string_view text,
                  const SpellChecker& spell_checker, const CarefulPolicy& policy);

}  // namespace mendwise
