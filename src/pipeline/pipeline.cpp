// Pipeline::run: the checks of the run over the document, their findings in order and
// de-duplicated by span, a careful run's decisions, then fix application front to back with a
// running byte difference.
#include "pipeline/pipeline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "pipeline/check.h"
#include "text/text.h"

namespace mendwise {

Pipeline::Pipeline(std::vector<Rule> rules, std::span<const std::string> ignore_words)
    : rule_engine_(std::move(rules)) {
  for (const std::string& word : ignore_words) ignore_words_.insert(text::to_lower(word));
}

CorrectionResult Pipeline::run(std::string_view text) const {
  const Document document(text);
  const RuleCheck rules(rule_engine_);
  const SpellingCheck spelling(spell_checker_, ignore_words_);
  const std::array<const Check*, 2> checks = {&rules, &spelling};
  CorrectionResult result;
  result.matches = run_checks(document, checks);
  result.corrected = apply_fixes(text, result.matches);
  return result;
}

CorrectionResult Pipeline::run(std::string_view text, const CarefulPolicy& careful, Markup markup,
                               DocumentFacts* facts) const {
  const Document document(text, markup);
  // The rule findings are reviewed before the spelling check, which leaves words inside a
  // rule's fix to the rule.
  const RuleCheck rules(rule_engine_);
  const MeaningCheck meaning(spell_checker_, careful, facts);
  const ArticleCheck articles;
  const GrammarCheck grammar;
  const CarefulSpellingCheck spelling(spell_checker_, ignore_words_, careful, facts);
  const std::array<const Check*, 5> checks = {&rules, &meaning, &articles, &grammar, &spelling};
  CorrectionResult result;
  result.matches = run_checks(document, checks);
  settle_fixes(result.matches, document.checked(), spell_checker_, careful);
  result.corrected = apply_fixes(text, result.matches);
  repoint_texts(result.matches, document.checked(), text);
  return result;
}

std::string apply_fixes(std::string_view text, std::span<const Finding> findings) {
  const auto by_offset = [](const Finding& a, const Finding& b) { return a.offset < b.offset; };
  std::vector<const Finding*> selected;
  // The findings of a run come in order already; only others need an ordered copy.
  const bool in_order = std::is_sorted(findings.begin(), findings.end(), by_offset);
  if (!in_order) {
    for (const Finding& f : findings) {
      if (f.suggestion && f.applied != Applied::Held) selected.push_back(&f);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [&](const Finding* a, const Finding* b) { return by_offset(*a, *b); });
  }

  // The current corrected text is `out` followed by text[consumed..]. Fixes arrive in offset
  // order, so most land in the untouched tail and cost only the bytes they copy; a fix that
  // reaches back into `out` (overlapping findings) rewrites just the end of `out`.
  std::string out;
  out.reserve(text.size());
  std::size_t consumed = 0;
  std::int64_t difference = 0;
  auto is_boundary = [&](std::size_t p) {
    if (p < out.size()) return text::is_char_boundary(out, p);
    return text::is_char_boundary(text, consumed + (p - out.size()));
  };

  const std::size_t count = in_order ? findings.size() : selected.size();
  for (std::size_t i = 0; i < count; ++i) {
    const Finding* f = in_order ? &findings[i] : selected[i];
    if (!f->suggestion || f->applied == Applied::Held) continue;
    const std::int64_t shifted = static_cast<std::int64_t>(f->offset) + difference;
    if (shifted < 0) continue;
    const std::size_t start = static_cast<std::size_t>(shifted);
    const std::size_t current_size = out.size() + (text.size() - consumed);
    if (start > current_size || f->length > current_size - start) continue;
    const std::size_t end = start + f->length;
    if (!is_boundary(start) || !is_boundary(end)) continue;

    const std::string& suggestion = *f->suggestion;
    if (start >= out.size()) {
      const std::size_t tail_start = consumed + (start - out.size());
      out.append(text.substr(consumed, tail_start - consumed));
      out += suggestion;
      consumed = tail_start + f->length;
    } else {
      std::string after;
      if (end < out.size()) {
        after = out.substr(end);
      } else {
        consumed += end - out.size();
      }
      out.resize(start);
      out += suggestion;
      out += after;
    }
    difference +=
        static_cast<std::int64_t>(suggestion.size()) - static_cast<std::int64_t>(f->length);
  }
  out.append(text.substr(consumed));
  return out;
}

}  // namespace mendwise
