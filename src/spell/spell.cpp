// SpellChecker: the dictionary of a word list (a hash set for `check`, byte-length buckets for
// `auto_fix`) and the suggestion search.
//
// `auto_fix` picks, among the words of the byte-length buckets n, n-1, n+1, n-2, n+2 around
// the lower-cased word, the one with the smallest optimal string alignment distance (at most
// 2), then the most shared letters, then the shortest, then the longest common prefix, then
// the earliest in the list. Comparing the word with each of the ~30,000 candidates would cost
// milliseconds per word; instead:
//   - Every word carries a 64-bit signature: for each letter a-z one bit "present" and one bit
//     "twice or more"; every other character shares such a pair with a sixth of the others.
//     One edit takes at most one character away and brings at most one in, so the number of
//     signature bits the word has and a candidate lacks (and the other way round) is a lower
//     bound on their distance: a candidate with more than 2 such bits on either side is
//     skipped after two AND-NOTs. The "present" halves are tested first, bit-sliced, 256
//     words per pass of a few vector instructions per bit where the processor has AVX2; the
//     few that pass are checked on the whole signature and then get the exact distance.
//   - Inside a bucket the words are grouped by their number of characters: groups more than
//     2 characters shorter or longer are never read. The groups within one character are
//     searched first; once a candidate at distance 1 is found, the bound drops to 1 and the
//     groups 2 characters away are skipped.
//   - The exact distance is computed bit-parallel (Hyyrö's algorithm for the optimal string
//     alignment distance), one machine word per candidate character.
//   - A word with three or more characters that no list word has (digits, apostrophes, other
//     scripts) has nothing within distance 2 and is answered before any search.
// Every candidate within reach is still compared on all keys including its place in the
// list, so the answer is the one a plain scan of the buckets gives. Answers are cached by the
// lower-cased word. Building the dictionary costs two passes over the list and no per-word
// allocation; the search index of a byte length (signatures, and the words' bytes packed side
// by side) is made the first time a search needs it.
#include "spell/spell.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#include "spell/internal.h"
#include "text/text.h"

#include "common/simd.h"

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

}  // namespace

namespace spell_detail {

// One pass over a block's slices counts, for all 256 words at once, the query's bits a word
// lacks and the word's bits the query lacks (saturating counters, one bit vector per count),
// so a word costs a fraction of an instruction.
void near_block_plain(const std::uint64_t* slices, std::uint32_t q, std::uint32_t used, int bound,
                      std::uint64_t near[4]) {
  for (int w = 0; w < 4; ++w) {
    std::uint64_t lack1 = 0, lack2 = 0, lack3 = 0, extra1 = 0, extra2 = 0, extra3 = 0;
    for (int k = 0; k < 32; ++k) {
      const std::uint64_t slice = (used >> k) & 1 ? slices[k * 4 + w] : 0;
      if ((q >> k) & 1) {
        const std::uint64_t m = ~slice;
        lack3 |= lack2 & m;
        lack2 |= lack1 & m;
        lack1 |= m;
      } else {
        extra3 |= extra2 & slice;
        extra2 |= extra1 & slice;
        extra1 |= slice;
      }
    }
    near[w] = bound == 2 ? ~(lack3 | extra3) : ~(lack2 | extra2);
  }
}

#if MENDWISE_X86_VECTORS
// The same with the four 64-bit words in one vector. Only the slices of `used` bits are read:
// the others are empty, so every word lacks those of the query's bits and has no extra there.
__attribute__((target("avx2"))) void near_block_avx2(const std::uint64_t* slices, std::uint32_t q,
                                                     std::uint32_t used, int bound,
                                                     std::uint64_t near[4]) {
  const auto* v = reinterpret_cast<const __m256i*>(slices);
  const __m256i ones = _mm256_set1_epi32(-1);
  const int absent = std::popcount(q & ~used);  // the query's bits no word has
  __m256i lack1 = absent >= 1 ? ones : _mm256_setzero_si256();
  __m256i lack2 = absent >= 2 ? ones : _mm256_setzero_si256();
  __m256i lack3 = absent >= 3 ? ones : _mm256_setzero_si256();
  __m256i extra1 = _mm256_setzero_si256(), extra2 = extra1, extra3 = extra1;
  for (std::uint32_t in = q & used; in != 0; in &= in - 1) {  // count the lacking
    const __m256i m = _mm256_andnot_si256(_mm256_loadu_si256(v + std::countr_zero(in)), ones);
    lack3 = _mm256_or_si256(lack3, _mm256_and_si256(lack2, m));
    lack2 = _mm256_or_si256(lack2, _mm256_and_si256(lack1, m));
    lack1 = _mm256_or_si256(lack1, m);
  }
  for (std::uint32_t out = ~q & used; out != 0; out &= out - 1) {  // count the extra
    const __m256i m = _mm256_loadu_si256(v + std::countr_zero(out));
    extra3 = _mm256_or_si256(extra3, _mm256_and_si256(extra2, m));
    extra2 = _mm256_or_si256(extra2, _mm256_and_si256(extra1, m));
    extra1 = _mm256_or_si256(extra1, m);
  }
  const __m256i far = bound == 2 ? _mm256_or_si256(lack3, extra3) : _mm256_or_si256(lack2, extra2);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(near), _mm256_andnot_si256(far, ones));
}
#endif

}  // namespace spell_detail

namespace {

using spell_detail::kBlockSlices;
using spell_detail::kBlockWords;

using NearBlock = void (*)(const std::uint64_t*, std::uint32_t, std::uint32_t, int, std::uint64_t*);

NearBlock pick_near_block() {
#if MENDWISE_X86_VECTORS
  if (simd::have_avx2()) return spell_detail::near_block_avx2;
#endif
  return spell_detail::near_block_plain;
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
  explicit Query(std::string_view low) : chars_(decode_all(low)) {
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

  std::size_t char_count() const { return chars_.size(); }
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
  std::uint32_t rank = 0;  // place in its bucket, which is the order of the list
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

struct SpellChecker::Impl {
  // The words of one byte length with the same number of characters: [begin, end) of the
  // bucket's signatures and ranks, and the first of their blocks of slices.
  struct Group {
    std::uint32_t chars;
    std::uint32_t begin, end;
    std::uint32_t first_block;
    std::uint32_t used;  // every "present" bit some word of the group has
  };
  // The search index of one byte length, made the first time a search needs it.
  struct Bucket {
    bool ready = false;
    std::span<const std::uint64_t> signatures;  // grouped by number of characters
    std::span<const std::uint64_t> slices;      // their low halves, bit-sliced by group
    std::span<const std::uint32_t> ranks;       // each entry's index in words_by_length
    std::span<const Group> groups;              // ascending number of characters
    std::string_view text;  // the words' bytes in the same order, packed (all the same length)
    // What the spans above show when the index is made at run time rather than taken from an
    // image.
    std::vector<std::uint64_t> own_signatures;
    std::vector<std::uint64_t> own_slices;
    std::vector<std::uint32_t> own_ranks;
    std::vector<Group> own_groups;
    std::string own_text;
  };

  std::string owned;  // a word list given by the caller; the built-in one is static
  WordSet words;
  // Made from the list, or (with an index image) from the buckets when first asked for.
  mutable std::vector<std::vector<std::string_view>> by_length;
  mutable std::vector<Bucket> buckets;
  // auto_fix answers by lower-cased word; a view into the list, or none.
  mutable std::unordered_map<std::string, std::optional<std::string_view>> cache;
  std::string_view source;  // the word list as given
  // Characters other than a-z looked up in the list so far, and whether it has them.
  mutable std::vector<std::pair<char32_t, bool>> seen_characters;

  void build(std::string_view list);
  bool adopt(std::string_view list, std::string_view image);
  std::string image() const;
  bool in_list(char32_t c) const;
  const Bucket& bucket(std::size_t bytes) const;
  std::optional<std::string_view> search(std::string_view low) const;
  void scan(const Query& q, std::size_t bytes, const Group& g, int& bound, Best& best) const;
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
  buckets.resize(by_length.size());
}

const SpellChecker::Impl::Bucket& SpellChecker::Impl::bucket(std::size_t bytes) const {
  Bucket& bucket = buckets[bytes];
  if (bucket.ready) return bucket;
  bucket.ready = true;
  const std::vector<std::string_view>& list_order = by_length[bytes];
  const std::size_t size = list_order.size();
  if (size == 0) return bucket;
  std::vector<std::uint64_t>& grouped = bucket.own_signatures;
  std::vector<std::uint32_t>& ranks = bucket.own_ranks;
  std::vector<Group>& groups = bucket.own_groups;
  grouped.resize(size);
  ranks.resize(size);

  // Each word's signature and number of characters; plain ASCII words (most) byte by byte.
  std::vector<std::uint64_t> signatures(size);
  std::vector<std::uint32_t> counts(size);
  std::uint32_t fewest = std::numeric_limits<std::uint32_t>::max(), most = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::string_view word = list_order[i];
    SignatureBuilder signature;
    std::uint32_t chars = 0;
    for (; chars < word.size() && static_cast<unsigned char>(word[chars]) < 0x80; ++chars) {
      signature.add_bits(kAsciiGroupBits[static_cast<unsigned char>(word[chars])]);
    }
    if (chars < word.size()) {
      signature = {};
      chars = 0;
      for (Chars c(word); !c.done(); ++chars) signature.add(c.next());
    }
    signatures[i] = signature.signature();
    counts[i] = chars;
    fewest = std::min(fewest, chars);
    most = std::max(most, chars);
  }
  if (fewest == most) {  // one group, in list order
    grouped = std::move(signatures);
    for (std::uint32_t i = 0; i < size; ++i) ranks[i] = i;
    groups.push_back({fewest, 0, static_cast<std::uint32_t>(size), 0, 0});
  } else {  // grouped by number of characters with a stable counting sort
    std::vector<std::uint32_t> start(most - fewest + 2, 0);
    for (std::uint32_t c : counts) ++start[c - fewest + 1];
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    for (std::size_t i = 0; i + 1 < start.size(); ++i) {
      if (start[i] != start[i + 1]) {
        groups.push_back({static_cast<std::uint32_t>(fewest + i), start[i], start[i + 1], 0, 0});
      }
    }
    for (std::uint32_t i = 0; i < size; ++i) {
      const std::uint32_t at = start[counts[i] - fewest]++;
      grouped[at] = signatures[i];
      ranks[at] = i;
    }
  }
  std::uint32_t blocks = 0;
  for (Group& g : groups) {
    g.first_block = blocks;
    for (std::uint32_t i = g.begin; i < g.end; ++i)
      g.used |= static_cast<std::uint32_t>(grouped[i]);
    blocks += static_cast<std::uint32_t>((g.end - g.begin + kBlockWords - 1) / kBlockWords);
  }
  bucket.own_slices.assign(std::size_t{blocks} * kBlockSlices, 0);
  for (const Group& g : groups) {
    for (std::uint32_t j = 0; j < g.end - g.begin; ++j) {
      std::uint64_t* block =
          bucket.own_slices.data() + (g.first_block + j / kBlockWords) * kBlockSlices;
      const std::uint64_t lane = std::uint64_t{1} << (j % 64);
      for (auto present = static_cast<std::uint32_t>(grouped[g.begin + j]); present != 0;
           present &= present - 1) {
        block[std::countr_zero(present) * 4 + (j % kBlockWords) / 64] |= lane;
      }
    }
  }
  // The words a search compares are read from here, next to each other, rather than from
  // all over the list.
  bucket.own_text.resize(size * bytes);
  for (std::size_t i = 0; i < size; ++i) {
    std::memcpy(bucket.own_text.data() + i * bytes, list_order[ranks[i]].data(), bytes);
  }
  bucket.signatures = grouped;
  bucket.slices = bucket.own_slices;
  bucket.ranks = ranks;
  bucket.groups = groups;
  bucket.text = bucket.own_text;
  return bucket;
}

void SpellChecker::Impl::scan(const Query& q, std::size_t bytes, const Group& g, int& bound,
                              Best& best) const {
  static const NearBlock near_block = pick_near_block();
  const Bucket& b = bucket(bytes);
  const std::uint64_t qs = q.signature();
  const std::uint64_t* slices = b.slices.data() + std::size_t{g.first_block} * kBlockSlices;
  for (std::uint32_t block = g.begin; block < g.end; block += kBlockWords, slices += kBlockSlices) {
    std::uint64_t nears[4];
    near_block(slices, static_cast<std::uint32_t>(qs), g.used, bound, nears);
    for (std::uint32_t part = 0; part < 4; ++part) {
      const std::uint32_t begin = block + part * 64;
      if (begin >= g.end) break;
      std::uint64_t near = nears[part];
      if (g.end - begin < 64) near &= (std::uint64_t{1} << (g.end - begin)) - 1;
      for (; near != 0; near &= near - 1) {
        const std::size_t i = begin + std::countr_zero(near);
        const std::uint64_t s = b.signatures[i];
        if (more_bits_than(qs & ~s, bound) || more_bits_than(s & ~qs, bound)) continue;
        const std::string_view word(b.text.data() + i * bytes, bytes);
        const int d = q.distance(word);
        if (d > bound) continue;
        const Best candidate{d,   q.shared_letters(word), bytes, q.common_prefix(word), b.ranks[i],
                             word};
        if (best.beaten_by(candidate)) {
          best = candidate;
          // Nothing is at distance 0 (the word itself would be known), so 1 is final.
          bound = std::min(bound, d);
        }
      }
    }
  }
}

// The index image: a header, a table of seven numbers per byte length, then the arrays, each
// starting on an 8-byte boundary. Offsets count from the image's start; the image is only
// valid for the very list it was made from (its size is checked).
namespace {

constexpr char kImageMagic[8] = {'M', 'W', 'S', 'P', 'E', 'L', 'L', '1'};
constexpr std::size_t kImageHeader = 5;  // magic, list size, slot count, shift, byte lengths
constexpr std::size_t kImageRow = 8;     // per byte length: words, groups, five offsets, slices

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
  for (std::size_t bytes = 0; bytes < buckets.size(); ++bytes) bucket(bytes);
  std::string out(sizeof(std::uint64_t) * (kImageHeader + kImageRow * buckets.size()), '\0');
  std::vector<std::uint64_t> table(kImageHeader + kImageRow * buckets.size());
  std::memcpy(table.data(), kImageMagic, sizeof kImageMagic);
  table[1] = source.size();
  table[2] = words.slots().size();
  table[3] = static_cast<std::uint64_t>(words.shift());
  table[4] = buckets.size();
  for (std::size_t bytes = 0; bytes < buckets.size(); ++bytes) {
    const Bucket& b = buckets[bytes];
    std::uint64_t* row = table.data() + kImageHeader + kImageRow * bytes;
    row[0] = b.ranks.size();
    row[1] = b.groups.size();
    row[2] = append_array(out, b.signatures);
    row[3] = append_array(out, b.slices);
    row[4] = append_array(out, b.ranks);
    row[5] = append_array(out, b.groups);
    row[6] = append_array(out, std::span<const char>(b.text));
    row[7] = b.slices.size();
  }
  const std::uint64_t slots_at = append_array(out, words.slots());
  out.append(reinterpret_cast<const char*>(&slots_at), sizeof slots_at);
  std::memcpy(out.data(), table.data(), table.size() * sizeof(std::uint64_t));
  return out;
}

bool SpellChecker::Impl::adopt(std::string_view list, std::string_view image) {
  const auto header = image_array<std::uint64_t>(image, 0, kImageHeader);
  if (!header || std::memcmp(header->data(), kImageMagic, sizeof kImageMagic) != 0 ||
      (*header)[1] != list.size() || (*header)[3] > 63) {
    return false;
  }
  const std::uint64_t lengths = (*header)[4];
  const auto table = image_array<std::uint64_t>(image, 0, kImageHeader + kImageRow * lengths);
  const auto tail = image_array<std::uint64_t>(image, image.size() - sizeof(std::uint64_t), 1);
  if (!table || !tail) return false;
  const auto slots = image_array<WordSet::Slot>(image, (*tail)[0], (*header)[2]);
  if (!slots || slots->empty() || !std::has_single_bit(slots->size())) return false;
  std::vector<Bucket> adopted(lengths);
  for (std::size_t bytes = 0; bytes < lengths; ++bytes) {
    const std::uint64_t* row = table->data() + kImageHeader + kImageRow * bytes;
    const auto signatures = image_array<std::uint64_t>(image, row[2], row[0]);
    const auto slices = image_array<std::uint64_t>(image, row[3], row[7]);
    const auto ranks = image_array<std::uint32_t>(image, row[4], row[0]);
    const auto groups = image_array<Group>(image, row[5], row[1]);
    const auto text = image_array<char>(image, row[6], row[0] * bytes);
    if (!signatures || !slices || !ranks || !groups || !text) return false;
    Bucket& b = adopted[bytes];
    b.ready = true;
    b.signatures = *signatures;
    b.slices = *slices;
    b.ranks = *ranks;
    b.groups = *groups;
    b.text = std::string_view(text->data(), text->size());
  }
  source = list;
  words.adopt(list, *slots, static_cast<int>((*header)[3]));
  buckets = std::move(adopted);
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
  const std::size_t n = low.size();
  std::size_t lengths[5];
  std::size_t count = 0;
  lengths[count++] = n;
  if (n >= 1) lengths[count++] = n - 1;
  lengths[count++] = n + 1;
  if (n >= 2) lengths[count++] = n - 2;
  lengths[count++] = n + 2;

  Best best;
  int bound = kMaxDistance;
  // First the groups within one character of the word, then (while distance 2 can still
  // win) those two characters away; further groups are out of reach.
  for (const std::size_t apart : {std::size_t{0}, std::size_t{2}}) {
    if (apart > std::size_t(bound)) break;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t bytes = lengths[i];
      if (bytes >= buckets.size()) continue;
      for (const Group& g : bucket(bytes).groups) {
        const std::size_t diff =
            g.chars > q.char_count() ? g.chars - q.char_count() : q.char_count() - g.chars;
        if ((apart == 0 ? diff <= 1 : diff == 2) && int(diff) <= bound) {
          scan(q, bytes, g, bound, best);
        }
      }
    }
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

const std::vector<std::vector<std::string_view>>& SpellChecker::words_by_length() const {
  Impl& m = *impl_;
  if (m.by_length.empty() && !m.buckets.empty()) {  // taken from an image: rebuild the views
    m.by_length.resize(m.buckets.size());
    for (std::size_t bytes = 0; bytes < m.buckets.size(); ++bytes) {
      const Impl::Bucket& b = m.buckets[bytes];
      m.by_length[bytes].resize(b.ranks.size());
      for (std::size_t i = 0; i < b.ranks.size(); ++i) {
        m.by_length[bytes][b.ranks[i]] = b.text.substr(i * bytes, bytes);
      }
    }
  }
  return m.by_length;
}

}  // namespace mendwise
