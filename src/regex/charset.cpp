// Code-point sets and the Unicode data behind classes: Perl classes, property classes,
// ASCII (POSIX) classes and simple case folding. All Unicode data comes from ICU: the tables
// of \w, \s, \d and case folding are made from it at build time, named properties (\p{..})
// are asked of it when a pattern uses one.
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <iterator>
#include <span>

#include "regex/internal.h"
#include "text/text.h"

namespace mendwise::regex::detail {

void CharSet::add(char32_t lo, char32_t hi) {
  // An inverted range adds nothing, so an empty interval never reaches the list.
  if (lo > hi) return;
  // Ranges mostly arrive in order (ICU sets, class items): append or widen the last range
  // without re-sorting, which would make building a large property class quadratic.
  if (ranges_.empty() || lo > ranges_.back().hi + 1) {
    // The new range starts past the last one and is not adjacent to it, so it is appended as is:
    // with a last range of [10, 20], adding [22, 25] gives a new range, while [21, 25] does not.
    ranges_.push_back({lo, hi});
    return;
  }
  // The new range starts inside the last range or just after it, so the last range is widened in
  // place: [10, 20] plus [15, 30] becomes [10, 30], and plus [21, 25] becomes [10, 25].
  if (lo >= ranges_.back().lo) {
    ranges_.back().hi = std::max(ranges_.back().hi, hi);
    return;
  }
  // The new range starts before the last range, so it may overlap any earlier range; only the full
  // sort and merge restores order here.
  ranges_.push_back({lo, hi});
  normalize();
}

void CharSet::add(const CharSet& other) {
  ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  normalize();
}

void CharSet::normalize() {
  // With no range or one range, the list is already sorted and disjoint.
  if (ranges_.size() < 2) return;
  // Appending in order is the common case: only merge the tail then.
  std::sort(ranges_.begin(), ranges_.end(),
            [](const Range& a, const Range& b) { return a.lo < b.lo; });
  // `w` is the last merged range kept; ranges that overlap or touch it widen it, so [1, 3] and [4,
  // 6] become [1, 6].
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
  // Emits the gaps between the sorted, disjoint ranges: {[0, 9], [20, 30]} becomes [10, 19] and
  // [31, kMaxRune].
  std::vector<Range> out;
  char32_t next = 0;
  for (const Range& r : ranges_) {
    if (r.lo > next) out.push_back({next, r.lo - 1});
    next = r.hi + 1;
  }
  // An empty set negates to every code point, and a set that ends below kMaxRune gets its last gap
  // up to kMaxRune.
  if (ranges_.empty() || ranges_.back().hi < kMaxRune) out.push_back({next, kMaxRune});
  ranges_ = std::move(out);
}

void CharSet::intersect(const CharSet& other) {
  // Walks both sorted lists together and keeps each overlap: [1, 5], [8, 10] intersected with [4,
  // 9] gives [4, 5] and [8, 9].
  std::vector<Range> out;
  std::size_t i = 0, j = 0;
  while (i < ranges_.size() && j < other.ranges_.size()) {
    const Range& a = ranges_[i];
    const Range& b = other.ranges_[j];
    char32_t lo = std::max(a.lo, b.lo), hi = std::min(a.hi, b.hi);
    if (lo <= hi) out.push_back({lo, hi});
    // The range that ends first cannot overlap any later range of the other list, so only it is
    // advanced.
    if (a.hi < b.hi) {
      ++i;
    } else {
      ++j;
    }
  }
  ranges_ = std::move(out);
}

bool CharSet::contains(char32_t c) const {
  // Finds the first range starting after `c`; only the range just before it can hold `c`.
  auto it = std::upper_bound(ranges_.begin(), ranges_.end(), c,
                             [](char32_t v, const Range& r) { return v < r.lo; });
  if (it == ranges_.begin()) return false;
  --it;
  return c <= it->hi;
}

namespace {

// Made at build time from ICU by tools/gen_unicode_tables.cpp.
struct CodeRange {
  char32_t lo, hi;
};
struct FoldEntry {
  char32_t c;
  unsigned short orbit;
};
#include "unicode_tables.inc"

CharSet from_ranges(std::span<const CodeRange> ranges) {
  CharSet out;
  for (const CodeRange& r : ranges) out.add(r.lo, r.hi);
  return out;
}

CharSet from_icu(const icu::UnicodeSet& set) {
  CharSet out;
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    // ICU reports inclusive bounds in ascending order, so each add takes the cheap append path.
    out.add(static_cast<char32_t>(set.getRangeStart(i)), static_cast<char32_t>(set.getRangeEnd(i)));
  }
  return out;
}

std::span<const char32_t> orbit_members(unsigned short orbit) {
  // Orbit `orbit` spans kFoldOrbitChars from kFoldOrbitStart[orbit] up to kFoldOrbitStart[orbit +
  // 1], so the start table has one more entry than there are orbits.
  return std::span<const char32_t>(kFoldOrbitChars + kFoldOrbitStart[orbit],
                                   kFoldOrbitChars + kFoldOrbitStart[orbit + 1]);
}

}  // namespace

std::vector<char32_t> fold_orbit(char32_t c) {
  // ASCII apart from k, K, s and S is folded by arithmetic; those four letters are looked up in
  // the table like any other character.
  if (c < 128 && c != 'k' && c != 'K' && c != 's' && c != 'S') {
    // The orbit comes back upper case first: 'b' gives {'B', 'b'}.
    if (c >= 'a' && c <= 'z') return {c - 32, c};
    if (c >= 'A' && c <= 'Z') return {c, c + 32};
    return {c};
  }
  // kFoldIndex is searched by binary search on `c`; a character absent from it is its own orbit.
  const auto* it = std::lower_bound(std::begin(kFoldIndex), std::end(kFoldIndex), c,
                                    [](const FoldEntry& e, char32_t v) { return e.c < v; });
  if (it == std::end(kFoldIndex) || it->c != c) return {c};
  const auto members = orbit_members(it->orbit);
  return std::vector<char32_t>(members.begin(), members.end());
}

void CharSet::fold_case() {
  if (ranges_.empty()) return;
  // Every orbit with a member in the set joins it whole (an orbit already inside adds
  // nothing new).
  std::vector<Range> extra;
  for (const Range& r : ranges_) {
    const auto* it = std::lower_bound(std::begin(kFoldIndex), std::end(kFoldIndex), r.lo,
                                      [](const FoldEntry& e, char32_t v) { return e.c < v; });
    // Visits every index entry whose character lies in the range, and queues each member of its
    // orbit that the set does not yet hold as a one-point range.
    for (; it != std::end(kFoldIndex) && it->c <= r.hi; ++it) {
      for (char32_t m : orbit_members(it->orbit)) {
        if ((m < r.lo || m > r.hi) && !contains(m)) extra.push_back({m, m});
      }
    }
  }
  if (extra.empty()) return;
  // The queued points may repeat or touch; normalize merges them into the sorted list.
  ranges_.insert(ranges_.end(), extra.begin(), extra.end());
  normalize();
}

const CharSet& word_set() {
  // Built once, on the first call, from the generated ranges.
  static const CharSet set = from_ranges(kWordRanges);
  return set;
}

const CharSet& space_set() {
  static const CharSet set = from_ranges(kSpaceRanges);
  return set;
}

const CharSet& digit_set() {
  static const CharSet set = from_ranges(kDigitRanges);
  return set;
}

bool is_word_char_slow(char32_t c) { return word_set().contains(c); }

bool property_set(std::string_view name, CharSet& out) {
  if (name.empty()) return false;
  // Only letters, digits and a few separators pass, so the name cannot end the \p{..} item or add
  // set syntax of its own.
  for (char ch : name) {
    bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
              ch == '_' || ch == '-' || ch == ' ' || ch == '=' || ch == ':' || ch == '.';
    if (!ok) return false;
  }
  std::string pattern = "[\\p{" + std::string(name) + "}]";
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set(icu::UnicodeString::fromUTF8(pattern), status);
  // An unknown or malformed property leaves `out` unchanged and reports false.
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
    // Bytes are read two at a time as inclusive bounds, through unsigned char so that no bound
    // turns negative.
    for (std::size_t i = 0; i + 1 < e.ranges.size(); i += 2) {
      out.add(static_cast<unsigned char>(e.ranges[i]), static_cast<unsigned char>(e.ranges[i + 1]));
    }
    return true;
  }
  return false;
}

bool ProgClass::contains_slow(char32_t c) const {
  // Uses the same search as CharSet::contains, so `ranges` must be sorted and disjoint.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                             [](char32_t v, const CharSet::Range& r) { return v < r.lo; });
  if (it == ranges.begin()) return false;
  --it;
  return c <= it->hi;
}

char32_t decode_before(std::string_view s, std::size_t pos) {
  // `pos` must be above zero; the loop steps back over continuation bytes to the lead byte,
  // stopping at the start of `s`.
  std::size_t i = pos - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return b0;
  return text::decode(s, i);
}

}  // namespace mendwise::regex::detail
