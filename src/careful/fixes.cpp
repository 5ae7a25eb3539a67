// Which fixes a careful run applies, and in what form.
//
// A rule's fix is written for the word's base form and in lower case; applied as it stands it
// turns "Moreover, we" into "also, we" and "terminated" into "end". Here each applied fix takes
// the case of the first letter it replaces, and a one-word fix for an inflected word (-s, -ed,
// -ing) is inflected the same way, checked against the word list; where that gives no known
// word the fix is held back. Fixes that the rule table holds back, and fixes that overlap one
// applied before them, are reported without being applied. A fix whose first word is said with
// another sound than the word it replaces takes the article before it along ("a counterfeit
// consciousness" -> "an artificial intelligence").
#include "careful/careful.h"
#include "english/english.h"
#include "text/text.h"

namespace mendwise {
namespace {

using english::first_word;
using english::is_letter;
using english::last_word;
using english::takes_an;

// Whether the fix rewrites the last word of a fixed two-word phrase that runs on past the
// finding: "could of course" is "could, of course", not "could have course".
bool splits_fixed_phrase(const Finding& f, std::string_view fix, std::string_view text) {
  // Only a finding that ends on the word itself runs on into the next one.
  const std::string_view original = f.original.view();
  if (original.empty() || !is_letter(original.back())) return false;
  const std::string_view was = last_word(original);
  if (text::to_lower(last_word(fix)) == text::to_lower(was)) return false;
  std::size_t i = f.offset + f.length;
  if (i > text.size()) return false;
  const std::size_t gap = i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i == gap) return false;
  std::size_t end = i;
  while (end < text.size() && is_letter(text[end])) ++end;
  if (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) return false;
  return english::is_fixed_phrase(text::to_lower(was) + ' ' +
                                  text::to_lower(text.substr(i, end - i)));
}

}  // namespace

void agree_articles(std::vector<Finding>& findings, std::string_view text) {
  for (Finding& f : findings) {
    if (!f.suggestion || f.suggestion->empty() || f.category == RuleCategory::Spelling) continue;
    if (f.applied == Applied::Held) continue;  // held already: its article stays as it is
    const std::string_view was = first_word(f.original);
    const std::string_view now = first_word(*f.suggestion);
    if (was.empty() || now.empty() || takes_an(was) == takes_an(now)) continue;
    // Back over the white space before the finding to a lone "a" or "an".
    std::size_t i = f.offset;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) --i;
    if (i == f.offset) continue;
    std::size_t start = i;
    while (start > 0 && is_letter(text[start - 1])) --start;
    const std::string_view article = text.substr(start, i - start);
    if (!english::is_indefinite_article(article)) continue;
    if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) continue;
    std::string fixed(1, article.front());
    if (takes_an(now)) fixed += 'n';
    fixed += text.substr(i, f.offset - i);
    fixed += *f.suggestion;
    f.length += f.offset - start;
    f.offset = start;
    f.original = std::string(text.substr(start, f.length));
    f.suggestion = std::move(fixed);
  }
}

void settle_fixes(std::vector<Finding>& findings, std::string_view text, const SpellChecker& spell,
                  const CarefulPolicy& policy) {
  std::size_t applied_end = 0;  // where the last applied fix ends in the input
  for (Finding& f : findings) {
    const bool held = f.applied == Applied::Held;  // by keep_meaning
    if (!f.suggestion) {
      f.applied = Applied::NoFix;
      continue;
    }
    f.applied = Applied::Held;
    std::optional<std::string> fix = *f.suggestion;
    if (f.exact) {
      if (held) continue;
    } else if (f.category != RuleCategory::Spelling) {
      fix = english::inflected_like(f.original, *fix, spell);
      if (!fix) continue;
      fix = english::with_case_of(f.original, std::move(*fix));
      // A held fix is still shown in the form it would take (the JSON report lists it).
      if (held || policy.decision_for(f.rule_id) == FixDecision::Hold ||
          splits_fixed_phrase(f, *fix, text)) {
        f.suggestion = std::move(fix);
        continue;
      }
    }
    if (f.offset < applied_end) continue;
    f.suggestion = std::move(fix);
    f.applied = Applied::Yes;
    applied_end = f.offset + f.length;
  }
}

}  // namespace mendwise
