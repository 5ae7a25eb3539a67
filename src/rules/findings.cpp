// Helpers over findings shared by the spelling stages: the spelling finding itself, and the
// index of the spans of rule findings that carry a fix.
#include <algorithm>
#include <functional>

#include "rules/rules.h"

namespace mendwise {

namespace {

// Findings borrow this as their rule id; a constant over a literal outlives them all.
constexpr std::string_view kSpellingRule = "spelling-misspelled";

std::string misspelling_description(std::string_view word) {
  return "Possible misspelling: '" + std::string(word) + "'";
}

// The finding borrows `word`, so the text holding it must outlive the finding unless own_texts or
// repoint_texts later replaces it.
Finding misspelling(std::string_view word, std::size_t offset, FindingText description,
                    std::optional<std::string> suggestion) {
  Finding m;
  m.rule_id = FindingText::borrow(kSpellingRule);
  m.category = RuleCategory::Spelling;
  m.severity = RuleSeverity::Warning;
  m.description = std::move(description);
  m.offset = offset;
  m.length = word.size();
  m.original = FindingText::borrow(word);
  m.suggestion = std::move(suggestion);
  return m;
}

}  // namespace

Finding spelling_finding(std::string_view word, std::size_t offset,
                         std::optional<std::string> suggestion) {
  return misspelling(word, offset, misspelling_description(word), std::move(suggestion));
}

// The first finding of a word builds its description; later ones copy the cached one, sharing its
// block instead of making a new one.
Finding SpellingFindings::make(std::string_view word, std::size_t offset,
                               std::optional<std::string> suggestion) {
  auto [it, added] = descriptions_.try_emplace(word);
  if (added) it->second = misspelling_description(word);
  return misspelling(word, offset, it->second, std::move(suggestion));
}

// Held texts and the suggestion are already owned, so after this the findings no longer depend on
// the engine's rules or on the checked text.
void own_texts(std::span<Finding> findings) {
  for (Finding& m : findings) {
    if (m.rule_id.borrowed()) m.rule_id = FindingText(m.rule_id.view());
    if (m.description.borrowed()) m.description = FindingText(m.description.view());
    if (m.original.borrowed()) m.original = FindingText(m.original.view());
  }
}

// Only texts borrowed from inside `from` change: each borrows the same offset of `to` when the
// bytes there are equal, and otherwise becomes a held copy.
void repoint_texts(std::span<Finding> findings, std::string_view from, std::string_view to) {
  const auto repoint = [&](FindingText& t) {
    // std::less orders any two pointers, also those into different texts.
    const std::less<const char*> before;
    if (!t.borrowed() || before(t.data(), from.data()) ||
        before(from.data() + from.size(), t.data() + t.size())) {
      return;
    }
    const auto at = static_cast<std::size_t>(t.data() - from.data());
    // A range that runs past the end of `to` yields an empty view, which never equals a borrowed
    // text because a borrowed text is never empty, so that text is copied.
    const std::string_view there = at + t.size() <= to.size() ? to.substr(at, t.size()) : "";
    t = there == t.view() ? FindingText::borrow(there) : FindingText(t.view());
  };
  for (Finding& m : findings) {
    repoint(m.rule_id);
    repoint(m.description);
    repoint(m.original);
  }
}

// max_end_[i] is the largest end among the first i+1 sorted spans: spans (2,8), (5,6) and (9,12)
// give 8, 8, 12.
FixedSpans::FixedSpans(const std::vector<Finding>& findings) {
  for (const Finding& f : findings) {
    if (f.suggestion && f.category != RuleCategory::Spelling) {
      spans_.push_back({f.offset, f.offset + f.length});
    }
  }
  std::sort(spans_.begin(), spans_.end());
  std::size_t running = 0;
  max_end_.reserve(spans_.size());
  for (const auto& [start, end] : spans_) {
    running = std::max(running, end);
    max_end_.push_back(running);
  }
}

bool FixedSpans::overlaps(std::size_t start, std::size_t end) const {
  // Spans whose start lies before `end`; one of them overlaps when its end passes `start`.
  auto it = std::lower_bound(spans_.begin(), spans_.end(), std::pair{end, std::size_t{0}});
  const std::size_t count = static_cast<std::size_t>(it - spans_.begin());
  // With the spans above, (6,9) overlaps because 8 > 6, while (8,9) only touches and does not;
  // with no spans the count is 0.
  return count > 0 && max_end_[count - 1] > start;
}

}  // namespace mendwise
