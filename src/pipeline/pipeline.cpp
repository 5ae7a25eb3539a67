// Pipeline::run: rule pass, spelling stage, merge, stable order by span, de-duplication by
// span, then fix application front to back with a running byte difference.
#include "pipeline/pipeline.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "text/text.h"

namespace mendwise {

Pipeline::Pipeline(std::vector<Rule> rules, std::span<const std::string> ignore_words)
    : rule_engine_(std::move(rules)) {
  for (const std::string& word : ignore_words) ignore_words_.insert(text::to_lower(word));
}

namespace {

// Merge, stable order by span, de-duplication by span: the findings ordered by offset and
// length, the rule findings before the spelling findings of the same span and each part in
// its own order, and the first finding of each run of equal spans kept. Each part is put in
// order where it is, then both are merged into one vector of their joint size.
bool by_span(const Finding& a, const Finding& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
}

bool same_span(const Finding& a, const Finding& b) {
  return a.offset == b.offset && a.length == b.length;
}

void order_by_span(std::vector<Finding>& part) {
  if (std::is_sorted(part.begin(), part.end(), by_span)) return;
  std::stable_sort(part.begin(), part.end(), by_span);
}

std::vector<Finding> order_findings(std::vector<Finding> rules,
                                      std::vector<Finding> spelling) {
  order_by_span(rules);
  order_by_span(spelling);
  std::vector<Finding> ordered;
  ordered.reserve(rules.size() + spelling.size());
  std::merge(std::make_move_iterator(rules.begin()), std::make_move_iterator(rules.end()),
             std::make_move_iterator(spelling.begin()), std::make_move_iterator(spelling.end()),
             std::back_inserter(ordered), by_span);
  ordered.erase(std::unique(ordered.begin(), ordered.end(), same_span), ordered.end());
  return ordered;
}

}  // namespace

CorrectionResult Pipeline::run(std::string_view text) const {
  std::vector<Finding> rules = rule_engine_.check(text);
  std::vector<WordSpan> misspelled = spelling_stage(text, rules, spell_checker_, ignore_words_);
  order_by_span(rules);

  // The findings are merged into one vector of their joint size, the largest thing a run
  // holds: the rule findings wait at its end and the merged ones fill it from the front,
  // which never passes the next rule finding to be taken (it is ahead by the spelling
  // findings not yet made). A spelling finding is made only here, so each exists once.
  const std::size_t spelling_count = misspelled.size();
  std::vector<Finding> merged(spelling_count + rules.size());
  std::move(rules.begin(), rules.end(),
            merged.begin() + static_cast<std::ptrdiff_t>(spelling_count));
  std::vector<Finding>().swap(rules);
  SpellingFindings made;
  std::size_t next = 0;               // where the next merged finding goes
  std::size_t rule = spelling_count;  // the next rule finding
  for (const WordSpan& w : misspelled) {
    // A rule finding goes first when its span is not after the word's (rules first on ties).
    const auto goes_first = [&w](const Finding& m) {
      return m.offset != w.offset ? m.offset < w.offset : m.length <= w.length;
    };
    while (rule < merged.size() && goes_first(merged[rule])) {
      merged[next++] = std::move(merged[rule++]);
    }
    const std::string_view word = text.substr(w.offset, w.length);
    merged[next++] = made.make(word, w.offset, spell_checker_.auto_fix(word));
  }
  // What is left are rule findings, already in place.
  merged.erase(std::unique(merged.begin(), merged.end(), same_span), merged.end());
  std::vector<WordSpan>().swap(misspelled);

  CorrectionResult result;
  result.matches = std::move(merged);
  result.corrected = apply_fixes(text, result.matches);
  return result;
}

CorrectionResult Pipeline::run(std::string_view text, const CarefulPolicy& careful,
                               Markup markup) const {
  const std::vector<ByteSpan> spans = protected_spans(text, markup);
  const std::string masked = mask_protected(text, spans);
  std::vector<Finding> matches = rule_engine_.check(masked);
  std::erase_if(matches,
                [&](const Finding& m) { return touches_protected(spans, m.offset, m.length); });
  std::vector<Finding> spelling =
      careful_spelling_stage(text, masked, spans, matches, spell_checker_, ignore_words_, careful);
  CorrectionResult result;
  keep_meaning(matches, masked, spell_checker_, careful);
  agree_articles(matches, masked);
  result.matches = order_findings(std::move(matches), std::move(spelling));
  settle_fixes(result.matches, masked, spell_checker_, careful);
  result.corrected = apply_fixes(text, result.matches);
  repoint_texts(result.matches, masked, text);
  return result;
}

namespace {

constexpr std::array<bool, 128> kAsciiWordChar = [] {
  std::array<bool, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = is_spelling_word_char(c);
  return table;
}();

}  // namespace

std::vector<WordSpan> spelling_stage(std::string_view text,
                                     const std::vector<Finding>& rule_findings,
                                     const SpellChecker& spell_checker,
                                     const std::unordered_set<std::string>& ignore_words) {
  std::vector<WordSpan> findings;
  if (text.empty()) return findings;
  const FixedSpans fixed_spans(rule_findings);

  // Is the character at `at` a word character; `next` is moved past it. ASCII by table.
  auto word_char_at = [&](std::size_t at, std::size_t& next) {
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) {
      next = at + 1;
      return kAsciiWordChar[b];
    }
    next = at;
    return is_spelling_word_char(text::decode(text, next));
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next;
    if (!word_char_at(pos, next)) {
      pos = next;
      continue;
    }
    const std::size_t start = pos;
    pos = next;
    while (pos < text.size() && word_char_at(pos, next)) pos = next;
    const std::string_view word = text.substr(start, pos - start);
    if (word.size() == 1 || spell_checker.check(word)) continue;
    if (!ignore_words.empty() && ignore_words.contains(text::to_lower(word))) continue;
    if (fixed_spans.overlaps(start, pos)) continue;

    findings.push_back({start, word.size()});
  }
  return findings;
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
