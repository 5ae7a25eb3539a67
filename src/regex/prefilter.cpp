// Prefilter: facts about a pattern that let a search skip text without running the VM.
// - The bytes a match can begin with (from the program's start closure), used to jump
//   over positions where no match can start.
// - A literal every match must contain (from the syntax tree: the rarest run of
//   consecutive literal characters on the pattern's mandatory spine), used to give up at
//   once on a text that lacks it. Case-insensitive letters are kept as "either case";
//   characters whose folding reaches beyond ASCII (k, s under (?i)) end a run.
// Scans compare 16 bytes at a time (common/simd.h), 32 with AVX2 where the processor has it.
#include <algorithm>
#include <cstring>

#include "common/simd.h"
#include "regex/internal.h"
#include "text/text.h"

namespace mendwise::regex::detail {

using simd::Bytes16;
using simd::have_avx2;

namespace {

// Above this many two-byte tests the vector scan uses the nibble tables.
constexpr std::size_t kPairsTestedOneByOne = 1;

// Rough frequency of bytes in English prose (per mille; letters count both cases).
// Non-ASCII bytes and most punctuation are rare.
int byte_frequency(unsigned char b, bool fold) {
  static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                       67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
  if (b >= 'a' && b <= 'z') return fold ? kLetters[b - 'a'] : kLetters[b - 'a'] * 9 / 10;
  if (b >= 'A' && b <= 'Z') return fold ? kLetters[b - 'A'] : kLetters[b - 'A'] / 10 + 1;
  if (b == ' ') return 180;
  if (b == '\n' || b == ',' || b == '.' || b == 'e') return 15;
  if (b >= 0x80) return 1;
  if (b >= '0' && b <= '9') return 3;
  return 2;
}

struct Run {
  std::string bytes;
  std::vector<bool> fold;
};

// Collects the runs of consecutive mandatory literal bytes of the pattern.
void collect_runs(const Tree& tree, std::vector<Run>& runs) {
  // Work items: a node to walk, or a "break" marker (UINT32_MAX) that ends the run.
  std::vector<uint32_t> work{tree.root};
  Run cur;
  auto flush = [&] {
    if (!cur.bytes.empty()) runs.push_back(std::move(cur));
    cur = Run{};
  };
  while (!work.empty()) {
    uint32_t id = work.back();
    work.pop_back();
    if (id == UINT32_MAX) {
      flush();
      continue;
    }
    const Node& n = tree.nodes[id];
    switch (n.kind) {
      case NodeKind::kLiteral: {
        std::string utf8;
        text::append_utf8(utf8, n.rune);
        cur.bytes += utf8;
        cur.fold.insert(cur.fold.end(), utf8.size(), false);
        break;
      }
      case NodeKind::kClass: {
        // Exactly the two cases of one ASCII letter?
        const auto& r = tree.classes[n.cls].ranges();
        if (r.size() == 2 && r[0].lo == r[0].hi && r[1].lo == r[1].hi && r[0].lo >= 'A' &&
            r[0].lo <= 'Z' && r[1].lo == r[0].lo + 32) {
          cur.bytes.push_back(static_cast<char>(r[1].lo));
          cur.fold.push_back(true);
        } else {
          flush();
        }
        break;
      }
      case NodeKind::kConcat:
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) work.push_back(*it);
        break;
      case NodeKind::kCapture:
        work.push_back(n.children[0]);
        break;
      case NodeKind::kRepeat:
        if (n.min >= 1) {
          // The operand is required, but what follows it is not adjacent to its runs.
          work.push_back(UINT32_MAX);
          work.push_back(n.children[0]);
          work.push_back(UINT32_MAX);
        } else {
          flush();
        }
        break;
      case NodeKind::kBeginText:
      case NodeKind::kEndText:
      case NodeKind::kBeginLine:
      case NodeKind::kEndLine:
      case NodeKind::kWordBoundary:
      case NodeKind::kNotWordBoundary:
      case NodeKind::kEmpty:
        break;  // zero-width: the run goes on
      default:
        flush();
        break;
    }
  }
  flush();
}

// The first byte of the UTF-8 form of `c`.
unsigned char lead_byte(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c < 0x800) return static_cast<unsigned char>(0xC0 | (c >> 6));
  if (c < 0x10000) return static_cast<unsigned char>(0xE0 | (c >> 12));
  return static_cast<unsigned char>(0xF0 | (c >> 18));
}

// Lead bytes of the UTF-8 forms of the code points in [lo, hi].
void add_lead_bytes(char32_t lo, char32_t hi, bool* set) {
  for (unsigned b = lead_byte(lo); b <= lead_byte(hi); ++b) set[b] = true;
}

// The one-byte tests that cover the first bytes of a set's members: an ASCII letter in
// both cases is one test (mask 0x20); any other member gives its own first byte. Members
// beyond ASCII are listed in `wide` (their own first two bytes make a pair). False when
// the set is too big to be worth testing.
struct ByteTest {
  unsigned char mask, value;
  friend bool operator==(const ByteTest&, const ByteTest&) = default;
};

bool tests_of(const Program& prog, const Inst& in, std::vector<ByteTest>& ascii,
              std::vector<char32_t>& wide) {
  std::vector<char32_t> members;
  if (in.op == Op::kChar) {
    members.push_back(in.arg);
  } else if (in.op == Op::kClass) {
    for (const auto& r : prog.classes[in.arg].ranges) {
      if (r.hi - r.lo >= 4) return false;
      for (char32_t c = r.lo; c <= r.hi; ++c) members.push_back(c);
      if (members.size() > 4) return false;
    }
  } else {
    return false;
  }
  for (char32_t c : members) {
    if (c >= 0x80) {
      wide.push_back(c);
      continue;
    }
    bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    char32_t other = c ^ 0x20;
    bool both = letter && std::find(members.begin(), members.end(), other) != members.end();
    ByteTest t = both ? ByteTest{0x20, static_cast<unsigned char>(c | 0x20)}
                      : ByteTest{0, static_cast<unsigned char>(c)};
    if (std::find(ascii.begin(), ascii.end(), t) == ascii.end()) ascii.push_back(t);
  }
  return true;
}

unsigned char second_byte(char32_t c) {
  if (c < 0x800) return static_cast<unsigned char>(0x80 | (c & 0x3F));
  if (c < 0x10000) return static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
  return static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
}

// Instructions that consume a character, reachable from `from` without consuming one
// (assertions taken as passable). Sets `match` when Match is reachable.
std::vector<uint32_t> consumers(const Program& prog, uint32_t from, bool& match) {
  std::vector<uint32_t> out, stack{from};
  std::vector<bool> seen(prog.insts.size());
  while (!stack.empty()) {
    uint32_t ip = stack.back();
    stack.pop_back();
    if (seen[ip]) continue;
    seen[ip] = true;
    const Inst& in = prog.insts[ip];
    switch (in.op) {
      case Op::kMatch:
        match = true;
        break;
      case Op::kSplit:
        stack.push_back(in.arg);
        stack.push_back(in.out);
        break;
      case Op::kJmp:
      case Op::kNop:
      case Op::kSave:
      case Op::kAssert:
        stack.push_back(in.out);
        break;
      case Op::kFail:
        break;
      default:
        out.push_back(ip);
        break;
    }
  }
  return out;
}

// True when the instruction consumes only ASCII characters.
bool consumes_ascii(const Program& prog, const Inst& in) {
  if (in.op == Op::kChar) return in.arg < 0x80;
  if (in.op != Op::kClass) return false;
  for (const auto& r : prog.classes[in.arg].ranges) {
    if (r.hi >= 0x80) return false;
  }
  return true;
}

// The bytes the third and the fourth character of a match can begin with (`later[0]`,
// `later[1]`): the k-th is known when every match has one and the characters before it are
// ASCII (so it starts at byte k - 1). Returns how many are known (0, 1 or 2): none when the
// program branches too much to be worth it.
int later_bytes(const Program& prog, bool (*later)[256]) {
  constexpr std::size_t kMaxStates = 64;
  bool match = false;
  // The states after each character, each once; `ascii` while every character so far is.
  std::vector<uint32_t> after{prog.start};
  bool ascii = true;
  for (int k = 0; k < 4; ++k) {
    std::vector<uint32_t> next;
    for (uint32_t state : after) {
      for (uint32_t ip : consumers(prog, state, match)) {
        const Inst& in = prog.insts[ip];
        if (k >= 2) {
          bool* set = later[k - 2];
          if (in.op == Op::kChar) {
            add_lead_bytes(in.arg, in.arg, set);
          } else if (in.op == Op::kClass) {
            for (const auto& r : prog.classes[in.arg].ranges) add_lead_bytes(r.lo, r.hi, set);
          } else {
            return k - 2;  // any character
          }
        }
        ascii = ascii && consumes_ascii(prog, in);
        if (std::find(next.begin(), next.end(), in.out) == next.end()) next.push_back(in.out);
      }
      if (match) return k < 2 ? 0 : k - 2;  // a match of k characters
      if (k < 2 && (!ascii || next.size() > kMaxStates)) return 0;
    }
    // The next character starts at byte k + 1 only when every one so far is ASCII.
    if (k >= 2 && (!ascii || next.size() > kMaxStates)) return k - 1;
    after = std::move(next);
  }
  return 2;
}

// Two-byte tests covering every way a match can begin, or none when there are too many.
std::vector<Prefilter::Pair> build_pairs(const Program& prog) {
  constexpr std::size_t kMaxPairs = 16;
  std::vector<Prefilter::Pair> pairs;
  auto add = [&](Prefilter::Pair p) {
    for (const auto& q : pairs) {
      if (q.mask1 == p.mask1 && q.value1 == p.value1 && q.mask2 == p.mask2 &&
          q.value2 == p.value2) {
        return;
      }
    }
    pairs.push_back(p);
  };
  bool match = false;
  for (uint32_t ip : consumers(prog, prog.start, match)) {
    std::vector<ByteTest> first;
    std::vector<char32_t> wide;
    if (!tests_of(prog, prog.insts[ip], first, wide)) return {};
    for (char32_t c : wide) add({0, lead_byte(c), 0, second_byte(c)});
    if (first.empty()) continue;
    std::vector<ByteTest> second;
    std::vector<char32_t> second_wide;
    bool any_second = false;
    for (uint32_t ip2 : consumers(prog, prog.insts[ip].out, match)) {
      if (!tests_of(prog, prog.insts[ip2], second, second_wide)) any_second = true;
    }
    for (char32_t c : second_wide) {
      ByteTest t{0, lead_byte(c)};
      if (std::find(second.begin(), second.end(), t) == second.end()) second.push_back(t);
    }
    if (match) return {};  // a one-character match needs no second byte
    if (any_second) second.assign(1, ByteTest{0xFF, 0xFF});  // (b | 0xFF) == 0xFF always
    for (const ByteTest& a : first) {
      for (const ByteTest& b : second) add({a.mask, a.value, b.mask, b.value});
    }
    if (pairs.size() > kMaxPairs) return {};
  }
  if (match || pairs.size() > kMaxPairs) return {};
  return pairs;
}

// True when every path from the start meets a word-boundary assertion before its first
// character, and that character is always a word character: then a match cannot begin
// right after a word character.
bool starts_at_word(const Program& prog) {
  struct Item {
    uint32_t ip;
    bool passed;
  };
  std::vector<Item> stack{{prog.start, false}};
  std::vector<uint8_t> seen(prog.insts.size());
  bool any = false;
  while (!stack.empty()) {
    Item it = stack.back();
    stack.pop_back();
    uint8_t bit = it.passed ? 2 : 1;
    if (seen[it.ip] & bit) continue;
    seen[it.ip] |= bit;
    const Inst& in = prog.insts[it.ip];
    switch (in.op) {
      case Op::kSplit:
        stack.push_back({in.arg, it.passed});
        stack.push_back({in.out, it.passed});
        break;
      case Op::kJmp:
      case Op::kNop:
      case Op::kSave:
        stack.push_back({in.out, it.passed});
        break;
      case Op::kAssert:
        stack.push_back({in.out, it.passed || in.arg == kAssertWordBoundary});
        break;
      case Op::kFail:
        break;
      case Op::kChar:
        if (!it.passed || !is_word_char(in.arg)) return false;
        any = true;
        break;
      case Op::kClass: {
        if (!it.passed) return false;
        // Every member must be a word character, beyond ASCII too.
        CharSet set;
        for (const auto& r : prog.classes[in.arg].ranges) set.add(r.lo, r.hi);
        static const CharSet non_word = [] {
          CharSet w = word_set();
          w.negate();
          return w;
        }();
        set.intersect(non_word);
        if (!set.empty()) return false;
        any = true;
        break;
      }
      default:
        return false;
    }
  }
  return any;
}

// True when every path from the start meets \A before it can consume a character or match.
bool anchored_at_start(const Program& prog) {
  std::vector<bool> seen(prog.insts.size());
  std::vector<uint32_t> stack{prog.start};
  while (!stack.empty()) {
    uint32_t ip = stack.back();
    stack.pop_back();
    if (seen[ip]) continue;
    seen[ip] = true;
    const Inst& in = prog.insts[ip];
    switch (in.op) {
      case Op::kSplit:
        stack.push_back(in.arg);
        stack.push_back(in.out);
        break;
      case Op::kJmp:
      case Op::kNop:
      case Op::kSave:
        stack.push_back(in.out);
        break;
      case Op::kAssert:
        if (in.arg != kAssertBeginText) stack.push_back(in.out);
        break;
      case Op::kFail:
        break;
      default:
        return false;
    }
  }
  return true;
}

// Marks in `first` the bytes a match can begin with (every assertion taken as passable);
// true when the pattern can match the empty text.
bool scan_start_closure(const Program& prog, bool* first) {
  bool match = false;
  for (uint32_t ip : consumers(prog, prog.start, match)) {
    const Inst& in = prog.insts[ip];
    if (in.op == Op::kChar) {
      add_lead_bytes(in.arg, in.arg, first);
    } else if (in.op == Op::kClass) {
      for (const auto& r : prog.classes[in.arg].ranges) add_lead_bytes(r.lo, r.hi, first);
    } else {
      add_lead_bytes(0, kMaxRune, first);  // any character
    }
  }
  return match;
}

// Fills the first-byte table and its summaries (count, the single byte, up to three bytes)
// from the bytes found by scan_start_closure; a pattern that can match empty may start
// anywhere.
void set_first_bytes(Prefilter& pf, const bool* first) {
  pf.first_byte_count = 0;
  for (int b = 0; b < 256; ++b) {
    pf.first_bytes[b] = first[b];
    if (first[b]) {
      ++pf.first_byte_count;
      pf.single_first = static_cast<unsigned char>(b);
    }
  }
  if (pf.can_match_empty) {
    for (bool& b : pf.first_bytes) b = true;
    pf.first_byte_count = 256;
  }
  if (pf.first_byte_count <= 3) {
    int k = 0;
    for (int b = 0; b < 256; ++b) {
      if (pf.first_bytes[b]) pf.few_first[k++] = static_cast<unsigned char>(b);
    }
    for (; k > 0 && k < 3; ++k) pf.few_first[k] = pf.few_first[k - 1];
  }
}

// The two-byte tests a match can start with, ordered so that pairs sharing their first
// test sit together (the scan then compares it once), with their broadcast vectors.
void set_pairs(const Program& prog, Prefilter& pf) {
  pf.pairs = build_pairs(prog);
  std::stable_sort(pf.pairs.begin(), pf.pairs.end(),
                   [](const Prefilter::Pair& a, const Prefilter::Pair& b) {
                     return (a.mask1 << 8 | a.value1) < (b.mask1 << 8 | b.value1);
                   });
  pf.word_start = !pf.pairs.empty() && starts_at_word(prog);
  for (std::size_t k = 0; k < pf.pairs.size(); ++k) {
    const Prefilter::Pair& t = pf.pairs[k];
    for (unsigned char b : {t.mask1, t.value1, t.mask2, t.value2}) {
      pf.pair_vectors.insert(pf.pair_vectors.end(), 32, b);
    }
    pf.pair_new_first.push_back(k == 0 || t.mask1 != pf.pairs[k - 1].mask1 ||
                                t.value1 != pf.pairs[k - 1].value1);
  }
}

// The nibble tables that test all pairs at once: each group of pairs with one first test
// gets a bit (eight bits, reused round-robin), set for the low and high nibbles of every
// byte that passes its first (tables 0-31) or second (tables 32-63) test.
void set_pair_nibbles(Prefilter& pf) {
  int group = -1;
  for (std::size_t k = 0; k < pf.pairs.size(); ++k) {
    const Prefilter::Pair& t = pf.pairs[k];
    if (pf.pair_new_first[k]) group = (group + 1) % 8;
    const auto bit = static_cast<unsigned char>(1u << group);
    for (int b = 0; b < 256; ++b) {
      if ((b | t.mask1) == t.value1) {
        pf.nibble_tables[b & 15] |= bit;
        pf.nibble_tables[16 + (b >> 4)] |= bit;
      }
      if ((b | t.mask2) == t.value2) {
        pf.nibble_tables[32 + (b & 15)] |= bit;
        pf.nibble_tables[48 + (b >> 4)] |= bit;
      }
    }
  }
  // Testing a few pairs one by one is as cheap as the tables and lets nothing extra pass.
  pf.pair_nibbles = pf.pairs.size() > kPairsTestedOneByOne;
}

// The tests of the third and fourth bytes of a match, where the program tells them.
void set_later_tests(const Program& prog, Prefilter& pf) {
  bool later[2][256] = {};
  const int known = pf.pairs.empty() ? 0 : later_bytes(prog, later);
  if (known == 0) return;
  pf.third_test = true;
  pf.fourth_test = known == 2;
  const bool* third = later[0];
  bool* fourth = later[1];
  if (!pf.fourth_test) std::fill(fourth, fourth + 256, true);
  for (int b = 0; b < 256; ++b) {
    if (third[b]) pf.later_nibbles[b & 15] = pf.later_nibbles[16 + (b >> 4)] = true;
    if (fourth[b]) pf.later_nibbles[32 + (b & 15)] = pf.later_nibbles[48 + (b >> 4)] = true;
  }
}

// The required literal: of the pattern's mandatory runs, the one whose rarest byte is the
// rarest, with the positions of its two rarest bytes.
void choose_literal(const Tree& tree, Prefilter& pf) {
  std::vector<Run> runs;
  collect_runs(tree, runs);
  int best_freq = 1 << 30;
  for (const Run& r : runs) {
    int freq = 1 << 30, freq2 = 1 << 30;
    std::size_t idx = 0, idx2 = 0;
    for (std::size_t k = 0; k < r.bytes.size(); ++k) {
      int f = byte_frequency(static_cast<unsigned char>(r.bytes[k]), r.fold[k]);
      if (f < freq) {
        freq2 = freq;
        idx2 = idx;
        freq = f;
        idx = k;
      } else if (f < freq2) {
        freq2 = f;
        idx2 = k;
      }
    }
    if (r.bytes.size() == 1) idx2 = idx;
    // Rarer wins; among equals the longer run verifies better.
    int score = freq * 16 - static_cast<int>(std::min<std::size_t>(r.bytes.size(), 15));
    if (score < best_freq) {
      best_freq = score;
      pf.lit_lower = r.bytes;
      pf.lit_fold = r.fold;
      pf.rare_index = idx;
      pf.rare_index2 = idx2;
    }
  }
}

}  // namespace

void build_prefilter(const Tree& tree, Program& prog) {
  Prefilter& pf = prog.prefilter;
  pf.anchored = anchored_at_start(prog);
  bool first[256] = {};
  pf.can_match_empty = scan_start_closure(prog, first);
  set_first_bytes(pf, first);
  if (!pf.can_match_empty && !pf.anchored) {
    set_pairs(prog, pf);
    set_pair_nibbles(pf);
    set_later_tests(prog, pf);
  }
  choose_literal(tree, pf);
}

std::size_t next_candidate(const Prefilter& pf, std::string_view text, std::size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (from >= n) return n;
  if (pf.first_byte_count == 1) {
    const void* hit = std::memchr(p + from, pf.single_first, n - from);
    return hit ? static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - p) : n;
  }
  if (pf.first_byte_count <= 3) {
    // Up to three bytes: compared 16 bytes at a time.
    const unsigned char* b = pf.few_first;
    const Bytes16 v0 = Bytes16::splat(b[0]);
    const Bytes16 v1 = Bytes16::splat(b[1]);
    const Bytes16 v2 = Bytes16::splat(b[2]);
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
      const Bytes16 x = Bytes16::load(p + i);
      const unsigned mask = (x.eq(v0) | x.eq(v1) | x.eq(v2)).mask();
      if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    for (; i < n; ++i) {
      if (pf.first_bytes[p[i]]) return i;
    }
    return n;
  }
  std::size_t i = from;
  for (; i + 4 <= n; i += 4) {
    if (pf.first_bytes[p[i]]) return i;
    if (pf.first_bytes[p[i + 1]]) return i + 1;
    if (pf.first_bytes[p[i + 2]]) return i + 2;
    if (pf.first_bytes[p[i + 3]]) return i + 3;
  }
  for (; i < n; ++i) {
    if (pf.first_bytes[p[i]]) return i;
  }
  return n;
}

namespace {

#if MENDWISE_X86_VECTORS
// The same block test as below, 32 positions at a time, for processors with AVX2.
// Returns the first candidate in [i, end) with end + 1 <= n, or `end`; needs i >= 1.
__attribute__((target("avx2"))) std::size_t pair_blocks_avx2(const Prefilter& pf,
                                                             const unsigned char* p, std::size_t i,
                                                             std::size_t end) {
  // The operands, broadcast once when the prefilter was built: per pair mask1, value1,
  // mask2, value2, 32 bytes each.
  const std::size_t np = pf.pairs.size();
  const auto* ops = reinterpret_cast<const __m256i*>(pf.pair_vectors.data());
  const auto* tables = reinterpret_cast<const __m128i*>(pf.nibble_tables.data());
  const __m256i low1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(tables));
  const __m256i high1 = _mm256_broadcastsi128_si256(_mm_loadu_si128(tables + 1));
  const __m256i low2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(tables + 2));
  const __m256i high2 = _mm256_broadcastsi128_si256(_mm_loadu_si128(tables + 3));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  for (; i + 32 <= end; i += 32) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    __m256i any;
    if (pf.pair_nibbles) {
      const __m256i groups1 = _mm256_and_si256(
          _mm256_shuffle_epi8(low1, _mm256_and_si256(x, nibble)),
          _mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble)));
      const __m256i groups2 = _mm256_and_si256(
          _mm256_shuffle_epi8(low2, _mm256_and_si256(y, nibble)),
          _mm256_shuffle_epi8(high2, _mm256_and_si256(_mm256_srli_epi16(y, 4), nibble)));
      // 0xFF where some group is in both answers.
      any = _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_and_si256(groups1, groups2), zero),
                             _mm256_set1_epi8(-1));
    } else {
      any = _mm256_setzero_si256();
      __m256i a = _mm256_setzero_si256();
      for (std::size_t k = 0; k < np; ++k) {
        const __m256i* op = ops + 4 * k;
        if (pf.pair_new_first[k]) {
          a = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_loadu_si256(op)),
                                _mm256_loadu_si256(op + 1));
        }
        __m256i b = _mm256_cmpeq_epi8(_mm256_or_si256(y, _mm256_loadu_si256(op + 2)),
                                      _mm256_loadu_si256(op + 3));
        any = _mm256_or_si256(any, _mm256_and_si256(a, b));
      }
    }
    if (_mm256_movemask_epi8(any) == 0) continue;
    if (pf.word_start) {
      __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
      __m256i lz = _mm256_or_si256(z, _mm256_set1_epi8(0x20));
      __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(lz, _mm256_set1_epi8('a' - 1)),
                                        _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), lz));
      __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(z, _mm256_set1_epi8('0' - 1)),
                                       _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), z));
      __m256i under = _mm256_cmpeq_epi8(z, _mm256_set1_epi8('_'));
      any = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(letter, digit), under), any);
    }
    auto mask = static_cast<unsigned>(_mm256_movemask_epi8(any));
    if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  return i;
}

bool literal_at(const Prefilter& pf, const unsigned char* p, std::size_t at) {
  const std::size_t len = pf.lit_lower.size();
  for (std::size_t k = 0; k < len; ++k) {
    auto want = static_cast<unsigned char>(pf.lit_lower[k]);
    unsigned char got = p[at + k];
    if (pf.lit_fold[k] ? (got | 0x20) != want : got != want) return false;
  }
  return true;
}

// Scans for the literal by two of its bytes at once, the rarest (at offset r) and the
// second rarest (offset r2), 32 candidate starts at a time, from start `at` while all 32
// candidates fit before `end`. Returns the literal's position with `found`, else where it stopped.
__attribute__((target("avx2"))) std::size_t literal_blocks_avx2(const Prefilter& pf,
                                                                const unsigned char* p,
                                                                std::size_t at, std::size_t end,
                                                                bool& found) {
  const std::size_t r = pf.rare_index, r2 = pf.rare_index2;
  const __m256i w1 = _mm256_set1_epi8(static_cast<char>(pf.lit_lower[r]));
  const __m256i o1 = _mm256_set1_epi8(pf.lit_fold[r] ? 0x20 : 0);
  const __m256i w2 = _mm256_set1_epi8(static_cast<char>(pf.lit_lower[r2]));
  const __m256i o2 = _mm256_set1_epi8(pf.lit_fold[r2] ? 0x20 : 0);
  const std::size_t len = pf.lit_lower.size();  // r, r2 < len: the loads stay inside too
  for (; at + len + 31 <= end; at += 32) {
    __m256i x =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + r)), o1);
    __m256i y =
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + at + r2)), o2);
    auto mask = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, w1), _mm256_cmpeq_epi8(y, w2))));
    while (mask) {
      std::size_t cand = at + static_cast<std::size_t>(__builtin_ctz(mask));
      if (literal_at(pf, p, cand)) {
        found = true;
        return cand;
      }
      mask &= mask - 1;
    }
  }
  found = false;
  return at;
}
#endif

}  // namespace

std::size_t next_pair_candidate(const Prefilter& pf, std::string_view text, std::size_t from) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (n < 2) return n;
  std::size_t i = from;
  auto word_byte = [](unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
  };
  auto scalar = [&](std::size_t at) {
    if (pf.word_start && at > 0 && word_byte(p[at - 1])) return false;
    for (const Prefilter::Pair& t : pf.pairs) {
      if ((p[at] | t.mask1) == t.value1 && (p[at + 1] | t.mask2) == t.value2) return true;
    }
    return false;
  };
  if (i == 0 && i + 1 < n) {
    if (scalar(0)) return 0;
    i = 1;
  }
#if MENDWISE_X86_VECTORS
  if (have_avx2() && i + 33 <= n) {
    std::size_t q = pair_blocks_avx2(pf, p, i, n - 1);
    if (q + 32 <= n - 1) return q;  // found before the end of the blocks
    i = q;
  }
#endif
  // 16 positions at a time: the bytes at i-1.., i.. and i+1...
  for (; i + 17 <= n; i += 16) {
    const Bytes16 x = Bytes16::load(p + i);
    const Bytes16 y = Bytes16::load(p + i + 1);
    Bytes16 any = Bytes16::zero();
    Bytes16 a = Bytes16::zero();
    int last_first = -1;
    for (const Prefilter::Pair& t : pf.pairs) {
      int first = t.mask1 << 8 | t.value1;
      if (first != last_first) {
        a = (x | Bytes16::splat(t.mask1)).eq(Bytes16::splat(t.value1));
        last_first = first;
      }
      const Bytes16 b = (y | Bytes16::splat(t.mask2)).eq(Bytes16::splat(t.value2));
      any = any | (a & b);
    }
    if (any.mask() == 0) continue;
    if (pf.word_start) {
      // The byte before must not be an ASCII word character ([0-9A-Za-z_]).
      const Bytes16 z = Bytes16::load(p + i - 1);
      const Bytes16 letter = (z | Bytes16::splat(0x20)).within('a', 'z');
      const Bytes16 word = letter | z.within('0', '9') | z.eq(Bytes16::splat('_'));
      any = word.andnot(any);
    }
    const unsigned mask = any.mask();
    if (mask) return i + static_cast<std::size_t>(__builtin_ctz(mask));
  }
  for (; i + 1 < n; ++i) {
    if (scalar(i)) return i;
  }
  return n;
}

std::size_t find_literal(const Prefilter& pf, std::string_view text, std::size_t from) {
  const std::size_t len = pf.lit_lower.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  if (len == 0) return from;
  if (n < len || from > n - len) return std::string_view::npos;
  const std::size_t r = pf.rare_index;
  const auto rare = static_cast<unsigned char>(pf.lit_lower[r]);
  const bool rare_fold = pf.lit_fold[r];
  auto verify = [&](std::size_t at) {
    for (std::size_t k = 0; k < len; ++k) {
      auto want = static_cast<unsigned char>(pf.lit_lower[k]);
      unsigned char got = p[at + k];
      if (pf.lit_fold[k] ? (got | 0x20) != want : got != want) return false;
    }
    return true;
  };
  // Scan for the rare byte (either case when folded: OR-ing 0x20 maps the upper-case
  // letter onto the lower-case one and no other byte onto it).
  const Bytes16 want = Bytes16::splat(rare);
  const Bytes16 orv = Bytes16::splat(rare_fold ? 0x20 : 0);
  std::size_t i = from + r;
  const std::size_t last = n - len + r;  // last position the rare byte can have
#if MENDWISE_X86_VECTORS
  if (have_avx2()) {
    bool found = false;
    std::size_t at = literal_blocks_avx2(pf, p, from, n, found);
    if (found) return at;
    i = at + r;
  }
#endif
  for (; i + 16 <= last + 1; i += 16) {
    unsigned mask = (Bytes16::load(p + i) | orv).eq(want).mask();
    while (mask) {
      std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask)) - r;
      if (verify(at)) return at;
      mask &= mask - 1;
    }
  }
  for (; i <= last; ++i) {
    unsigned char b = rare_fold ? (p[i] | 0x20) : p[i];
    if (b == rare && verify(i - r)) return i - r;
  }
  return std::string_view::npos;
}

namespace {

#if MENDWISE_X86_VECTORS
bool ascii_word_byte(unsigned char b) {
  return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
}

// Position p's marks from the nibble masks, byte by byte (the ends of the text).
std::uint8_t marks_at(const Prefilter* const* pfs, std::size_t count, const unsigned char* p,
                      std::size_t at, std::size_t n) {
  if (at + 1 >= n) return 0;
  std::uint8_t m = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Prefilter& pf = *pfs[k];
    const auto& t = pf.nibble_tables;
    bool pass = t[p[at] & 15] && t[16 + (p[at] >> 4)] && t[32 + (p[at + 1] & 15)] &&
                t[48 + (p[at + 1] >> 4)];
    if (pf.third_test) {
      const auto& later = pf.later_nibbles;
      pass = pass && at + 2 < n && later[p[at + 2] & 15] && later[16 + (p[at + 2] >> 4)];
    }
    if (pf.fourth_test) {
      const auto& later = pf.later_nibbles;
      pass = pass && at + 3 < n && later[32 + (p[at + 3] & 15)] && later[48 + (p[at + 3] >> 4)];
    }
    if (pass && !(pf.word_start && at > 0 && ascii_word_byte(p[at - 1]))) {
      m |= static_cast<std::uint8_t>(1u << k);
    }
  }
  return m;
}

__attribute__((target("avx2"))) void mark_blocks_avx2(const Prefilter* const* pfs,
                                                      std::size_t count, const unsigned char* p,
                                                      std::size_t n, std::uint8_t* marks) {
  // Nibble tables with one bit per prefilter.
  alignas(16) unsigned char tables[8][16] = {};
  unsigned char word_start_bits = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const Prefilter& pf = *pfs[k];
    const auto bit = static_cast<unsigned char>(1u << k);
    // A nibble one of the pattern's groups allows.
    for (int v = 0; v < 64; ++v) {
      if (pf.nibble_tables[v]) tables[v / 16][v % 16] |= bit;
    }
    // The third and fourth bytes' nibbles; any byte for a pattern without those tests.
    for (int v = 0; v < 64; ++v) {
      if (!pf.third_test || pf.later_nibbles[v]) tables[4 + v / 16][v % 16] |= bit;
    }
    if (pf.word_start) word_start_bits |= bit;
  }
  const auto* t = reinterpret_cast<const __m128i*>(tables);
  const __m256i low1 = _mm256_broadcastsi128_si256(_mm_load_si128(t));
  const __m256i high1 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 1));
  const __m256i low2 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 2));
  const __m256i high2 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 3));
  const __m256i low3 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 4));
  const __m256i high3 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 5));
  const __m256i low4 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 6));
  const __m256i high4 = _mm256_broadcastsi128_si256(_mm_load_si128(t + 7));
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i not_word_start = _mm256_set1_epi8(static_cast<char>(~word_start_bits));
  marks[0] = marks_at(pfs, count, p, 0, n);
  std::size_t i = 1;
  for (; i + 35 <= n; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 1));
    const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 2));
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 3));
    const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i - 1));
    __m256i m = _mm256_and_si256(
        _mm256_and_si256(
            _mm256_shuffle_epi8(low1, _mm256_and_si256(x, nibble)),
            _mm256_shuffle_epi8(high1, _mm256_and_si256(_mm256_srli_epi16(x, 4), nibble))),
        _mm256_and_si256(
            _mm256_shuffle_epi8(low2, _mm256_and_si256(y, nibble)),
            _mm256_shuffle_epi8(high2, _mm256_and_si256(_mm256_srli_epi16(y, 4), nibble))));
    m = _mm256_and_si256(
        m, _mm256_and_si256(
               _mm256_shuffle_epi8(low3, _mm256_and_si256(w, nibble)),
               _mm256_shuffle_epi8(high3, _mm256_and_si256(_mm256_srli_epi16(w, 4), nibble))));
    m = _mm256_and_si256(
        m, _mm256_and_si256(
               _mm256_shuffle_epi8(low4, _mm256_and_si256(v, nibble)),
               _mm256_shuffle_epi8(high4, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble))));
    // After an ASCII word character, the word-start prefilters' bits go.
    const __m256i lz = _mm256_or_si256(z, _mm256_set1_epi8(0x20));
    const __m256i letter = _mm256_and_si256(_mm256_cmpgt_epi8(lz, _mm256_set1_epi8('a' - 1)),
                                            _mm256_cmpgt_epi8(_mm256_set1_epi8('z' + 1), lz));
    const __m256i digit = _mm256_and_si256(_mm256_cmpgt_epi8(z, _mm256_set1_epi8('0' - 1)),
                                           _mm256_cmpgt_epi8(_mm256_set1_epi8('9' + 1), z));
    const __m256i under = _mm256_cmpeq_epi8(z, _mm256_set1_epi8('_'));
    const __m256i after_word = _mm256_or_si256(_mm256_or_si256(letter, digit), under);
    m = _mm256_andnot_si256(_mm256_andnot_si256(not_word_start, after_word), m);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(marks + i), m);
  }
  for (; i < n; ++i) marks[i] = marks_at(pfs, count, p, i, n);
}

__attribute__((target("avx2"))) std::size_t next_marked_avx2(const std::uint8_t* marks,
                                                             std::uint8_t mask, std::size_t from,
                                                             std::size_t n) {
  const __m256i m = _mm256_set1_epi8(static_cast<char>(mask));
  const __m256i zero = _mm256_setzero_si256();
  std::size_t i = from;
  // 64 bytes at a time while nothing is found (marks of one pattern are mostly far apart).
  for (; i + 64 <= n; i += 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + i + 32));
    if (!_mm256_testz_si256(_mm256_or_si256(a, b), m)) break;
  }
  for (; i + 32 <= n; i += 32) {
    const __m256i v =
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(marks + i)), m);
    const auto hits = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, zero)));
    if (hits) return i + static_cast<std::size_t>(__builtin_ctz(hits));
  }
  for (; i < n; ++i) {
    if (marks[i] & mask) return i;
  }
  return n;
}
#endif

}  // namespace

bool mark_pair_candidates(const Prefilter* const* prefilters, std::size_t count,
                          std::string_view text, std::uint8_t* marks) {
#if MENDWISE_X86_VECTORS
  if (!have_avx2() || count > 8) return false;
  if (text.empty()) return true;
  mark_blocks_avx2(prefilters, count, reinterpret_cast<const unsigned char*>(text.data()),
                   text.size(), marks);
  return true;
#else
  // Without the vector instructions the patterns scan for their own starts.
  (void)prefilters, (void)count, (void)text, (void)marks;
  return false;
#endif
}

std::size_t next_marked(const std::uint8_t* marks, std::uint8_t mask, std::string_view text,
                        std::size_t from) {
  // Only reached where mark_pair_candidates ran, so AVX2 is there.
#if MENDWISE_X86_VECTORS
  return next_marked_avx2(marks, mask, from, text.size());
#else
  for (std::size_t i = from; i < text.size(); ++i) {
    if (marks[i] & mask) return i;
  }
  return text.size();
#endif
}

}  // namespace mendwise::regex::detail
