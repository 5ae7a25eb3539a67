// The dictionary and the suggestion search done the plain way, step by step as the checker is
// meant to behave: a full distance table for every candidate of the five length buckets. The
// checker's fast search is compared with it (tests) and measured against it (benchmarks).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "text/text.h"

namespace mendwise::reference {

inline std::vector<char32_t> chars_of(std::string_view s) {
  std::vector<char32_t> out;
  for (std::size_t pos = 0; pos < s.size();) out.push_back(text::decode(s, pos));
  return out;
}

/// Optimal string alignment distance over characters, with the whole table.
inline std::uint32_t osa_distance(const std::vector<char32_t>& a, const std::vector<char32_t>& b,
                                  std::vector<std::uint32_t>& table) {
  const std::size_t n = a.size(), m = b.size();
  if (n == 0) return static_cast<std::uint32_t>(m);
  if (m == 0) return static_cast<std::uint32_t>(n);
  const std::size_t w = m + 1;
  table.assign((n + 1) * w, 0);
  auto D = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return table[i * w + j]; };
  for (std::size_t i = 0; i <= n; ++i) D(i, 0) = static_cast<std::uint32_t>(i);
  for (std::size_t j = 0; j <= m; ++j) D(0, j) = static_cast<std::uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::uint32_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      D(i, j) = std::min({D(i - 1, j) + 1, D(i, j - 1) + 1, D(i - 1, j - 1) + cost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        D(i, j) = std::min(D(i, j), D(i - 2, j - 2) + cost);
      }
    }
  }
  return D(n, m);
}

/// The letter a-z (0-25) of the first character of the character's lower-case form, or -1.
inline int letter_of(char32_t c) {
  std::string one;
  text::append_utf8(one, c);
  const std::string low = text::to_lower(one);
  std::size_t pos = 0;
  const char32_t first = text::decode(low, pos);
  return first >= 'a' && first <= 'z' ? int(first - 'a') : -1;
}

/// How many characters one word has that the other lacks, counted with repeats, the larger of
/// the two directions. One edit takes away at most one character and brings in at most one, so
/// this is a lower bound on the distance.
struct CharacterCounts {
  explicit CharacterCounts(const std::vector<char32_t>& chars) : total(int(chars.size())) {
    for (char32_t c : chars) {
      if (c >= 'a' && c <= 'z') {
        ++letters[c - 'a'];
      } else {
        others.push_back(c);
      }
    }
    std::sort(others.begin(), others.end());
  }

  int apart(const CharacterCounts& o) const {
    // Each side lacks what it has beyond the characters both have.
    int common = 0;
    for (int l = 0; l < 32; ++l) common += std::min(letters[l], o.letters[l]);
    if (!others.empty() && !o.others.empty()) {
      std::vector<char32_t> both;
      std::set_intersection(others.begin(), others.end(), o.others.begin(), o.others.end(),
                            std::back_inserter(both));
      common += static_cast<int>(both.size());
    }
    return std::max(total, o.total) - common;
  }

  int total;
  std::uint8_t letters[32] = {};  // a-z, then padding
  std::vector<char32_t> others;
};

/// Skipping candidates: none (the procedure exactly as written), or those whose character
/// counts alone put them beyond distance 2 (the same answers, many times faster).
enum class Shortcut { kNone, kCharacterCounts };

class Checker {
 public:
  explicit Checker(std::string_view list, Shortcut shortcut = Shortcut::kNone)
      : shortcut_(shortcut) {
    words_.reserve(70000);
    std::size_t pos = 0;
    while (pos <= list.size()) {
      std::size_t end = list.find('\n', pos);
      if (end == std::string_view::npos) end = list.size();
      std::string_view line = list.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!text::is_valid_utf8(line)) continue;
      line = text::trim(line);
      if (line.empty()) continue;
      words_.insert(std::string(line));
      if (by_length_.size() <= line.size()) by_length_.resize(line.size() + 1);
      by_length_[line.size()].push_back(std::string(line));
    }
    // Decoded once here rather than for every comparison; the tests compare many words.
    chars_by_length_.resize(by_length_.size());
    counts_by_length_.resize(by_length_.size());
    for (std::size_t len = 0; len < by_length_.size(); ++len) {
      for (const std::string& w : by_length_[len]) {
        chars_by_length_[len].push_back(chars_of(w));
        counts_by_length_[len].emplace_back(chars_by_length_[len].back());
      }
    }
  }

  const std::vector<std::vector<std::string>>& words_by_length() const { return by_length_; }

  bool check(std::string_view word) const { return words_.contains(text::to_lower(word)); }

  std::optional<std::string> auto_fix(std::string_view word) const {
    const std::string low = text::to_lower(word);
    const std::size_t n = low.size();
    if (words_.contains(low)) return std::nullopt;

    std::vector<std::size_t> lengths = {n, n >= 1 ? n - 1 : 0, n + 1, n >= 2 ? n - 2 : 0, n + 2};
    const std::vector<char32_t> a = chars_of(low);
    const CharacterCounts a_counts(a);
    int low_letters[26] = {};
    for (char32_t c : a) {
      if (const int l = letter_of(c); l >= 0) ++low_letters[l];
    }

    bool found = false;
    std::uint32_t best_d = 0;
    int best_shared = 0, best_prefix = 0;
    std::size_t best_len = 0;
    std::string best;
    std::vector<std::uint32_t> table;
    for (std::size_t length : lengths) {
      if (length >= by_length_.size()) continue;
      for (std::size_t k = 0; k < by_length_[length].size(); ++k) {
        const std::string& candidate = by_length_[length][k];
        const std::vector<char32_t>& b = chars_by_length_[length][k];
        if (shortcut_ == Shortcut::kCharacterCounts &&
            a_counts.apart(counts_by_length_[length][k]) > 2) {
          continue;
        }
        const std::uint32_t d = osa_distance(a, b, table);
        if (d > 2) continue;
        int letters[26] = {};
        for (char32_t c : b) {
          if (const int l = letter_of(c); l >= 0) ++letters[l];
        }
        int shared = 0;
        for (int l = 0; l < 26; ++l) shared += std::min(letters[l], low_letters[l]);
        int prefix = 0;
        while (std::size_t(prefix) < a.size() && std::size_t(prefix) < b.size() &&
               a[prefix] == b[prefix]) {
          ++prefix;
        }
        bool better;
        if (!found || d != best_d) {
          better = !found || d < best_d;
        } else if (shared != best_shared) {
          better = shared > best_shared;
        } else if (candidate.size() != best_len) {
          better = candidate.size() < best_len;
        } else {
          better = prefix > best_prefix;
        }
        if (better) {
          found = true;
          best_d = d;
          best_shared = shared;
          best_len = candidate.size();
          best_prefix = prefix;
          best = candidate;
        }
      }
    }
    if (!found) return std::nullopt;
    std::size_t pos = 0;
    if (!word.empty() && text::is_uppercase(text::decode(word, pos)) && best[0] >= 'a' &&
        best[0] <= 'z') {
      best[0] = static_cast<char>(best[0] - 'a' + 'A');
    }
    return best;
  }

 private:
  std::unordered_set<std::string> words_;
  std::vector<std::vector<std::string>> by_length_;
  std::vector<std::vector<std::vector<char32_t>>> chars_by_length_;
  std::vector<std::vector<CharacterCounts>> counts_by_length_;
  Shortcut shortcut_;
};

}  // namespace mendwise::reference
