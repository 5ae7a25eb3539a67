// Code-point sets and the Unicode data behind classes: Perl classes, property classes,
// ASCII (POSIX) classes and simple case folding. All Unicode data comes from ICU and is
// turned into range lists once per process.
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "regex/internal.h"

namespace mendwise::regex::detail {

void CharSet::add(char32_t lo, char32_t hi) {
  if (lo > hi) return;
  // Ranges mostly arrive in order (ICU sets, class items): append or widen the last range
  // without re-sorting, which would make building a large property class quadratic.
  if (ranges_.empty() || lo > ranges_.back().hi + 1) {
    ranges_.push_back({lo, hi});
    return;
  }
  if (lo >= ranges_.back().lo) {
    ranges_.back().hi = std::max(ranges_.back().hi, hi);
    return;
  }
  ranges_.push_back({lo, hi});
  normalize();
}

void CharSet::add(const CharSet& other) {
  ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  normalize();
}

void CharSet::normalize() {
  if (ranges_.size() < 2) return;
  // Appending in order is the common case: only merge the tail then.
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& a, const Range& b) { return a.lo < b.lo; });
  std::size_t w = 0;
  for (std::size_t i = 1; i < ranges_.size(); ++i) {
    Range& last = ranges_[w];
    const Range& r = ranges_[i];
    if (r.lo <= last.hi || r.lo == last.hi + 1) {
      last.hi = std::max(last.hi, r.hi);
    } else {
      ranges_[++w] = r;
    }
  }
  ranges_.resize(w + 1);
}

void CharSet::negate() {
  std::vector<Range> out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    if (r.lo > next) out.push_back({next, r.lo - 1});
    next = r.hi + 1;
  }
  if (ranges_.empty() || ranges_.back().hi < kMaxRune) out.push_back({next, kMaxRune});
  ranges_ = std::move(out);
}

void CharSet::intersect(const CharSet& other) {
  std::vector<Range> out;
  std::size_t i = 0, j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const Range& a = ranges_[i];
    const Range& b = other.ranges_[j];
    char32_t lo = std::max(a.lo, b.lo), hi = std::min(a.hi, b.hi);
    if (lo <= hi) out.push_back({lo, hi});
    if (a.hi < b.hi) {
      ++i;
    } else {
      ++j;
    }
  }
  ranges_ = std::move(out);
}

bool CharSet::contains(char32_t c) const {
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                             [](char32_t v, const Range& r) { return v < r.lo; });
  if (it == ranges_.begin()) return false;
  --it;
  return c <= it->hi;
}

namespace {

// Simple case-folding orbits: groups of code points that fold to the same code point.
struct FoldTable {
  std::vector<std::vector<char32_t>> orbits;
  std::vector<std::pair<char32_t, uint32_t>> index;  // code point -> orbit, sorted
};

const FoldTable& fold_table() {
  static const FoldTable table = [] {
    FoldTable t;
    UErrorCode status = U_ZERO_ERROR;
    // Every code point whose simple folding differs from itself changes when case-folded.
    icu::UnicodeSet cwcf(icu::UnicodeString(u"[:Changes_When_Casefolded:]"), status);
    std::vector<std::pair<char32_t, char32_t>> pairs;  // (folded, original)
    for (int32_t i = 0; i < cwcf.getRangeCount(); ++i) {
      for (UChar32 c = cwcf.getRangeStart(i); c <= cwcf.getRangeEnd(i); ++c) {
        UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (f != c) pairs.push_back({static_cast<char32_t>(f), static_cast<char32_t>(c)});
      }
    }
    std::sort(pairs.begin(), pairs.end());
    for (std::size_t i = 0; i < pairs.size();) {
      std::vector<char32_t> orbit{pairs[i].first};
      std::size_t j = i;
      for (; j < pairs.size() && pairs[j].first == pairs[i].first; ++j) {
        orbit.push_back(pairs[j].second);
      }
      std::sort(orbit.begin(), orbit.end());
      auto id = static_cast<uint32_t>(t.orbits.size());
      for (char32_t c : orbit) t.index.push_back({c, id});
      t.orbits.push_back(std::move(orbit));
      i = j;
    }
    std::sort(t.index.begin(), t.index.end());
    return t;
  }();
  return table;
}

CharSet from_icu(const icu::UnicodeSet& set) {
  CharSet out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    out.add(static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i)));
  }
  return out;
}

CharSet icu_set(const char16_t* pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString(pattern), status);
  return from_icu(set);
}

}  // namespace

std::vector<char32_t> fold_orbit(char32_t c) {
  if (c < 128 && c != 'k' && c != 'K' && c != 's' && c != 'S') {
    if (c >= 'a' && c <= 'z') return {c - 32, c};
    if (c >= 'A' && c <= 'Z') return {c, c + 32};
    return {c};
  }
  const FoldTable& t = fold_table();
  auto it = std::lower_bound(t.index.begin(), t.index.end(), std::make_pair(c, uint32_t{0}));
  if (it == t.index.end() || it->first != c) return {c};
  return t.orbits[it->second];
}

void CharSet::fold_case() {
  if (ranges_.empty()) return;
  const FoldTable& t = fold_table();
  std::vector<Range> extra;
  for (const auto& orbit : t.orbits) {
    bool any = false, all = true;
    for (char32_t c : orbit) {
      bool in = contains(c);
      any = any || in;
      all = all && in;
    }
    if (any && !all) {
      for (char32_t c : orbit) extra.push_back({c, c});
    }
  }
  if (extra.empty()) return;
  ranges_.insert(ranges_.end(), extra.begin(), extra.end());
  normalize();
}

const CharSet& word_set() {
  static const CharSet set = icu_set(u"[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\p{Join_Control}]");
  return set;
}

const CharSet& space_set() {
  static const CharSet set = icu_set(u"[\\p{White_Space}]");
  return set;
}

const CharSet& digit_set() {
  static const CharSet set = icu_set(u"[\\p{Nd}]");
  return set;
}

bool is_word_char_slow(char32_t c) { return word_set().contains(c); }

bool property_set(std::string_view name, CharSet& out) {
  if (name.empty()) return false;
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '_' || ch == '-' || ch == ' ' || ch == '=' || ch == ':' || ch == '.';
    if (!ok) return false;
  }
  std::string pattern = "[\\p{" + std::string(name) + "}]";
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), status);
  if (U_FAILURE(status)) return false;
  out = from_icu(set);
  return true;
}

bool posix_set(std::string_view name, CharSet& out) {
  struct Entry {
    std::string_view name;
    std::string_view ranges;  // pairs of bounds
  };
  static constexpr Entry kTable[] = {
      {"alnum", "09AZaz"},
      {"alpha", "AZaz"},
      {"ascii", std::string_view("\x00\x7f", 2)},
      {"blank", "\t\t  "},
      {"cntrl", std::string_view("\x00\x1f\x7f\x7f", 4)},
      {"digit", "09"},
      {"graph", "!~"},
      {"lower", "az"},
      {"print", " ~"},
      {"punct", "!/:@[`{~"},
      {"space", "\t\r  "},
      {"upper", "AZ"},
      {"word", "09AZ__az"},
      {"xdigit", "09AFaf"},
  };
  for (const Entry& e : kTable) {
    if (e.name != name) continue;
    out = CharSet();
    for (std::size_t i = 0; i + 1 < e.ranges.size(); i += 2) {
      out.add(static_cast<unsigned char>(e.ranges[i]), static_cast<unsigned char>(e.ranges[i + 1]));
    }
    return true;
  }
  return false;
}

bool ProgClass::contains_slow(char32_t c) const {
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const CharSet::Range& r) { return v < r.lo; });
  if (it == ranges.begin()) return false;
  --it;
  return c <= it->hi;
}

char32_t decode_before(std::string_view s, std::size_t pos) {
  std::size_t i = pos - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return b0;
  std::size_t len = pos - i;
  char32_t c = b0 & (0xFF >> (len + 1));
  for (std::size_t k = 1; k < len; ++k)
    c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return c;
}

}  // namespace mendwise::regex::detail
