// Sets of patterns: groups of eight patterns with start tests share one marking pass.
#include "regex/regex_set.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mendwise::regex {
namespace {

/// The default minimum text for marking: marking pays for its setup (the group's nibble tables,
/// byte-wise ends) only on longer texts; shorter ones, such as the records of the JSON Lines mode,
/// search each pattern alone. Over the paragraphs of a 20 MB corpus checked one by one this takes a
/// fifth off the time.
constexpr std::size_t kMarkMinText = 4096;

}  // namespace

RegexSet::RegexSet() : mark_min_text_(kMarkMinText) {}

bool RegexSet::mark_group(std::size_t group, std::string_view text,
                          std::vector<std::uint8_t>& marks) const {
  std::vector<const Regex*> patterns;
  for (std::size_t j : groups_[group]) patterns.push_back(&entries_[j].pattern);
  return Regex::mark_starts(patterns, text, marks);
}

bool RegexSet::mark_starts(std::string_view text, std::size_t index,
                           std::vector<std::uint8_t>& marks) const {
  const Entry& entry = entries_[index];
  if (entry.group < 0 || !mark_group(static_cast<std::size_t>(entry.group), text, marks)) {
    return false;
  }
  for (std::uint8_t& m : marks) m &= static_cast<std::uint8_t>(1u << entry.bit);
  return true;
}

std::size_t RegexSet::add(Regex pattern, Report report) {
  const std::size_t index = entries_.size();
  entries_.push_back(Entry{std::move(pattern), report});
  Entry& entry = entries_.back();
  if (entry.pattern.has_start_test()) {
    if (groups_.empty() || groups_.back().size() == 8) groups_.emplace_back();
    entry.group = static_cast<int>(groups_.size() - 1);
    entry.bit = static_cast<unsigned>(groups_.back().size());
    groups_.back().push_back(index);
  }
  return index;
}

std::vector<std::vector<Captures>> RegexSet::find_all(std::string_view text) const {
  return find_all(text, 0, entries_.size());
}

std::vector<std::vector<Captures>> RegexSet::find_all(std::string_view text, std::size_t first,
                                                      std::size_t last) const {
  last = std::min(last, entries_.size());
  first = std::min(first, last);
  std::vector<std::vector<Captures>> out(last - first);
  // The marks of one group at a time: a group's patterns all come before the next group's.
  std::vector<std::uint8_t> marks;
  int marked = -1;
  bool have_marks = false;
  for (std::size_t i = first; i < last; ++i) {
    const Entry& entry = entries_[i];
    if (entry.group >= 0 && entry.group != marked) {
      marked = entry.group;
      have_marks = text.size() >= mark_min_text_ &&
                   mark_group(static_cast<std::size_t>(entry.group), text, marks);
    }
    out[i - first] = entry.group >= 0 && have_marks
                         ? entry.pattern.find_all(text, marks, entry.bit, entry.report)
                         : entry.pattern.find_all(text, entry.report);
  }
  return out;
}

std::size_t RegexSet::split_at(std::size_t index) const {
  index = std::min(index, entries_.size());
  // The group of the last grouped pattern before `index` must end before it.
  for (std::size_t i = index; i-- > 0;) {
    if (entries_[i].group >= 0) {
      return std::max(index, groups_[static_cast<std::size_t>(entries_[i].group)].back() + 1);
    }
  }
  return index;
}

}  // namespace mendwise::regex
