// Many patterns searched over the same text, each with its own matches: the places where
// patterns may begin a match are found for several of them in one shared pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "regex/regex.h"

namespace mendwise::regex {

/// Patterns searched together over each text. Patterns with a two-byte start test are taken
/// eight at a time in the order they were added, and the places where each may begin a match
/// are marked in one pass over the text for all eight; each pattern's search then jumps
/// between its own marks. The matches are exactly those of each pattern's find_all. As with
/// Regex, one set must not be searched from two threads at once. Move-only.
class RegexSet {
 public:
  RegexSet();

  /// Adds a pattern whose matches are reported as `report` says; returns its index.
  std::size_t add(Regex pattern, Report report = Report::kGroups);

  std::size_t size() const { return entries_.size(); }

  /// Every non-overlapping match of every pattern (as Regex::find_all), by pattern index.
  std::vector<std::vector<Captures>> find_all(std::string_view text) const;
  /// The same for the patterns [first, last) only, by index from `first`. Two calls over
  /// ranges that `split_at` gives may run on two threads at once: they share no pattern.
  std::vector<std::vector<Captures>> find_all(std::string_view text, std::size_t first,
                                              std::size_t last) const;
  /// The first index at or after `index` where the patterns before and after share no marking
  /// group.
  std::size_t split_at(std::size_t index) const;

  /// True when pattern `index` is in a group of patterns marked in one shared pass.
  bool shares_marks(std::size_t index) const { return entries_[index].group >= 0; }

  /// Texts shorter than this are searched pattern by pattern, without marking (the shared
  /// pass does not pay for its setup there). For tests and tuning.
  void set_mark_min_text(std::size_t bytes) { mark_min_text_ = bytes; }

  /// The marking pass of pattern `index`'s group over `text`: sets `marks` to one byte per
  /// byte of `text`, nonzero where that pattern may begin a match. False when the pattern
  /// shares no marks or the processor cannot mark (find_all then searches without marks).
  bool mark_starts(std::string_view text, std::size_t index,
                   std::vector<std::uint8_t>& marks) const;

 private:
  struct Entry {
    Regex pattern;
    Report report;
    int group = -1;    // its group of eight, or -1: searched on its own
    unsigned bit = 0;  // its bit in the marks of its group
  };
  bool mark_group(std::size_t group, std::string_view text, std::vector<std::uint8_t>& marks) const;

  std::vector<Entry> entries_;
  std::vector<std::vector<std::size_t>> groups_;  // the entries of each group, in order
  std::size_t mark_min_text_;
};

}  // namespace mendwise::regex
