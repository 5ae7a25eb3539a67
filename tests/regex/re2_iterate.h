// Every non-overlapping match by RE2, iterated the way Regex::find_all iterates: each search
// starts where the last match ended, and an empty match there is skipped by moving on one
// character. For the differential test and the comparison benchmark.
#pragma once

#include <re2/re2.h>

#include <cstddef>
#include <string>
#include <vector>

#include "regex/random_patterns.h"
#include "regex/regex.h"

namespace mendwise::regex::difftest {

inline std::vector<Captures> re2_all(const RE2& re, const std::string& text) {
  const int groups = re.NumberOfCapturingGroups();
  std::vector<re2::StringPiece> sub(static_cast<std::size_t>(groups) + 1);
  std::vector<Captures> out;
  std::size_t pos = 0, last_end = kNoPos;
  while (pos <= text.size()) {
    if (!re.Match(text, pos, text.size(), RE2::UNANCHORED, sub.data(), groups + 1)) break;
    Captures caps(sub.size());
    for (std::size_t g = 0; g < sub.size(); ++g) {
      if (sub[g].data() != nullptr) {
        const auto start = static_cast<std::size_t>(sub[g].data() - text.data());
        caps[g] = Span{start, start + sub[g].size()};
      }
    }
    if (caps[0].start == caps[0].end && caps[0].end == last_end) {
      if (pos >= text.size()) break;
      pos = next_char(text, pos);
      continue;
    }
    pos = last_end = caps[0].end;
    out.push_back(std::move(caps));
  }
  return out;
}

}  // namespace mendwise::regex::difftest
