// Pike VM: simulates the program over the text one code point at a time, keeping every
// live thread in priority order with its capture slots (at most one thread per
// instruction), so the time is O(text x program) whatever the pattern. Leftmost-first:
// once a thread matches, the threads of lower priority are dropped and no new start
// threads are added. Epsilon closures use an explicit stack that also restores capture
// slots on the way back (as in Rust's regex-automata), so a thread's slots are copied
// only when it reaches an instruction that consumes a character.
#include <cstring>

#include "regex/internal.h"
#include "regex/scratch.h"
#include "text/text.h"

namespace mendwise::regex::detail {

Program::Program() = default;
Program::~Program() = default;
Program::Program(Program&&) noexcept = default;
Program& Program::operator=(Program&&) noexcept = default;

namespace {

struct Look {
  std::size_t pos;
  bool at_begin, at_end;
  bool prev_nl, next_nl;
  bool prev_word, next_word;
};

inline bool check(uint32_t a, const Look& l) {
  switch (a) {
    case kAssertBeginText:
      return l.at_begin;
    case kAssertEndText:
      return l.at_end;
    case kAssertBeginLine:
      return l.at_begin || l.prev_nl;
    case kAssertEndLine:
      return l.at_end || l.next_nl;
    case kAssertWordBoundary:
      return l.prev_word != l.next_word;
    case kAssertNotWordBoundary:
      return l.prev_word == l.next_word;
    default:
      return false;
  }
}

// Adds the thread at `ip` and everything reachable from it without consuming a character
// to `list`, in priority order. `curr` holds the thread's `nslots` slots and is restored on
// return.
void add_thread(const Program& prog, Scratch& s, ThreadList& list, uint32_t ip0, const Look& look,
                std::size_t* curr, std::size_t nslots) {
  auto& stack = s.stack;
  stack.clear();
  stack.push_back({ip0, kNoPos, false});
  while (!stack.empty()) {
    Scratch::Frame fr = stack.back();
    stack.pop_back();
    if (fr.restore) {
      curr[fr.ip] = fr.value;
      continue;
    }
    uint32_t ip = fr.ip;
    while (true) {
      if (list.contains(ip)) break;
      list.insert(ip);
      const Inst& in = prog.insts[ip];
      switch (in.op) {
        case Op::kFail:
          break;
        case Op::kMatch:
        case Op::kChar:
        case Op::kClass:
        case Op::kAny:
        case Op::kAnyNotNL:
          std::memcpy(list.slots_of(ip, nslots), curr, nslots * sizeof(std::size_t));
          break;
        case Op::kSplit:
          stack.push_back({in.arg, kNoPos, false});
          ip = in.out;
          continue;
        case Op::kJmp:
        case Op::kNop:
          ip = in.out;
          continue;
        case Op::kSave:
          if (in.arg < nslots) {
            stack.push_back({in.arg, curr[in.arg], true});
            curr[in.arg] = look.pos;
          }
          ip = in.out;
          continue;
        case Op::kAssert:
          if (check(in.arg, look)) {
            ip = in.out;
            continue;
          }
          break;
      }
      break;
    }
  }
}

// The code point at byte `at` (< text size) of valid UTF-8; its length goes to `len`.
inline char32_t decode_at(std::string_view text, std::size_t at, std::size_t& len) {
  const auto b = static_cast<unsigned char>(text[at]);
  if (b < 0x80) {
    len = 1;
    return b;
  }
  std::size_t q = at;
  char32_t c = text::decode(text, q);
  len = q - at;
  return c;
}

// Moves every thread of `clist` that accepts `cur` to `nlist` (with its closure under
// `next_look`), in priority order. A thread at Match records its slots in `s.best` and
// drops the threads of lower priority, and `matched` is set.
inline void step_threads(const Program& prog, Scratch& s, ThreadList& clist, ThreadList& nlist,
                         char32_t cur, const Look& next_look, std::size_t nslots, bool& matched) {
  for (uint32_t i = 0; i < clist.size; ++i) {
    uint32_t ip = clist.dense[i];
    const Inst& in = prog.insts[ip];
    bool step = false;
    switch (in.op) {
      case Op::kMatch:
        std::memcpy(s.best.data(), clist.slots_of(ip, nslots), nslots * sizeof(std::size_t));
        matched = true;
        i = clist.size;  // drop the threads of lower priority
        continue;
      case Op::kChar:
        step = cur == in.arg;
        break;
      case Op::kClass:
        step = prog.classes[in.arg].contains(cur);
        break;
      case Op::kAny:
        step = true;
        break;
      case Op::kAnyNotNL:
        step = cur != '\n';
        break;
      default:
        break;
    }
    if (step) {
      std::size_t* from = clist.slots_of(ip, nslots);
      std::memcpy(s.curr.data(), from, nslots * sizeof(std::size_t));
      add_thread(prog, s, nlist, in.out, next_look, s.curr.data(), nslots);
    }
  }
}

// At the end of the text (or at the limit) only a Match can still fire: records the slots
// of the first thread at Match in `s.best` and returns whether there is one.
inline bool match_in_place(const Program& prog, Scratch& s, ThreadList& clist, std::size_t nslots) {
  for (uint32_t i = 0; i < clist.size; ++i) {
    uint32_t ip = clist.dense[i];
    if (prog.insts[ip].op == Op::kMatch) {
      std::memcpy(s.best.data(), clist.slots_of(ip, nslots), nslots * sizeof(std::size_t));
      return true;
    }
  }
  return false;
}

}  // namespace

Scratch& scratch_for(const Program& prog) {
  if (!prog.scratch) {
    auto s = std::make_unique<Scratch>();
    s->nslots = 2 * static_cast<std::size_t>(prog.captures + 1);
    // The thread lists (the larger part) are made by the first pike_search: most searches
    // end in the DFA.
    s->curr.assign(s->nslots, kNoPos);
    s->best.assign(s->nslots, kNoPos);
    prog.scratch = std::move(s);
  }
  return *prog.scratch;
}

bool pike_search(const Program& prog, std::string_view text, std::size_t start, bool anchored,
                 std::size_t* slots, std::size_t limit, bool groups) {
  Scratch& s = scratch_for(prog);
  if (s.a.sparse.size() != prog.insts.size()) {
    s.a.init(prog.insts.size(), s.nslots);
    s.b.init(prog.insts.size(), s.nslots);
  }
  const std::size_t n = text.size();
  // Without groups only group 0 is tracked: the slot rows are used with a shorter stride.
  const std::size_t nslots = groups ? s.nslots : 2;
  const Prefilter& pf = prog.prefilter;
  const bool words = prog.has_word_assert;
  ThreadList* clist = &s.a;
  ThreadList* nlist = &s.b;
  clist->clear();
  nlist->clear();
  bool matched = false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());

  std::size_t pos = start;
  // The character before `pos` (prev), the one at `pos` (cur, with its length).
  bool have_prev = false, have_cur = false;
  char32_t prev = 0, cur = 0;
  std::size_t cur_len = 0;
  auto load = [&](std::size_t at) {
    have_prev = at > 0;
    prev = have_prev ? decode_before(text, at) : 0;
    have_cur = at < n;
    if (have_cur) cur = decode_at(text, at, cur_len);
  };
  load(pos);
  const bool skip = !pf.can_match_empty && !anchored && pf.first_byte_count < 256;

  while (true) {
    if (clist->size == 0) {
      if (matched || (anchored && pos != start)) break;
      if (skip && pos < n && !pf.first_bytes[bytes[pos]]) {
        std::size_t q = next_candidate(pf, text, pos);
        if (q >= n || q >= limit) break;  // the match is not empty: it would end after
        pos = q;
        load(pos);
      }
    }
    Look look{pos,
              pos == 0,
              pos == n,
              have_prev && prev == '\n',
              have_cur && cur == '\n',
              words && have_prev && is_word_char(prev),
              words && have_cur && is_word_char(cur)};
    if (!matched && (!anchored || pos == start)) {
      std::fill(s.curr.begin(), s.curr.end(), kNoPos);
      add_thread(prog, s, *clist, prog.start, look, s.curr.data(), nslots);
    }
    if (clist->size == 0 && !have_cur) break;
    // The character after `cur`, for the assertions of the threads that step over `cur`.
    std::size_t next_pos = pos + cur_len;
    bool have_next = have_cur && next_pos < n;
    char32_t nxt = 0;
    std::size_t nxt_len = 0;
    if (have_next) nxt = decode_at(text, next_pos, nxt_len);
    const bool stepping = have_cur && pos < limit;
    if (clist->size != 0 && stepping) {
      Look next_look{next_pos,
                     false,
                     next_pos == n,
                     cur == '\n',
                     have_next && nxt == '\n',
                     words && is_word_char(cur),
                     words && have_next && is_word_char(nxt)};
      step_threads(prog, s, *clist, *nlist, cur, next_look, nslots, matched);
    } else if (match_in_place(prog, s, *clist, nslots)) {
      matched = true;
    }
    std::swap(clist, nlist);
    nlist->clear();
    if (!stepping) break;
    pos = next_pos;
    have_prev = true;
    prev = cur;
    have_cur = have_next;
    cur = nxt;
    cur_len = nxt_len;
  }
  if (matched) std::memcpy(slots, s.best.data(), nslots * sizeof(std::size_t));
  return matched;
}

}  // namespace mendwise::regex::detail
