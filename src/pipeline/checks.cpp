// The checks of the default and the careful run, and running a list of them.
#include <algorithm>
#include <iterator>

#include "grammar/grammar.h"
#include "pipeline/check.h"
#include "rewriting/plainer.h"
#include "rewriting/tortured.h"
#include "text/text.h"

namespace mendwise {

void RuleCheck::run(const Document& document, std::vector<Finding>& findings) const {
  std::vector<Finding> found = engine_.check(document.checked(), 0, split_);
  if (rest_) {
    std::vector<Finding> rest = rest_->get();
    found.insert(found.end(), std::make_move_iterator(rest.begin()),
                 std::make_move_iterator(rest.end()));
  }
  if (document.protects()) {
    std::erase_if(found,
                  [&](const Finding& m) { return document.touches_protected(m.offset, m.length); });
  }
  if (findings.empty()) {
    findings = std::move(found);
  } else {
    std::move(found.begin(), found.end(), std::back_inserter(findings));
  }
}

void SpellingCheck::run(const Document& document, std::vector<Finding>& findings) const {
  const std::string_view text = document.checked();
  const FixedSpans fixed_spans(findings);
  SpellingFindings made;
  visit_words(text, [&](const WordSpan& w) {
    const std::string_view word = text.substr(w.offset, w.length);
    if (word.size() == 1 || spell_.check(word)) return;
    if (!ignore_words_.empty() && ignore_words_.contains(text::to_lower(word))) return;
    if (fixed_spans.overlaps(w.offset, w.end())) return;
    findings.push_back(made.make(word, w.offset, spell_.auto_fix(word)));
  });
}

void CarefulSpellingCheck::run(const Document& document, std::vector<Finding>& findings) const {
  std::vector<Finding> found =
      careful_spelling_stage(document.text(), document.checked(), document.protected_spans(),
                             findings, spell_, ignore_words_, policy_, facts_);
  std::move(found.begin(), found.end(), std::back_inserter(findings));
}

void WordFormsCheck::run(const Document& document, std::vector<Finding>& findings) const {
  forms_.find(document, findings, spell_);
}

void MeaningCheck::run(const Document& document, std::vector<Finding>& findings) const {
  keep_meaning(findings, document.checked(), spell_, policy_, facts_);
}

void ArticleCheck::run(const Document& document, std::vector<Finding>& findings) const {
  agree_articles(findings, document.checked());
}

namespace {

bool by_span(const Finding& a, const Finding& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
}

/// A finding of one of the general rewriting lists: its fix exact, held with `held_because`
/// added to the description when that is not empty.
void add_rewriting_finding(std::vector<Finding>& findings, std::string_view text,
                           std::string_view id, RuleCategory category, RuleSeverity severity,
                           std::size_t offset, std::size_t length, std::string description,
                           std::string fix, std::string_view held_because) {
  Finding& f = findings.emplace_back();
  f.rule_id = std::string(id);
  f.category = category;
  f.severity = severity;
  f.offset = offset;
  f.length = length;
  f.original = text.substr(offset, length);
  if (!held_because.empty()) {
    description += " (not applied: ";
    description += held_because;
    description += ')';
    f.applied = Applied::Held;
  }
  f.description = FindingText(description);
  f.suggestion = std::move(fix);
  f.exact = true;
}

}  // namespace

void TorturedCheck::run(const Document& document, std::vector<Finding>& findings) const {
  const std::string_view text = document.checked();
  // The search costs more than the rest of the careful run together: it is made where the text
  // shows the rewriting that leaves such phrases.
  const RewritingEvidence evidence(findings, text, policy_);
  const double density =
      facts_ && facts_->document_density ? *facts_->document_density : evidence.document_density();
  if (facts_) facts_->density_used = true;
  const bool rewritten = density >= RewritingEvidence::kDocumentThreshold;
  auto paragraph_rewritten = [&](std::size_t offset) {
    return evidence.paragraph_density(offset) >= RewritingEvidence::kParagraphThreshold;
  };
  if (!rewritten) {
    bool any = false;
    for (const Finding& f : findings) any = any || paragraph_rewritten(f.offset);
    if (!any) return;
  }
  const FixedSpans fixed_spans(findings);
  const std::size_t made_before = findings.size();
  for (TorturedPhrase& phrase : find_tortured_phrases(document)) {
    if (!rewritten && !paragraph_rewritten(phrase.offset)) continue;
    if (fixed_spans.overlaps(phrase.offset, phrase.offset + phrase.length)) continue;
    if (document.touches_protected(phrase.offset, phrase.length)) continue;
    std::string description = "Tortured phrase: '" +
                              std::string(text.substr(phrase.offset, phrase.length)) + "' → '" +
                              phrase.term + "'";
    add_rewriting_finding(findings, text, "rewriting-tortured-phrase", RuleCategory::Artifact,
                          RuleSeverity::Warning, phrase.offset, phrase.length,
                          std::move(description), std::move(phrase.term),
                          phrase.confident ? "" : "the text never writes the term");
  }
  std::sort(findings.begin() + static_cast<std::ptrdiff_t>(made_before), findings.end(), by_span);
}

void PlainerWordCheck::run(const Document& document, std::vector<Finding>& findings) const {
  const FixedSpans fixed_spans(findings);
  const std::string_view text = document.checked();
  for (PlainerFinding& word : find_plainer_words(document, spell_)) {
    if (fixed_spans.overlaps(word.offset, word.offset + word.length)) continue;
    add_rewriting_finding(
        findings, text, "rewriting-plainer-word", RuleCategory::Style, RuleSeverity::Suggestion,
        word.offset, word.length,
        "Stiff synonym: '" + std::string(word.base) + "' → '" + std::string(word.commoner) + "'",
        std::move(word.fix), word.clear ? "" : "the word has other senses");
  }
}

namespace {

/// Whether `word` is a preposition that opens a phrase inside a noun phrase ("details on",
/// "notes about"); subordinating words ("if", "because") are left out, since a subject follows
/// them.
bool opens_inner_phrase(std::string_view word) {
  static constexpr std::string_view kPrepositions[] = {
      "about",  "across",  "against", "along", "among", "around",    "at",     "behind",
      "beyond", "by",      "for",     "from",  "in",    "inside",    "into",   "near",
      "of",     "on",      "onto",    "over",  "per",   "regarding", "within", "through",
      "toward", "towards", "under",   "upon",  "via",   "with",      "without"};
  return std::ranges::any_of(kPrepositions, [&](std::string_view p) {
    return std::ranges::equal(word, p, [](char a, char b) {
      return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
  });
}

/// Holds the fix of a rule's agreement finding ("the X of the Ys are" → "is") whose noun phrase
/// follows a preposition in `tagged`: then it is not the subject ("Details on the format of the
/// files are"), and the verb may well agree with the subject before it.
void hold_inner_agreement(std::span<const grammar::TaggedWord> tagged,
                          std::span<const std::size_t> agreement, std::vector<Finding>& findings) {
  for (const std::size_t index : agreement) {
    Finding& f = findings[index];
    if (f.offset < tagged.front().offset || f.offset > tagged.back().offset) continue;
    const auto at = std::ranges::find_if(
        tagged, [&](const grammar::TaggedWord& w) { return w.offset >= f.offset; });
    if (at == tagged.begin() || at == tagged.end() || at->offset != f.offset) continue;
    if (at->punct_before != '\0') continue;
    if (opens_inner_phrase(std::prev(at)->text)) f.applied = Applied::Held;
  }
}

}  // namespace

namespace {

/// What the tagger reads of a document: its checked text with protected text (code, names,
/// paths) standing in the sentence as a word of its own, most often a noun: "passed to
/// `callbacks` is" must not read as "to is". The tagger sees each protected span as a run of
/// letters, at the same offsets.
class TaggedText {
 public:
  explicit TaggedText(const Document& document) : text_(document.checked()) {
    if (!document.protected_spans().empty()) {
      stand_ins_ = mask_protected(text_, document.protected_spans(), 'x');
      text_ = stand_ins_;
    }
  }
  std::string_view text() const { return text_; }

  /// The words of `sentence`, tagged into `tagged`; false for a sentence of fewer than two.
  bool tag(ByteSpan sentence, std::vector<grammar::WordSpan>& words,
           std::vector<grammar::TaggedWord>& tagged) const {
    words.clear();
    const std::string_view part = text_.substr(sentence.begin, sentence.end - sentence.begin);
    visit_words(part, [&](const WordSpan& w) {
      const std::size_t at = sentence.begin + w.offset;
      // A typographic apostrophe between letters joins one word, as "'" does: "it’s", "won’t".
      if (!words.empty()) {
        grammar::WordSpan& last = words.back();
        const std::size_t end = last.offset + last.length;
        if (end + 3 == at && text_.substr(end, 3) == "\u2019") {
          last.length = at + w.length - last.offset;
          return;
        }
      }
      words.push_back({at, w.length});
    });
    if (words.size() < 2) return false;
    grammar::Tagger::builtin().tag(text_, words, tagged);
    return true;
  }

 private:
  std::string_view text_;
  std::string stand_ins_;
};

}  // namespace

std::vector<grammar::GrammarEdit> GrammarCheck::edits(const Document& document) {
  const TaggedText text(document);
  std::vector<grammar::WordSpan> words;
  std::vector<grammar::TaggedWord> tagged;
  std::vector<grammar::GrammarEdit> edits;
  for (const ByteSpan& sentence : document.sentences()) {
    if (!text.tag(sentence, words, tagged)) continue;
    for (grammar::GrammarEdit& edit : grammar::check_sentence(tagged)) {
      edits.push_back(std::move(edit));
    }
  }
  return edits;
}

void GrammarCheck::run(const Document& document, std::vector<Finding>& findings) const {
  std::vector<grammar::GrammarEdit> edits = ahead_ ? ahead_->get() : GrammarCheck::edits(document);
  const std::string_view text = document.checked();
  // A word inside a rule's fix is left to the rule.
  const FixedSpans fixed_spans(findings);
  // The rules' agreement findings, which the tags may show to be about no subject: the
  // sentences that hold one are tagged again to judge them.
  std::vector<std::size_t> agreement;
  for (std::size_t i = 0; i < findings.size(); ++i) {
    const Finding& f = findings[i];
    if (f.applied != Applied::Held && f.rule_id.view().starts_with("grammar-sv-agreement-")) {
      agreement.push_back(i);
    }
  }
  if (!agreement.empty()) {
    const TaggedText tagged_text(document);
    std::vector<grammar::WordSpan> words;
    std::vector<grammar::TaggedWord> tagged;
    const std::span<const ByteSpan> sentences = document.sentences();
    std::size_t next = 0;  // agreement findings are in text order, as the findings are
    for (const ByteSpan& sentence : sentences) {
      while (next < agreement.size() && findings[agreement[next]].offset < sentence.begin) ++next;
      if (next == agreement.size()) break;
      if (findings[agreement[next]].offset >= sentence.end) continue;
      if (tagged_text.tag(sentence, words, tagged)) {
        hold_inner_agreement(tagged, agreement, findings);
      }
    }
  }
  for (grammar::GrammarEdit& edit : edits) {
    if (document.touches_protected(edit.offset, edit.length)) continue;
    if (fixed_spans.overlaps(edit.offset, edit.offset + edit.length)) continue;
    Finding& f = findings.emplace_back();
    f.rule_id = std::string(edit.rule_id);
    f.category = RuleCategory::Grammar;
    f.severity = edit.confident ? RuleSeverity::Warning : RuleSeverity::Suggestion;
    f.description = std::move(edit.message);
    f.offset = edit.offset;
    f.length = edit.length;
    f.original = text.substr(edit.offset, edit.length);
    f.suggestion = std::move(edit.replacement);
    f.exact = true;
    if (!edit.confident) f.applied = Applied::Held;
  }
}

namespace {

bool same_span(const Finding& a, const Finding& b) {
  return a.offset == b.offset && a.length == b.length;
}

}  // namespace

std::vector<Finding> run_checks(const Document& document, std::span<const Check* const> checks) {
  std::vector<Finding> findings;
  // Each check's findings are put in order where they are and merged with those before them:
  // a stable order of the whole, earlier checks first on equal spans.
  for (const Check* check : checks) {
    const auto made_before = static_cast<std::ptrdiff_t>(findings.size());
    check->run(document, findings);
    const auto middle =
        findings.begin() + std::min(made_before, static_cast<std::ptrdiff_t>(findings.size()));
    if (!std::is_sorted(findings.begin(), middle, by_span)) {
      std::stable_sort(findings.begin(), middle, by_span);  // a check amended the findings
    }
    if (!std::is_sorted(middle, findings.end(), by_span)) {
      std::stable_sort(middle, findings.end(), by_span);
    }
    std::inplace_merge(findings.begin(), middle, findings.end(), by_span);
  }
  findings.erase(std::unique(findings.begin(), findings.end(), same_span), findings.end());
  return findings;
}

}  // namespace mendwise
