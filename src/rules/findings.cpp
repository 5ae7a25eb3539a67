// Helpers over findings shared by the spelling stages: the spelling finding itself, and the
// index of the spans of rule findings that carry a fix.
#include <algorithm>

#include "rules/rules.h"

namespace mendwise {

RuleMatch spelling_finding(std::string_view word, std::size_t offset,
                           std::optional<std::string> suggestion) {
  RuleMatch m;
  m.rule_id = "spelling-misspelled";
  m.category = RuleCategory::Spelling;
  m.severity = RuleSeverity::Warning;
  m.description = "Possible misspelling: '" + std::string(word) + "'";
  m.offset = offset;
  m.length = word.size();
  m.original = std::string(word);
  m.suggestion = std::move(suggestion);
  return m;
}

FixedSpans::FixedSpans(const std::vector<RuleMatch>& findings) {
  for (const RuleMatch& f : findings) {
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
  return count > 0 && max_end_[count - 1] > start;
}

}  // namespace mendwise
