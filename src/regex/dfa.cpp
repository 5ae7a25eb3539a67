// Lazy DFA in front of the Pike VM. It runs the unanchored program (a start thread is added
// at every position until a match is seen) as ordered lists of NFA threads, built on demand
// and cached, and answers "where does the leftmost-first match end?". Threads keep the
// priority order of the Pike VM: when a thread reaches the match, the threads of lower
// priority are dropped and no more start threads are added, and the scan goes on while a
// thread of higher priority is in flight; the last match end seen is the end of the
// leftmost-first match. The scan also records the last position where no thread was in
// flight before that match: the match cannot start before it.
//
// The start is found by the same machinery run backward (dfa_reverse_scan): the reversed
// pattern, anchored at the match end, keeping every thread after a match (`longest`), down
// to that lower bound. Of all matches ending there the one found forward starts leftmost,
// since no match at all starts further left; so the longest reversed match gives its start
// whatever the priorities inside the pattern. The Pike VM then runs only when the groups
// are wanted, anchored (at the lower bound first, where matches usually begin, else at the
// start found backward) and stopping at the known end.
//
// A state is the list of instructions reached right after consuming a character (not yet
// closed over empty moves), in priority order, plus whether start threads are still added
// and what the assertions need to know about the character before: is it a word character,
// is it \n, is this the start of the text. Assertions
// are resolved when the next character is known, during the transition, so a transition
// also says whether a match ends just before that character. Transitions are cached for
// ASCII (by byte class); a non-ASCII character's transition is cached by state and
// character in a map of its own, off the hot loop. The bytes 0x80 and above have a class of
// their own whose row entries are never filled, so the hot loop leaves on them without a
// test of its own.
//
// The cache has a budget in bytes (per pattern). When a new state does not fit, the cache
// is flushed and building starts again. A pattern whose states keep overflowing the cache
// makes the DFA slower than the Pike VM, so the DFA gives up (and its memory is freed) when
// a state alone does not fit the budget, or when after a few flushes the text searched since
// the last flush is small against the states built in that time.
//
// While no thread is in flight, the scan jumps ahead with the prefilter (two-byte tests
// or first bytes, SSE2), so most of the text is never looked at one byte at a time.
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "regex/internal.h"
#include "regex/scratch.h"
#include "text/text.h"

namespace mendwise::regex::detail {

namespace {
constexpr int32_t kUnknown = -1;
constexpr int32_t kMatchBit = 1 << 30;      // a match ends before the character
constexpr int32_t kEmptyBit = 1 << 29;      // the target state has no thread in flight
constexpr int32_t kIdMask = (1 << 24) - 1;  // the target row offset
constexpr int32_t kGiveUp = -2;             // compute(): the cache cannot hold the states
// The thrashing test: after this many flushes, the DFA gives up when fewer bytes than
// kMinBytesPerState per state built were searched since the last flush.
constexpr int kMinFlushes = 3;
constexpr std::size_t kMinBytesPerState = 10;
// What an entry of the cache of non-ASCII transitions takes (a node of the map).
constexpr std::size_t kWideEntryBytes = 48;

// kStarting: no match seen yet, so a start thread is added at every position.
enum : uint8_t { kPrevWord = 1, kPrevNL = 2, kAtBegin = 4, kStarting = 8 };
}  // namespace

struct DfaCache;

// A state as looked up: its flags and kernel, held by the cache or about to be added.
struct StateKey {
  uint8_t flags;
  const uint32_t* kernel;
  std::size_t size;
};

uint64_t hash_state(const StateKey& k) {
  uint64_t h = 14695981039346656037ULL ^ k.flags;
  for (std::size_t i = 0; i < k.size; ++i) h = (h ^ k.kernel[i]) * 1099511628211ULL;
  return h ^ (h >> 29);
}

// The set of states by content. It holds state ids and finds their kernels in the cache's
// pool, so that a kernel is kept once (a thousand-step chain has states of a thousand
// threads: the kernels are most of the cache).
struct StateHash {
  using is_transparent = void;
  const DfaCache* cache;
  std::size_t operator()(int32_t id) const;
  std::size_t operator()(const StateKey& k) const { return hash_state(k); }
};
struct StateEq {
  using is_transparent = void;
  const DfaCache* cache;
  StateKey key(int32_t id) const;
  static bool same(const StateKey& a, const StateKey& b) {
    return a.flags == b.flags && a.size == b.size &&
           std::equal(a.kernel, a.kernel + a.size, b.kernel);
  }
  bool operator()(int32_t a, int32_t b) const { return a == b; }
  bool operator()(const StateKey& a, int32_t b) const { return same(a, key(b)); }
  bool operator()(int32_t a, const StateKey& b) const { return same(key(a), b); }
};

struct DfaCache {
  DfaCache() : ids(16, StateHash{this}, StateEq{this}) {}
  DfaCache(const DfaCache&) = delete;
  DfaCache& operator=(const DfaCache&) = delete;

  uint8_t cls[256] = {};
  int stride = 0;
  std::vector<int32_t> trans;          // per state, per byte class
  std::vector<uint32_t> kernel_pool;   // kernels of all states, back to back
  std::vector<uint32_t> kernel_start;  // per state: offset in kernel_pool (+1 sentinel)
  std::vector<uint8_t> flags;          // per state
  std::vector<uint64_t> hashes;        // per state: hash_state of it
  std::unordered_set<int32_t, StateHash, StateEq> ids;
  // Transitions over characters of 0x80 and above: state id << 21 | character.
  std::unordered_map<uint64_t, int32_t> wide;
  int32_t start_ids[16];
  // Work space for computing transitions.
  std::vector<uint32_t> sparse, dense, stack, next;
  uint32_t size = 0;
  std::vector<uint32_t> seen;  // per instruction: the generation that put it in `next`
  uint32_t generation = 0;
  // The budget and what the states take of it; flushes so far, states built and text
  // searched since the last flush (the text of the current scan is counted from scan_from).
  std::size_t budget = 0;
  std::size_t bytes = 0;
  int flushes = 0;
  std::size_t built = 0;
  std::size_t searched = 0;
  std::size_t scan_from = 0;

  void reset() {
    trans.clear();
    kernel_pool.clear();
    kernel_start.assign(1, 0);
    flags.clear();
    hashes.clear();
    ids.clear();
    wide.clear();
    std::fill(std::begin(start_ids), std::end(start_ids), kUnknown);
    bytes = 0;
    built = 0;
    searched = 0;
  }
  std::size_t states() const { return flags.size(); }
  // What a state with a kernel of `n` instructions takes: its row of transitions, its
  // kernel, and its entries in the set and the per-state vectors.
  std::size_t state_bytes(std::size_t n) const {
    return static_cast<std::size_t>(stride) * sizeof(int32_t) + n * sizeof(uint32_t) + 64;
  }
};

std::size_t StateHash::operator()(int32_t id) const {
  return static_cast<std::size_t>(cache->hashes[static_cast<std::size_t>(id)]);
}

StateKey StateEq::key(int32_t id) const {
  const auto i = static_cast<std::size_t>(id);
  const uint32_t begin = cache->kernel_start[i];
  return {cache->flags[i], cache->kernel_pool.data() + begin, cache->kernel_start[i + 1] - begin};
}

void DfaCacheDeleter::operator()(DfaCache* p) const { delete p; }

namespace {

DfaCache& cache_for(const Program& prog, Scratch& s) {
  if (s.dfa) return *s.dfa;
  auto c = std::unique_ptr<DfaCache, DfaCacheDeleter>(new DfaCache());
  // Byte classes: bytes that no instruction, word test or line test tells apart.
  bool boundary[129] = {};
  auto cut = [&](unsigned lo, unsigned hi) {  // [lo, hi] is one side of a distinction
    if (lo > 127) return;
    boundary[lo] = true;
    boundary[std::min(hi, 127u) + 1] = true;
  };
  for (const Inst& in : prog.insts) {
    if (in.op == Op::kChar) cut(in.arg, in.arg);
    if (in.op == Op::kClass) {
      for (const auto& r : prog.classes[in.arg].ranges) cut(r.lo, r.hi);
    }
  }
  cut('\n', '\n');
  cut('0', '9');
  cut('A', 'Z');
  cut('_', '_');
  cut('a', 'z');
  int k = -1;
  for (int b = 0; b < 128; ++b) {
    if (boundary[b] || b == 0) ++k;
    c->cls[b] = static_cast<uint8_t>(k);
  }
  // The class of the bytes 0x80 and above: its column stays kUnknown.
  for (int b = 128; b < 256; ++b) c->cls[b] = static_cast<uint8_t>(k + 1);
  c->stride = k + 2;
  std::size_t n = prog.insts.size();
  c->sparse.assign(n, 0);
  c->dense.assign(n, 0);
  c->seen.assign(n, 0);
  c->budget = prog.dfa_cache_bytes;
  c->reset();
  s.dfa = std::move(c);
  return *s.dfa;
}

// The id of the state (flags, kernel), added to the cache when new. A state that does not
// fit flushes the cache first (`flushed` is then set), unless the DFA should give up:
// kGiveUp. `pos` is the position of the scan, for the thrashing test.
int32_t intern(DfaCache& c, uint8_t flags, const std::vector<uint32_t>& kernel, std::size_t pos,
               bool& flushed) {
  const StateKey key{flags, kernel.data(), kernel.size()};
  auto it = c.ids.find(key);
  if (it != c.ids.end()) return *it;
  const std::size_t need = c.state_bytes(kernel.size());
  const bool ids_full = (c.states() + 1) * static_cast<std::size_t>(c.stride) > kIdMask;
  if (c.bytes + need > c.budget || ids_full) {
    if (need > c.budget) return kGiveUp;  // not even an empty cache holds it
    const std::size_t searched = c.searched + (pos - c.scan_from);
    if (c.flushes >= kMinFlushes && searched < kMinBytesPerState * c.built) return kGiveUp;
    c.reset();
    c.scan_from = pos;
    ++c.flushes;
    flushed = true;
  }
  c.bytes += need;
  ++c.built;
  auto id = static_cast<int32_t>(c.states());
  // The state's parts first: the set finds its hash and kernel through them.
  c.flags.push_back(flags);
  c.hashes.push_back(hash_state(key));
  c.kernel_pool.insert(c.kernel_pool.end(), kernel.begin(), kernel.end());
  c.kernel_start.push_back(static_cast<uint32_t>(c.kernel_pool.size()));
  c.ids.insert(id);
  c.trans.resize(c.trans.size() + static_cast<std::size_t>(c.stride), kUnknown);
  return id;
}

bool kernel_empty(const DfaCache& c, int32_t id) {
  return c.kernel_start[id] == c.kernel_start[id + 1];
}

// The start state for `flags`, or kGiveUp.
int32_t start_state(DfaCache& c, uint8_t flags, std::size_t pos) {
  if (c.start_ids[flags] == kUnknown) {
    static const std::vector<uint32_t> kNone;
    bool flushed = false;
    int32_t id = intern(c, flags, kNone, pos, flushed);
    if (id == kGiveUp) return kGiveUp;
    c.start_ids[flags] = id;
  }
  return c.start_ids[flags];
}

// The flags of a start state after each ASCII byte.
constexpr std::array<uint8_t, 128> kStartFlagsAfter = [] {
  std::array<uint8_t, 128> flags{};
  for (unsigned b = 0; b < 128; ++b) {
    const bool word =
        (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '_';
    flags[b] = static_cast<uint8_t>((word ? kPrevWord : 0) | (b == '\n' ? kPrevNL : 0) | kStarting);
  }
  return flags;
}();

// The flags of a start state at `pos`.
uint8_t flags_before(std::string_view text, std::size_t pos) {
  if (pos == 0) return kAtBegin | kStarting;
  auto b = static_cast<unsigned char>(text[pos - 1]);
  if (b < 0x80) return kStartFlagsAfter[b];
  char32_t prev = decode_before(text, pos);
  return static_cast<uint8_t>((is_word_char(prev) ? kPrevWord : 0) | (prev == '\n' ? kPrevNL : 0) |
                              kStarting);
}

// The row offset of the start state at `pos`, or kGiveUp. Inline: it is asked at every
// place a search jumps to.
inline int32_t start_row(DfaCache& c, std::string_view text, std::size_t pos) {
  const auto b = pos == 0 ? 0x80u : static_cast<unsigned char>(text[pos - 1]);
  const uint8_t flags = b < 0x80 ? kStartFlagsAfter[b] : flags_before(text, pos);
  int32_t id = c.start_ids[flags];
  if (id == kUnknown) id = start_state(c, flags, pos);
  return id == kGiveUp ? kGiveUp : id * c.stride;
}

bool passes(uint32_t a, uint8_t flags, bool have_c, char32_t c) {
  bool next_word = have_c && is_word_char(c);
  bool prev_word = flags & kPrevWord;
  switch (a) {
    case kAssertBeginText:
      return flags & kAtBegin;
    case kAssertEndText:
      return !have_c;
    case kAssertBeginLine:
      return (flags & (kAtBegin | kPrevNL)) != 0;
    case kAssertEndLine:
      return !have_c || c == '\n';
    case kAssertWordBoundary:
      return prev_word != next_word;
    case kAssertNotWordBoundary:
      return prev_word == next_word;
    default:
      return false;
  }
}

// The transition from state `id` over `c` (or over the end of the text when !have_c) at
// position `pos`, or kGiveUp. May flush the cache (then `flushed` is set); the returned id
// is valid in the cache as it is afterwards.
int32_t compute(const Program& prog, DfaCache& c, int32_t id, bool have_c, char32_t ch,
                std::size_t pos, bool& flushed) {
  const uint8_t fl = c.flags[id];
  c.size = 0;
  // The stack pops the threads in priority order: the kernel's first thread first, the
  // start thread (lowest priority) last.
  c.stack.clear();
  if (fl & kStarting) c.stack.push_back(prog.start);
  c.stack.insert(c.stack.end(),
                 std::make_reverse_iterator(c.kernel_pool.begin() + c.kernel_start[id + 1]),
                 std::make_reverse_iterator(c.kernel_pool.begin() + c.kernel_start[id]));
  c.next.clear();
  if (++c.generation == 0) {
    std::fill(c.seen.begin(), c.seen.end(), 0);
    c.generation = 1;
  }
  const uint32_t gen = c.generation;
  auto step = [&](uint32_t to) {
    if (c.seen[to] == gen) return;  // a thread of higher priority is there already
    c.seen[to] = gen;
    c.next.push_back(to);
  };
  bool matched = false;
  while (!c.stack.empty()) {
    uint32_t ip = c.stack.back();
    c.stack.pop_back();
    uint32_t i = c.sparse[ip];
    if (i < c.size && c.dense[i] == ip) continue;
    c.sparse[ip] = c.size;
    c.dense[c.size++] = ip;
    const Inst& in = prog.insts[ip];
    switch (in.op) {
      case Op::kFail:
        break;
      case Op::kMatch:
        matched = true;
        if (!prog.longest) c.stack.clear();  // the threads of lower priority are dropped
        break;
      case Op::kChar:
        if (have_c && ch == in.arg) step(in.out);
        break;
      case Op::kClass:
        if (have_c && prog.classes[in.arg].contains(ch)) step(in.out);
        break;
      case Op::kAny:
        if (have_c) step(in.out);
        break;
      case Op::kAnyNotNL:
        if (have_c && ch != '\n') step(in.out);
        break;
      case Op::kSplit:
        c.stack.push_back(in.arg);
        c.stack.push_back(in.out);
        break;
      case Op::kJmp:
      case Op::kNop:
      case Op::kSave:
        c.stack.push_back(in.out);
        break;
      case Op::kAssert:
        if (passes(in.arg, fl, have_c, ch)) c.stack.push_back(in.out);
        break;
    }
  }
  auto nfl = static_cast<uint8_t>((have_c && is_word_char(ch) ? kPrevWord : 0) |
                                  (have_c && ch == '\n' ? kPrevNL : 0) |
                                  ((fl & kStarting) && !matched ? kStarting : 0));
  // Transitions hold the target's row offset (id x stride), which saves a multiply in the
  // hot loop.
  int32_t next = intern(c, nfl, c.next, pos, flushed);
  if (next == kGiveUp) return kGiveUp;
  next *= c.stride;
  return next | (matched ? kMatchBit : 0) | (c.next.empty() ? kEmptyBit : 0);
}

// The transition from state `id` over the non-ASCII character `ch`: from the cache of such
// transitions, by state and character, while it has room in the budget; else computed. A
// text that repeats a few such characters (a language written in them) then costs what
// ASCII does, however many threads the states hold.
int32_t wide_transition(const Program& prog, DfaCache& c, int32_t id, char32_t ch, std::size_t pos,
                        bool& flushed) {
  const uint64_t key = static_cast<uint64_t>(id) << 21 | ch;
  if (auto it = c.wide.find(key); it != c.wide.end()) return it->second;
  const int32_t t = compute(prog, c, id, true, ch, pos, flushed);
  // After a flush the state `id` is gone; a full budget keeps what it has.
  if (t != kGiveUp && !flushed && c.bytes + kWideEntryBytes <= c.budget) {
    c.wide.emplace(key, t);
    c.bytes += kWideEntryBytes;
  }
  return t;
}

}  // namespace

DfaResult dfa_scan(const Program& prog, std::string_view text, std::size_t start,
                   const std::uint8_t* marks, std::uint8_t mark_mask) {
  Scratch& s = scratch_for(prog);
  DfaCache& c = cache_for(prog, s);
  c.scan_from = start;
  const Prefilter& pf = prog.prefilter;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const bool skip_pairs = !pf.pairs.empty();
  // Jumping ahead pays when a scan is faster than the DFA: SIMD scans (two-byte tests, up
  // to three first bytes) or a table scan over a small set of first bytes.
  const bool skip_first = !pf.can_match_empty && pf.first_byte_count <= 16;
  const bool skipping = skip_pairs || skip_first;

  const int stride = c.stride;
  std::size_t p = start;
  std::size_t lower = start;
  std::size_t end = kNoPos;  // the last match end seen
  // Every way out counts the text searched, for the thrashing test.
  auto done = [&](DfaResult::Kind kind) {
    c.searched += p - c.scan_from;
    if (kind == DfaResult::kMatch || (kind == DfaResult::kNoMatch && end != kNoPos)) {
      return DfaResult{DfaResult::kMatch, end, lower};
    }
    return DfaResult{kind};
  };
  int32_t st = start_row(c, text, p);  // the row offset of the state
  if (st == kGiveUp) return done(DfaResult::kGaveUp);
  bool empty = true;
  bool flushed = false;
  while (true) {
    if (empty && end == kNoPos) {
      // No thread in flight and no match yet: the leftmost match starts here or later.
      // Jump to the next position where a match can begin.
      if (skipping) {
        std::size_t q = !skip_pairs ? next_candidate(pf, text, p)
                        : marks     ? next_marked(marks, mark_mask, text, p)
                                    : next_pair_candidate(pf, text, p);
        if (q >= n) {
          p = n;
          return done(DfaResult::kNoMatch);
        }
        if (q != p) {
          p = q;
          st = start_row(c, text, p);
          if (st == kGiveUp) return done(DfaResult::kGaveUp);
        }
      }
      lower = p;
    }
    if (p >= n) {
      int32_t t = compute(prog, c, st / stride, false, 0, p, flushed);
      if (t == kGiveUp) return done(DfaResult::kGaveUp);
      if (t & kMatchBit) end = n;
      return done(DfaResult::kNoMatch);
    }
    // Hot loop over ASCII with cached transitions. Before the first match, a state without
    // a thread in flight moves `lower` (or, when skipping, leaves the loop to jump ahead);
    // after it, such a state is the end of the search.
    // Besides the row offset a transition holds only flags and the sign bit of kUnknown
    // (also the transition of every byte of 0x80 and above).
    const int32_t* trans = c.trans.data();
    const uint8_t* cls = c.cls;
    int32_t t = kUnknown;
    constexpr int32_t kFlagBits = ~kIdMask;
    if (skipping || end != kNoPos) {
      // A transition with no flag is the target's row offset itself.
      while (p < n) {
        t = trans[static_cast<std::size_t>(st) + cls[bytes[p]]];
        if (t & kFlagBits) break;
        st = t;
        ++p;
      }
      if (p < n && (t & kFlagBits) == kEmptyBit && end == kNoPos) {
        // No thread is left and none matched: on to the next place a match can begin.
        st = t & kIdMask;
        ++p;
        empty = true;
        continue;
      }
    } else {
      while (p < n) {
        t = trans[static_cast<std::size_t>(st) + cls[bytes[p]]];
        if (t & (kFlagBits & ~kEmptyBit)) break;
        st = t & kIdMask;
        ++p;
        if (t & kEmptyBit) lower = p;
      }
    }
    if (p >= n) {
      empty = kernel_empty(c, st / stride);
      continue;
    }
    unsigned char b = bytes[p];
    std::size_t len = 1;
    flushed = false;
    if (b < 0x80) {
      t = c.trans[static_cast<std::size_t>(st) + c.cls[b]];
      if (t < 0) {
        t = compute(prog, c, st / stride, true, b, p, flushed);
        // After a flush the row of `st` is gone.
        if (t != kGiveUp && !flushed) c.trans[static_cast<std::size_t>(st) + c.cls[b]] = t;
      }
    } else {
      std::size_t q = p;
      char32_t ch = text::decode(text, q);
      len = q - p;
      t = wide_transition(prog, c, st / stride, ch, p, flushed);
    }
    if (t == kGiveUp) return done(DfaResult::kGaveUp);
    if (t & kMatchBit) end = p;
    st = t & kIdMask;
    empty = (t & kEmptyBit) != 0;
    if (empty && end != kNoPos) return done(DfaResult::kMatch);
    p += len;
  }
}

ReverseResult dfa_reverse_scan(const Program& rev, std::string_view text, std::size_t end,
                               std::size_t lower) {
  Scratch& s = scratch_for(rev);
  DfaCache& c = cache_for(rev, s);
  // Positions for the thrashing test count the text searched backward from `end`.
  c.scan_from = 0;
  std::size_t p = end;
  std::size_t best = kNoPos;
  auto done = [&](bool gave_up) {
    c.searched += end - p - c.scan_from;
    return ReverseResult{gave_up ? ReverseResult::kGaveUp : ReverseResult::kDone, best};
  };
  // The character after `end` plays the part of the one before in a forward scan. The start
  // state holds the program's entry as its one thread and adds no more: the scan is anchored.
  uint8_t flags = 0;
  if (end == text.size()) {
    flags = kAtBegin;
  } else {
    std::size_t q = end;
    const char32_t next = text::decode(text, q);
    flags =
        static_cast<uint8_t>((is_word_char(next) ? kPrevWord : 0) | (next == '\n' ? kPrevNL : 0));
  }
  if (c.start_ids[flags] == kUnknown) {
    const std::vector<uint32_t> entry{rev.start};
    bool flushed = false;
    const int32_t id = intern(c, flags, entry, 0, flushed);
    if (id == kGiveUp) return done(true);
    c.start_ids[flags] = id;
  }
  int32_t st = c.start_ids[flags];  // a state id here, not a row offset
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  while (true) {
    // The character before p, which the threads consume next; at `lower` it is only looked
    // at, for the assertions of a match that starts there.
    const bool have_c = p > 0;
    char32_t ch = 0;
    std::size_t len = 1;
    if (have_c) {
      const unsigned char b = bytes[p - 1];
      ch = b;
      if (b >= 0x80) {
        std::size_t q = p - 1;
        while (q > 0 && (bytes[q] & 0xC0) == 0x80) --q;
        len = p - q;
        ch = text::decode(text, q);  // q is where the character starts
      }
    }
    int32_t t = kUnknown;
    bool flushed = false;
    const std::size_t row = static_cast<std::size_t>(st) * static_cast<std::size_t>(c.stride);
    if (have_c && ch < 0x80) t = c.trans[row + c.cls[ch]];
    if (t < 0) {
      t = compute(rev, c, st, have_c, ch, end - p, flushed);
      if (t == kGiveUp) return done(true);
      if (have_c && ch < 0x80 && !flushed) c.trans[row + c.cls[ch]] = t;
    }
    if (t & kMatchBit) best = p;
    if (p <= lower || (t & kEmptyBit)) return done(false);
    st = (t & kIdMask) / c.stride;
    p -= len;
  }
}

}  // namespace mendwise::regex::detail
