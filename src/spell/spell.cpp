// SpellChecker: the dictionary of a word list (a hash set for `check`, an index of deletion
// variants for `auto_fix`) and the suggestion search.
//
// `auto_fix` picks, among the words of the byte-length buckets n, n-1, n+1, n-2, n+2 around
// the lower-cased word, the one with the smallest optimal string alignment distance (at most
// 2), then the most shared letters, then the shortest, then the longest common prefix, then
// the earliest in the list. Comparing the word with each of the ~30,000 words of those
// buckets would cost milliseconds per word; instead the candidates come from an index:
//   - Each edit of an alignment (insertion, deletion, substitution, swap of neighbours) is
//     undone by deleting at most one character from each side, and the edits of an optimal
//     alignment touch distinct characters. So a word within distance 2 of the query has a
//     string in common with it once at most 2 characters are deleted from each: a "variant".
//   - The index maps the hash of every variant of every list word to the numbers of the words
//     that have it, in two tables: variants with 0 or 1 deletions, and with exactly 2. A
//     table is a bucket per hash prefix; words of other variants that share the bucket are
//     candidates too and are weeded out by the checks below.
//   - The query's own variants with 0 or 1 deletions, looked up in the first table, give
//     every word within distance 1. Only when none is at distance 1 are the remaining pairs
//     looked up (2 deletions from the query in both tables, 0 or 1 in the second table).
//     That is a few dozen look-ups yielding tens of candidates, instead of a scan.
//   - A candidate is skipped when its byte length is outside the five buckets, or when its
//     64-bit letter signature rules it out: for each letter a-z one bit "present" and one bit
//     "twice or more" (every other character shares such a pair with a sixth of the others).
//     One edit takes at most one character away and brings at most one in, so the number of
//     signature bits one side has and the other lacks is a lower bound on their distance.
//   - The exact distance is computed bit-parallel (Hyyrö's algorithm for the optimal string
//     alignment distance), one machine word per candidate character.
//   - A word with three or more characters that no list word has (digits, apostrophes, other
//     scripts) has nothing within distance 2 and is answered before any search.
// Every candidate within reach is still compared on all keys including its place in the
// list, so the answer is the one a plain scan of the buckets gives. Answers are cached by the
// lower-cased word. The words are numbered by byte length, then list order, so the number
// orders two words of one byte length as the list does; the keys never compare the order of
// words of different byte lengths (the shorter wins before that). The index is made at build
// time for the built-in list (see SpellChecker::index_image), at construction for any other.
#include "spell/spell.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <unordered_map>
#include <utility>

#include "text/text.h"

namespace mendwise {
namespace {

constexpr std::size_t kReservedWords = 70000;
constexpr int kMaxDistance = 2;

std::uint64_t load_bytes(const unsigned char* p, std::size_t n) {
  std::uint64_t w = 0;
  std::memcpy(&w, p, n);
  return w;
}

// MurmurHash3's finaliser: every input bit reaches every output bit.
std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ULL;
  return h ^ (h >> 33);
}

// Hash of a word's bytes. Short words (the usual case) are read with two overlapping loads of
// fixed size instead of byte by byte; with the length mixed in, no two words of up to 8 bytes
// give the same input to the finaliser.
std::uint64_t hash_word(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::uint64_t h = n * 0x9E3779B97F4A7C15ULL;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = mix(h ^ load_bytes(p + i, 8));
    return mix(h ^ load_bytes(p + n - 8, 8));
  }
  if (n >= 4) return mix(h ^ (load_bytes(p, 4) << 32 | load_bytes(p + n - 4, 4)));
  if (n > 0) return mix(h ^ (std::uint64_t{p[0]} << 16 | std::uint64_t{p[n / 2]} << 8 | p[n - 1]));
  return mix(h);
}

// An open-addressing set of the words of one list, at most 60% full. A slot holds the word's
// place in the list and a few bits of its hash, so a lookup reads the list's bytes only for a
// probable match, and building allocates nothing per word.
class WordSet {
 public:
  // `words` are views into `list`; a repeated word is stored once.
  void build(std::string_view list, const std::vector<std::vector<std::string_view>>& by_length,
             std::size_t reserve) {
    base_ = list.data();
    std::size_t count = 0;
    for (const auto& bucket : by_length) count += bucket.size();
    std::size_t capacity = 16;
    int bits = 4;
    while (capacity * 3 < std::max(reserve, count) * 5) {
      capacity *= 2;
      ++bits;
    }
    shift_ = 64 - bits;
    own_slots_.assign(capacity, Slot{});
    slots_ = own_slots_;
    // The table is larger than the cache, so the slot of a word a few places ahead is
    // fetched early instead of waiting for memory at every insertion.
    constexpr std::size_t kAhead = 8;
    std::string_view pending[kAhead];
    std::uint64_t hashes[kAhead];
    std::size_t seen = 0;
    for (const auto& bucket : by_length) {
      for (std::string_view word : bucket) {
        const std::size_t at = seen++ % kAhead;
        if (seen > kAhead) insert(pending[at], hashes[at]);
        pending[at] = word;
        hashes[at] = hash_word(word);
        __builtin_prefetch(&own_slots_[hashes[at] >> shift_]);
      }
    }
    for (std::size_t k = seen > kAhead ? seen - kAhead : 0; k < seen; ++k) {
      insert(pending[k % kAhead], hashes[k % kAhead]);
    }
  }

  bool contains(std::string_view word) const {
    if (!outsized_.empty() &&
        std::find(outsized_.begin(), outsized_.end(), word) != outsized_.end()) {
      return true;
    }
    if (slots_.empty() || word.empty() || word.size() > kMaxLength) return false;
    const std::uint64_t hash = hash_word(word);
    const auto tag = static_cast<std::uint16_t>(hash);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash >> shift_; slots_[i].length != 0; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.tag == tag && s.length == word.size() &&
          std::memcmp(base_ + s.offset, word.data(), word.size()) == 0) {
        return true;
      }
    }
    return false;
  }

  struct Slot {
    std::uint32_t offset = 0;  // of the word in the list
    std::uint16_t length = 0;  // 0 = empty slot
    std::uint16_t tag = 0;     // low bits of the hash
  };

  // The table as it stands, for an index image; only a set without outsized words has one.
  bool imageable() const { return outsized_.empty(); }
  std::span<const Slot> slots() const { return slots_; }
  int shift() const { return shift_; }
  // Takes the table of an image made for this same list.
  void adopt(std::string_view list, std::span<const Slot> slots, int shift) {
    base_ = list.data();
    slots_ = slots;
    shift_ = shift;
  }

 private:
  static constexpr std::size_t kMaxLength = 0xFFFF;

  void insert(std::string_view word, std::uint64_t hash) {
    const auto offset = static_cast<std::size_t>(word.data() - base_);
    if (word.size() > kMaxLength || offset > 0xFFFFFFFFu) {  // a line too long for a slot
      outsized_.push_back(word);
      return;
    }
    const auto tag = static_cast<std::uint16_t>(hash);
    const std::size_t mask = own_slots_.size() - 1;
    std::size_t i = hash >> shift_;
    for (; own_slots_[i].length != 0; i = (i + 1) & mask) {
      const Slot& s = own_slots_[i];
      if (s.tag == tag && s.length == word.size() &&
          std::memcmp(base_ + s.offset, word.data(), word.size()) == 0) {
        return;
      }
    }
    own_slots_[i] =
        Slot{static_cast<std::uint32_t>(offset), static_cast<std::uint16_t>(word.size()), tag};
  }

  const char* base_ = nullptr;
  std::vector<Slot> own_slots_;  // when built here
  std::span<const Slot> slots_;  // own_slots_, or an image's
  std::vector<std::string_view> outsized_;
  int shift_ = 60;
};

// Signature group of a character: letters a-z have their own, the rest share six.
constexpr unsigned signature_group(char32_t c) {
  return (c >= 'a' && c <= 'z') ? unsigned(c - 'a') : 26 + unsigned(c % 6);
}

constexpr std::array<std::uint32_t, 128> kAsciiGroupBits = [] {
  std::array<std::uint32_t, 128> bits{};
  for (char32_t c = 0; c < 128; ++c) bits[c] = std::uint32_t{1} << signature_group(c);
  return bits;
}();

// Signature of a word: the "present" bits below, the "twice or more" bits above.
struct SignatureBuilder {
  std::uint32_t present = 0, twice = 0;
  void add_bits(std::uint32_t bit) {
    twice |= present & bit;
    present |= bit;
  }
  void add(char32_t c) {
    add_bits(c < 128 ? kAsciiGroupBits[c] : std::uint32_t{1} << signature_group(c));
  }
  std::uint64_t signature() const { return present | std::uint64_t{twice} << 32; }
};

// True when x has more than `bound` (1 or 2) bits set: clearing the lowest set bit `bound`
// times leaves something. No popcount instruction is needed.
template <typename Bits>
bool more_bits_than(Bits x, int bound) {
  x &= x - 1;
  if (bound == 2) x &= x - 1;
  return x != 0;
}

// The letter a-z (0-25) that counts a character for the shared-letters score: the first
// character of its lower-case form, or -1 when that is not one of a-z.
int letter_of(char32_t c) {
  if (c < 0x80) {
    if (c >= 'A' && c <= 'Z') return int(c - 'A');
    if (c >= 'a' && c <= 'z') return int(c - 'a');
    return -1;
  }
  // No Latin-1 character lower-cases to a-z; beyond it a few do (KELVIN SIGN, U+0130).
  if (c < 0x100) return -1;
  std::string one;
  text::append_utf8(one, c);
  const std::string low = text::to_lower(one);
  if (!low.empty() && low[0] >= 'a' && low[0] <= 'z') return low[0] - 'a';
  return -1;
}

// Code points of valid UTF-8.
std::vector<char32_t> decode_all(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) out.push_back(text::decode(s, pos));
  return out;
}

// A word's characters, read from its bytes without allocating.
class Chars {
 public:
  explicit Chars(std::string_view s) : s_(s) {}
  bool done() const { return pos_ >= s_.size(); }
  char32_t next() {
    const auto b = static_cast<unsigned char>(s_[pos_]);
    if (b < 0x80) {  // most words are plain ASCII; skip the decoder's call
      ++pos_;
      return b;
    }
    return text::decode(s_, pos_);
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// The lower-cased word being corrected, prepared once for all candidates.
class Query {
 public:
  explicit Query(std::string_view low) : chars_(decode_all(low)), bytes_(low.size()) {
    SignatureBuilder signature;
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      signature.add(chars_[i]);
      if (const int l = letter_of(chars_[i]); l >= 0) ++letters_[l];
      if (i < 64) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (chars_[i] < peq_small_.size()) {
          peq_small_[chars_[i]] |= bit;
        } else {
          auto it = std::find_if(peq_large_.begin(), peq_large_.end(),
                                 [&](const auto& e) { return e.first == chars_[i]; });
          if (it == peq_large_.end()) {
            peq_large_.emplace_back(chars_[i], bit);
          } else {
            it->second |= bit;
          }
        }
      }
    }
    signature_ = signature.signature();
  }

  std::size_t bytes() const { return bytes_; }
  const std::vector<char32_t>& chars() const { return chars_; }
  std::uint64_t signature() const { return signature_; }

  /// Optimal string alignment distance to the candidate (exact).
  int distance(std::string_view candidate) const {
    if (chars_.empty()) {
      int m = 0;
      for (Chars c(candidate); !c.done(); c.next()) ++m;
      return m;
    }
    return chars_.size() <= 64 ? distance_bits(candidate) : distance_table(candidate);
  }

  /// Sum over a-z of the smaller letter count of the word and the candidate.
  int shared_letters(std::string_view candidate) const {
    std::array<int, 26> counts{};
    for (Chars c(candidate); !c.done();) {
      if (const int l = letter_of(c.next()); l >= 0) ++counts[l];
    }
    int shared = 0;
    for (int l = 0; l < 26; ++l) shared += std::min(counts[l], letters_[l]);
    return shared;
  }

  /// Number of leading characters the word and the candidate have in common.
  int common_prefix(std::string_view candidate) const {
    int n = 0;
    Chars c(candidate);
    while (!c.done() && std::size_t(n) < chars_.size() && c.next() == chars_[n]) ++n;
    return n;
  }

 private:
  std::uint64_t peq(char32_t c) const {
    if (c < peq_small_.size()) return peq_small_[c];
    for (const auto& [ch, bits] : peq_large_) {
      if (ch == c) return bits;
    }
    return 0;
  }

  // Hyyrö (2003): the columns of the distance table as bit vectors of vertical deltas, with
  // the transposition term; the word (at most 64 characters) is the pattern.
  int distance_bits(std::string_view candidate) const {
    const std::uint64_t last = std::uint64_t{1} << (chars_.size() - 1);
    std::uint64_t vp = ~std::uint64_t{0}, vn = 0, d0 = 0, pm_before = 0;
    int dist = static_cast<int>(chars_.size());
    for (Chars c(candidate); !c.done();) {
      const std::uint64_t pm = peq(c.next());
      const std::uint64_t tr = (((~d0) & pm) << 1) & pm_before;
      d0 = (((pm & vp) + vp) ^ vp) | pm | vn | tr;
      std::uint64_t hp = vn | ~(d0 | vp);
      std::uint64_t hn = d0 & vp;
      dist += (hp & last) != 0;
      dist -= (hn & last) != 0;
      hp = (hp << 1) | 1;
      hn <<= 1;
      vp = hn | ~(d0 | hp);
      vn = hp & d0;
      pm_before = pm;
    }
    return dist;
  }

  // The plain table, three rows at a time, for words longer than 64 characters.
  int distance_table(std::string_view candidate) const {
    const std::vector<char32_t> b = decode_all(candidate);
    const std::size_t n = chars_.size(), m = b.size();
    if (m == 0) return static_cast<int>(n);
    std::vector<std::uint32_t> before(m + 1), previous(m + 1), current(m + 1);
    for (std::size_t j = 0; j <= m; ++j) previous[j] = static_cast<std::uint32_t>(j);
    for (std::size_t i = 1; i <= n; ++i) {
      current[0] = static_cast<std::uint32_t>(i);
      for (std::size_t j = 1; j <= m; ++j) {
        const std::uint32_t cost = chars_[i - 1] == b[j - 1] ? 0 : 1;
        std::uint32_t d = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
        if (i > 1 && j > 1 && chars_[i - 1] == b[j - 2] && chars_[i - 2] == b[j - 1]) {
          d = std::min(d, before[j - 2] + cost);
        }
        current[j] = d;
      }
      std::swap(before, previous);
      std::swap(previous, current);
    }
    return static_cast<int>(previous[m]);
  }

  std::vector<char32_t> chars_;
  std::size_t bytes_;
  std::uint64_t signature_ = 0;
  std::array<int, 26> letters_{};
  std::array<std::uint64_t, 256> peq_small_{};
  std::vector<std::pair<char32_t, std::uint64_t>> peq_large_;
};

// The best candidate so far, with the keys it won on.
struct Best {
  int distance = std::numeric_limits<int>::max();
  int shared = 0;
  std::size_t bytes = 0;
  int prefix = 0;
  std::uint32_t rank = 0;  // the word's number: list order among words of one byte length
  std::string_view word;

  bool beaten_by(const Best& o) const {
    if (o.distance != distance) return o.distance < distance;
    if (o.shared != shared) return o.shared > shared;
    if (o.bytes != bytes) return o.bytes < bytes;
    if (o.prefix != prefix) return o.prefix > prefix;
    return o.rank < rank;
  }
};

}  // namespace

namespace {

// The pieces of a word a variant keeps: its bytes, and where each character starts.
class Variants {
 public:
  explicit Variants(std::string_view word) : word_(word) {
    for (std::size_t pos = 0; pos < word.size();) {
      starts_.push_back(pos);
      const auto b = static_cast<unsigned char>(word[pos]);
      pos += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    }
    starts_.push_back(word.size());
    buffer_.resize(word.size());
  }

  /// Calls `f` with the hash of each variant with exactly `deletions` (0, 1 or 2) characters
  /// deleted; a variant that two choices of characters give is passed once per choice.
  template <typename F>
  void each(int deletions, F&& f) {
    const std::size_t chars = starts_.size() - 1;
    if (deletions == 0) {
      f(hash_word(word_));
    } else if (deletions == 1) {
      for (std::size_t i = 0; i < chars; ++i) f(hash_word(without(i, i)));
    } else {
      for (std::size_t i = 0; i < chars; ++i) {
        for (std::size_t j = i + 1; j < chars; ++j) f(hash_word(without(i, j)));
      }
    }
  }

 private:
  // The word without its characters i and j (i <= j; the same one when equal).
  std::string_view without(std::size_t i, std::size_t j) {
    char* out = buffer_.data();
    const char* in = word_.data();
    std::memcpy(out, in, starts_[i]);
    std::size_t at = starts_[i];
    if (j > i) {
      std::memcpy(out + at, in + starts_[i + 1], starts_[j] - starts_[i + 1]);
      at += starts_[j] - starts_[i + 1];
    }
    std::memcpy(out + at, in + starts_[j + 1], word_.size() - starts_[j + 1]);
    at += word_.size() - starts_[j + 1];
    return std::string_view(buffer_.data(), at);
  }

  std::string_view word_;
  std::vector<std::size_t> starts_;
  std::string buffer_;
};

// A list word as the search reads it.
struct Entry {
  std::uint64_t signature;
  std::uint32_t offset;  // of its bytes in the packed text of all words
  std::uint32_t bytes;
};

// A search's working space, one per thread: the variants' hashes, the stretches of the tables
// they lead to, the words found there, and which words it has already looked at (a word met
// again through another variant is skipped; it is marked with the current query's stamp).
struct Scratch {
  std::vector<std::uint64_t> low, two;  // hashes of the query's variants: 0 or 1, 2 deletions
  struct Range {
    const void* table;
    std::uint32_t begin, end;
  };
  std::vector<Range> ranges;
  std::vector<std::uint32_t> ids;
  // From calloc: a block this large comes as fresh zero pages, so a short run touches only the
  // pages its words fall on instead of clearing a quarter of a megabyte first.
  struct Free {
    void operator()(std::uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint32_t[], Free> stamps;
  std::size_t stamp_count = 0;
  std::uint32_t stamp = 0;

  void next_query(std::size_t words) {
    if (stamp_count < words) {
      stamps.reset(static_cast<std::uint32_t*>(std::calloc(words, sizeof(std::uint32_t))));
      if (!stamps) throw std::bad_alloc();
      stamp_count = words;
    }
    if (++stamp == 0) {  // wrapped: forget every mark
      std::fill(stamps.get(), stamps.get() + stamp_count, 0);
      stamp = 1;
    }
    low.clear();
    two.clear();
  }
  // True the first time a word is met in this query.
  bool first(std::uint32_t id) {
    if (stamps[id] == stamp) return false;
    stamps[id] = stamp;
    return true;
  }
};

thread_local Scratch scratch;

}  // namespace

struct SpellChecker::Impl {
  // Variant hash -> word numbers: 2^bits buckets by the hash's top bits; bucket b's numbers
  // are ids[starts[b], starts[b + 1]), ascending. Numbers are 16-bit when every word's fits.
  struct Table {
    int bits = 0;
    std::span<const std::uint32_t> starts;
    std::span<const std::uint16_t> ids16;
    std::span<const std::uint32_t> ids32;
    std::vector<std::uint32_t> own_starts;
    std::vector<std::uint16_t> own_ids16;
    std::vector<std::uint32_t> own_ids32;

    std::size_t bucket(std::uint64_t hash) const {
      return bits == 0 ? 0 : static_cast<std::size_t>(hash >> (64 - bits));
    }
  };

  std::string owned;  // a word list given by the caller; the built-in one is static
  WordSet words;
  std::string_view source;  // the word list as given
  // Made from the list, or (with an index image) from the entries when first asked for.
  mutable std::vector<std::vector<std::string_view>> by_length;
  // The words by number: grouped by byte length, each length in list order.
  std::span<const Entry> entries;
  std::string_view text;    // their bytes, packed in the same order
  std::size_t longest = 0;  // bytes of the longest word
  Table near;               // variants with 0 or 1 deletions
  Table far;                // variants with 2 deletions
  std::vector<Entry> own_entries;
  std::string own_text;
  // auto_fix answers by lower-cased word; a view into the list, or none.
  mutable std::unordered_map<std::string, std::optional<std::string_view>> cache;
  // Characters other than a-z looked up in the list so far, and whether it has them.
  mutable std::vector<std::pair<char32_t, bool>> seen_characters;

  void build(std::string_view list);
  void build_tables();
  bool adopt(std::string_view list, std::string_view image);
  std::string image() const;
  bool in_list(char32_t c) const;
  std::optional<std::string_view> search(std::string_view low) const;
  using Lookups = std::pair<const Table*, std::span<const std::uint64_t>>;
  void look_up(const Query& q, std::initializer_list<Lookups> lookups, Best& best) const;
  template <typename F>
  void each_candidate(std::initializer_list<Lookups> lookups, F&& f) const;
  std::vector<std::string_view> one_edit(std::string_view low) const;
  void consider(const Query& q, std::uint32_t id, Best& best) const;
};

void SpellChecker::Impl::build(std::string_view list) {
  source = list;
  // Room for each byte length first (trimming can only shorten a line, so this is a close
  // guess), rather than growing 15 vectors of thousands of words.
  {
    std::vector<std::size_t> lines;
    for (std::size_t pos = 0; pos < list.size();) {
      const char* newline =
          static_cast<const char*>(std::memchr(list.data() + pos, '\n', list.size() - pos));
      const std::size_t end = newline ? newline - list.data() : list.size();
      if (lines.size() <= end - pos) lines.resize(end - pos + 1);
      ++lines[end - pos];
      pos = end + 1;
    }
    by_length.resize(lines.size());
    for (std::size_t bytes = 0; bytes < lines.size(); ++bytes) {
      by_length[bytes].reserve(lines[bytes]);
    }
  }
  const bool valid = text::is_valid_utf8(list);
  for (std::size_t pos = 0; pos < list.size();) {
    const char* newline =
        static_cast<const char*>(std::memchr(list.data() + pos, '\n', list.size() - pos));
    const std::size_t end = newline ? static_cast<std::size_t>(newline - list.data()) : list.size();
    std::string_view line = list.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // A line that is not UTF-8 could never equal a (valid) word; it is left out.
    if (!valid && !text::is_valid_utf8(line)) continue;
    const auto first = static_cast<unsigned char>(line.front());
    const auto last = static_cast<unsigned char>(line.back());
    if (first <= ' ' || first >= 0x80 || last <= ' ' || last >= 0x80) {
      line = text::trim(line);
      if (line.empty()) continue;
    }
    if (by_length.size() <= line.size()) by_length.resize(line.size() + 1);
    by_length[line.size()].push_back(line);
  }
  while (!by_length.empty() && by_length.back().empty()) by_length.pop_back();
  words.build(list, by_length, kReservedWords);

  std::size_t count = 0, bytes_total = 0;
  for (const auto& bucket : by_length) {
    count += bucket.size();
    for (std::string_view w : bucket) bytes_total += w.size();
  }
  own_entries.reserve(count);
  own_text.reserve(bytes_total);
  for (const auto& bucket : by_length) {
    for (std::string_view w : bucket) {
      SignatureBuilder signature;
      for (Chars c(w); !c.done();) signature.add(c.next());
      own_entries.push_back({signature.signature(), static_cast<std::uint32_t>(own_text.size()),
                             static_cast<std::uint32_t>(w.size())});
      own_text.append(w);
    }
  }
  entries = own_entries;
  text = own_text;
  longest = by_length.empty() ? 0 : by_length.size() - 1;
  build_tables();
}

// Both tables in two passes over every word's variants: count per bucket, then place.
void SpellChecker::Impl::build_tables() {
  const bool narrow = entries.size() <= std::size_t{0xFFFF} + 1;
  for (const bool second : {false, true}) {
    Table& table = second ? far : near;
    const int first_deletions = second ? 2 : 0, last_deletions = second ? 2 : 1;
    // A word's variants, one bucket each, without repeats (a repeated variant, or two that
    // share a bucket, would only list the word twice).
    std::vector<std::size_t> buckets;
    auto word_buckets = [&](std::uint32_t id) {
      buckets.clear();
      Variants variants(text.substr(entries[id].offset, entries[id].bytes));
      for (int d = first_deletions; d <= last_deletions; ++d) {
        variants.each(d, [&](std::uint64_t hash) { buckets.push_back(table.bucket(hash)); });
      }
      std::sort(buckets.begin(), buckets.end());
      buckets.erase(std::unique(buckets.begin(), buckets.end()), buckets.end());
    };
    // About four variants per bucket for the first table (the one every search reads), eight
    // for the second: a look-up then brings a few strangers, which cost a signature test.
    // Half as many per bucket made the built-in index 2 MB larger and no faster; twice as
    // many, slower.
    std::size_t variants = 0;
    for (const Entry& e : entries) {
      std::size_t chars = 0;
      for (Chars c(text.substr(e.offset, e.bytes)); !c.done(); c.next()) ++chars;
      variants += second ? chars * (chars - (chars > 0)) / 2 : chars + 1;
    }
    const std::size_t per_bucket = second ? 8 : 4;
    table.bits = 0;
    while (table.bits < 32 && (std::size_t{1} << table.bits) * per_bucket < variants) ++table.bits;
    const std::size_t size = std::size_t{1} << table.bits;
    table.own_starts.assign(size + 1, 0);
    for (std::uint32_t id = 0; id < entries.size(); ++id) {
      word_buckets(id);
      for (std::size_t b : buckets) ++table.own_starts[b + 1];
    }
    for (std::size_t b = 0; b < size; ++b) table.own_starts[b + 1] += table.own_starts[b];
    std::vector<std::uint32_t> fill(table.own_starts.begin(), table.own_starts.end() - 1);
    std::vector<std::uint32_t> ids(table.own_starts.back());
    for (std::uint32_t id = 0; id < entries.size(); ++id) {
      word_buckets(id);
      for (std::size_t b : buckets) ids[fill[b]++] = id;
    }
    table.starts = table.own_starts;
    if (narrow) {
      table.own_ids16.assign(ids.begin(), ids.end());
      table.ids16 = table.own_ids16;
    } else {
      table.own_ids32 = std::move(ids);
      table.ids32 = table.own_ids32;
    }
  }
}

void SpellChecker::Impl::consider(const Query& q, std::uint32_t id, Best& best) const {
  const Entry& e = entries[id];
  const std::size_t n = q.bytes();
  if (e.bytes + kMaxDistance < n || n + kMaxDistance < e.bytes) return;  // outside the buckets
  // Only a candidate at the best distance so far, or nearer, can win.
  const int bound = std::clamp(best.distance, 1, kMaxDistance);
  const std::uint64_t qs = q.signature();
  if (more_bits_than(qs & ~e.signature, bound) || more_bits_than(e.signature & ~qs, bound)) return;
  if (!scratch.first(id)) return;
  const std::string_view word = text.substr(e.offset, e.bytes);
  const int d = q.distance(word);
  if (d > bound) return;
  const Best candidate{d, q.shared_letters(word), e.bytes, q.common_prefix(word), id, word};
  if (best.beaten_by(candidate)) best = candidate;
}

// Considers the words of the buckets that the hashes lead to. Each step's reads are started
// for every look-up before the step uses any of them: the tables are larger than the caches,
// and a search waiting for its few dozen scattered reads one by one would spend most of its
// time so.
void SpellChecker::Impl::look_up(const Query& q, std::initializer_list<Lookups> lookups,
                                 Best& best) const {
  each_candidate(lookups, [&](std::uint32_t id) { consider(q, id, best); });
}

// Calls `f` with the number of every word in the buckets that the hashes lead to, the reads
// of each step started before the step uses them.
template <typename F>
void SpellChecker::Impl::each_candidate(std::initializer_list<Lookups> lookups, F&& f) const {
  Scratch& s = scratch;
  for (const auto& [table, hashes] : lookups) {
    for (const std::uint64_t h : hashes) __builtin_prefetch(&table->starts[table->bucket(h)]);
  }
  s.ranges.clear();
  for (const auto& [table, hashes] : lookups) {
    for (const std::uint64_t h : hashes) {
      const std::size_t b = table->bucket(h);
      const std::uint32_t begin = table->starts[b], end = table->starts[b + 1];
      if (begin == end) continue;
      s.ranges.push_back({table, begin, end});
      if (!table->ids16.empty()) {
        __builtin_prefetch(&table->ids16[begin]);
      } else {
        __builtin_prefetch(&table->ids32[begin]);
      }
    }
  }
  s.ids.clear();
  for (const Scratch::Range& r : s.ranges) {
    const Table& table = *static_cast<const Table*>(r.table);
    for (std::uint32_t i = r.begin; i < r.end; ++i) {
      const std::uint32_t id = table.ids16.empty() ? table.ids32[i] : table.ids16[i];
      __builtin_prefetch(&entries[id]);
      s.ids.push_back(id);
    }
  }
  for (const std::uint32_t id : s.ids) f(id);
}

// The words at distance exactly 1: each shares a variant with at most one deletion with the
// word, so the first table alone holds them all.
std::vector<std::string_view> SpellChecker::Impl::one_edit(std::string_view low) const {
  std::vector<std::string_view> found;
  if (entries.empty()) return found;
  const Query q(low);
  Scratch& s = scratch;
  s.next_query(entries.size());
  Variants variants(low);
  for (int d = 0; d <= 1; ++d) variants.each(d, [&](std::uint64_t h) { s.low.push_back(h); });
  const std::uint64_t qs = q.signature();
  const std::size_t n = q.bytes();
  each_candidate({{&near, s.low}}, [&](std::uint32_t id) {
    const Entry& e = entries[id];
    // One character more, fewer or other changes the bytes by at most 4.
    if (e.bytes + 4 < n || n + 4 < e.bytes) return;
    if (more_bits_than(qs & ~e.signature, 1) || more_bits_than(e.signature & ~qs, 1)) return;
    if (!s.first(id)) return;
    const std::string_view word = text.substr(e.offset, e.bytes);
    if (q.distance(word) != 1) return;
    // A word listed twice has two numbers.
    if (std::find(found.begin(), found.end(), word) == found.end()) found.push_back(word);
  });
  return found;
}

// The index image: a header of 64-bit numbers, then the arrays, each starting on an 8-byte
// boundary, then the offset of the set's slots. Offsets count from the image's start; the
// image is only valid for the very list it was made from (its size is checked).
namespace {

constexpr char kImageMagic[8] = {'M', 'W', 'S', 'P', 'E', 'L', 'L', '2'};

// The header's numbers, in order.
enum Field : std::size_t {
  kMagic,
  kListSize,
  kSlotCount,
  kShift,
  kWordCount,
  kLongest,
  kEntriesAt,
  kTextAt,
  kTextSize,
  kWideIds,  // 1 when the word numbers are 32-bit
  kNearBits,
  kNearStartsAt,
  kNearIdsAt,
  kNearIdCount,
  kFarBits,
  kFarStartsAt,
  kFarIdsAt,
  kFarIdCount,
  kFields
};

template <typename T>
std::uint64_t append_array(std::string& out, std::span<const T> items) {
  out.resize((out.size() + 7) / 8 * 8, '\0');
  const std::uint64_t at = out.size();
  out.append(reinterpret_cast<const char*>(items.data()), items.size_bytes());
  return at;
}

// The `count` items of type T at `offset`, or nullopt when they would not lie within the image
// on a boundary of their alignment.
template <typename T>
std::optional<std::span<const T>> image_array(std::string_view image, std::uint64_t offset,
                                              std::uint64_t count) {
  if (offset > image.size() || count > (image.size() - offset) / sizeof(T)) return std::nullopt;
  const char* at = image.data() + offset;
  if (reinterpret_cast<std::uintptr_t>(at) % alignof(T) != 0) return std::nullopt;
  return std::span<const T>(reinterpret_cast<const T*>(at), count);
}

}  // namespace

std::string SpellChecker::Impl::image() const {
  if (!words.imageable()) return {};
  std::array<std::uint64_t, kFields> header{};
  std::string out(sizeof header, '\0');
  std::memcpy(&header[kMagic], kImageMagic, sizeof kImageMagic);
  header[kListSize] = source.size();
  header[kSlotCount] = words.slots().size();
  header[kShift] = static_cast<std::uint64_t>(words.shift());
  header[kWordCount] = entries.size();
  header[kLongest] = longest;
  header[kEntriesAt] = append_array(out, entries);
  header[kTextAt] = append_array(out, std::span<const char>(text));
  header[kTextSize] = text.size();
  header[kWideIds] = near.ids16.empty() && !near.ids32.empty();
  for (const bool second : {false, true}) {
    const Table& t = second ? far : near;
    const std::size_t base = second ? kFarBits : kNearBits;
    header[base] = static_cast<std::uint64_t>(t.bits);
    header[base + 1] = append_array(out, t.starts);
    header[base + 2] = header[kWideIds] ? append_array(out, t.ids32) : append_array(out, t.ids16);
    header[base + 3] = header[kWideIds] ? t.ids32.size() : t.ids16.size();
  }
  const std::uint64_t slots_at = append_array(out, words.slots());
  out.append(reinterpret_cast<const char*>(&slots_at), sizeof slots_at);
  std::memcpy(out.data(), header.data(), sizeof header);
  return out;
}

bool SpellChecker::Impl::adopt(std::string_view list, std::string_view image) {
  const auto header = image_array<std::uint64_t>(image, 0, kFields);
  if (!header || std::memcmp(header->data(), kImageMagic, sizeof kImageMagic) != 0) return false;
  const std::span<const std::uint64_t> h = *header;
  if (h[kListSize] != list.size() || h[kShift] > 63 || h[kNearBits] > 32 || h[kFarBits] > 32) {
    return false;
  }
  const auto tail = image_array<std::uint64_t>(image, image.size() - sizeof(std::uint64_t), 1);
  if (!tail) return false;
  const auto slots = image_array<WordSet::Slot>(image, (*tail)[0], h[kSlotCount]);
  const auto entry_array = image_array<Entry>(image, h[kEntriesAt], h[kWordCount]);
  const auto text_array = image_array<char>(image, h[kTextAt], h[kTextSize]);
  if (!slots || slots->empty() || !std::has_single_bit(slots->size()) || !entry_array ||
      !text_array) {
    return false;
  }
  for (const bool second : {false, true}) {
    Table& t = second ? far : near;
    const std::size_t base = second ? kFarBits : kNearBits;
    t.bits = static_cast<int>(h[base]);
    const auto starts =
        image_array<std::uint32_t>(image, h[base + 1], (std::uint64_t{1} << t.bits) + 1);
    if (!starts || starts->back() != h[base + 3]) return false;
    t.starts = *starts;
    if (h[kWideIds]) {
      const auto ids = image_array<std::uint32_t>(image, h[base + 2], h[base + 3]);
      if (!ids) return false;
      t.ids32 = *ids;
    } else {
      const auto ids = image_array<std::uint16_t>(image, h[base + 2], h[base + 3]);
      if (!ids) return false;
      t.ids16 = *ids;
    }
  }
  source = list;
  words.adopt(list, *slots, static_cast<int>(h[kShift]));
  entries = *entry_array;
  text = std::string_view(text_array->data(), text_array->size());
  longest = h[kLongest];
  return true;
}

bool SpellChecker::Impl::in_list(char32_t c) const {
  for (const auto& [known, present] : seen_characters) {
    if (known == c) return present;
  }
  // One fast pass over the list's bytes; a character that is not there is in no word (one
  // found only in a line that was left out just keeps the search going).
  std::string bytes;
  text::append_utf8(bytes, c);
  bool present = false;
  const char* p = source.data();
  const char* const end = source.data() + source.size();
  while (!present && p < end) {
    p = static_cast<const char*>(std::memchr(p, bytes[0], static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    present = static_cast<std::size_t>(end - p) >= bytes.size() &&
              std::memcmp(p, bytes.data(), bytes.size()) == 0;
    ++p;
  }
  seen_characters.emplace_back(c, present);
  return present;
}

std::optional<std::string_view> SpellChecker::Impl::search(std::string_view low) const {
  // Every list word is more than 2 bytes shorter.
  if (entries.empty() || low.size() > longest + kMaxDistance) return std::nullopt;
  const Query q(low);
  // A character that no word has costs an edit of its own (deleted or replaced; no swap of
  // neighbours can bring it into place), so with three of them every word is out of reach.
  // Only a word with three characters outside a-z can be answered so; the list is asked
  // about those characters alone.
  int outside = 0;
  for (const char32_t c : q.chars()) outside += c < 'a' || c > 'z';
  if (outside > kMaxDistance) {
    int foreign = 0;
    for (const char32_t c : q.chars()) {
      if ((c < 'a' || c > 'z') && !in_list(c) && ++foreign > kMaxDistance) return std::nullopt;
    }
  }
  Scratch& s = scratch;
  s.next_query(entries.size());
  Best best;
  Variants variants(low);
  for (int d = 0; d <= 1; ++d) variants.each(d, [&](std::uint64_t h) { s.low.push_back(h); });
  // Up to one deletion on both sides: every word within distance 1, and some at 2.
  look_up(q, {{&near, s.low}}, best);
  if (best.distance > 1) {  // the pairs with two deletions on one side or both
    variants.each(2, [&](std::uint64_t h) { s.two.push_back(h); });
    look_up(q, {{&near, s.two}, {&far, s.two}, {&far, s.low}}, best);
  }
  if (best.word.data() == nullptr) return std::nullopt;
  return best.word;
}

SpellChecker::SpellChecker() : impl_(std::make_unique<Impl>()) {
  // The index made at build time, unless this is the tool that makes it.
  if (!impl_->adopt(builtin_word_list(), builtin_index_image())) impl_->build(builtin_word_list());
}

SpellChecker::SpellChecker(std::string_view word_list) : impl_(std::make_unique<Impl>()) {
  impl_->owned.assign(word_list);
  impl_->build(impl_->owned);
}

std::string SpellChecker::index_image() const { return impl_->image(); }

SpellChecker::SpellChecker(SpellChecker&&) noexcept = default;
SpellChecker& SpellChecker::operator=(SpellChecker&&) noexcept = default;
SpellChecker::~SpellChecker() = default;

bool SpellChecker::check(std::string_view word) const {
  // Short ASCII words (most of any text) are lower-cased on the stack.
  constexpr std::size_t kShort = 32;
  if (word.size() <= kShort) {
    char low[kShort];
    unsigned high = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const auto b = static_cast<unsigned char>(word[i]);
      high |= b;
      low[i] = static_cast<char>(unsigned{b} - 'A' < 26u ? b + ('a' - 'A') : b);
    }
    if (high < 0x80) return impl_->words.contains(std::string_view(low, word.size()));
  }
  if (!text::is_valid_utf8(word)) return false;
  return impl_->words.contains(text::to_lower(word));
}

bool SpellChecker::contains(std::string_view lower) const { return impl_->words.contains(lower); }

std::optional<std::string> SpellChecker::auto_fix(std::string_view word) const {
  if (!text::is_valid_utf8(word)) return std::nullopt;
  std::string low = text::to_lower(word);
  if (impl_->words.contains(low)) return std::nullopt;
  auto [it, inserted] = impl_->cache.try_emplace(std::move(low));
  if (inserted) it->second = impl_->search(it->first);
  if (!it->second) return std::nullopt;

  std::string fix(*it->second);
  // Raise the first letter when the word as written starts with an upper-case letter.
  std::size_t pos = 0;
  if (!word.empty() && text::is_uppercase(text::decode(word, pos)) && fix[0] >= 'a' &&
      fix[0] <= 'z') {
    fix[0] = static_cast<char>(fix[0] - 'a' + 'A');
  }
  return fix;
}

std::vector<std::string_view> SpellChecker::words_one_edit_from(std::string_view lower) const {
  if (!text::is_valid_utf8(lower)) return {};
  return impl_->one_edit(lower);
}

const std::vector<std::vector<std::string_view>>& SpellChecker::words_by_length() const {
  Impl& m = *impl_;
  if (m.by_length.empty() && !m.entries.empty()) {  // taken from an image: views of its text
    m.by_length.resize(m.longest + 1);
    for (const Entry& e : m.entries)
      m.by_length[e.bytes].push_back(m.text.substr(e.offset, e.bytes));
  }
  return m.by_length;
}

}  // namespace mendwise
