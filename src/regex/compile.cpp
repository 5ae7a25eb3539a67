// Compiler: syntax tree -> program (Thompson construction). The tree is walked with an
// explicit task stack; counted repetitions compile their operand once per copy. The size of
// the program is worked out from the tree first, nested repetitions multiplied out, so a
// pattern over the limit is refused before anything is built. Dangling
// exits of a fragment are threaded through the unfilled instruction fields themselves
// (as in RE2), so joining two fragments costs O(1). Instruction 0 is a shared Fail.
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "regex/internal.h"
#include "text/text.h"

namespace mendwise::regex::detail {

namespace {

// A hole is (instruction << 1 | field), field 0 = out, 1 = arg; 0 means "none".
struct PatchList {
  uint32_t head = 0;
  uint32_t tail = 0;
};

struct Frag {
  uint32_t start = 0;
  PatchList out;
};

class Compiler {
 public:
  explicit Compiler(const Tree& tree) : tree_(tree) {}
  std::expected<Program, Error> run();

 private:
  uint32_t& field(uint32_t hole) {
    Inst& in = prog_.insts[hole >> 1];
    return (hole & 1) ? in.arg : in.out;
  }
  void patch(PatchList l, uint32_t target) {
    for (uint32_t h = l.head; h != 0;) {
      uint32_t next = field(h);
      field(h) = target;
      h = next;
    }
  }
  PatchList append(PatchList a, PatchList b) {
    if (a.head == 0) return b;
    if (b.head == 0) return a;
    field(a.tail) = b.head;
    return {a.head, b.tail};
  }
  uint32_t emit(Op op, uint32_t arg = 0) {
    if (prog_.insts.size() >= kMaxInsts) {
      too_big_ = true;
      return 0;
    }
    prog_.insts.push_back(Inst{op, 0, arg});
    return static_cast<uint32_t>(prog_.insts.size() - 1);
  }
  static PatchList hole(uint32_t inst, uint32_t which) {
    uint32_t h = inst << 1 | which;
    return {h, h};
  }
  // A one-exit instruction: the exit is its `out` field.
  Frag single(Op op, uint32_t arg = 0) {
    uint32_t i = emit(op, arg);
    if (i == 0) return {};
    return {i, hole(i, 0)};
  }
  Frag empty() { return single(Op::kNop); }
  Frag cat(Frag a, Frag b) {
    if (a.start == 0 && a.out.head == 0) return a;  // a never matches
    patch(a.out, b.start);
    return {a.start, b.out};
  }
  Frag quest(Frag x, bool greedy);
  Frag star(Frag x, bool greedy);
  Frag plus(Frag x, bool greedy);
  Frag leaf(const Node& n);
  Frag class_frag(const CharSet& set);

  uint64_t measure();
  static uint32_t copies_of(const Node& n);
  Frag compile_tree();
  Frag combine(const Node& n, const std::vector<Frag>& kids, uint32_t open);
  Frag alternate(const std::vector<Frag>& kids);
  Frag repeat(const Node& n, const std::vector<Frag>& kids);
  Frag bounded(const Node& n, const std::vector<Frag>& kids);
  void wrap(Frag body);
  static std::unexpected<Error> too_large();
  static std::unexpected<Error> too_many_groups();

  const Tree& tree_;
  Program prog_;
  std::vector<bool> nullable_;       // node -> can match the empty text
  std::vector<uint32_t> class_map_;  // tree class -> program class
  bool too_big_ = false;
};

Frag Compiler::quest(Frag x, bool greedy) {
  uint32_t s = emit(Op::kSplit);
  if (s == 0) return {};
  if (greedy) {
    prog_.insts[s].out = x.start;
    return {s, append(x.out, hole(s, 1))};
  }
  prog_.insts[s].arg = x.start;
  return {s, append(hole(s, 0), x.out)};
}

// x* for an x that cannot match the empty text: one split that loops.
Frag Compiler::star(Frag x, bool greedy) {
  uint32_t s = emit(Op::kSplit);
  if (s == 0) return {};
  patch(x.out, s);
  if (greedy) {
    prog_.insts[s].out = x.start;
    return {s, hole(s, 1)};
  }
  prog_.insts[s].arg = x.start;
  return {s, hole(s, 0)};
}

Frag Compiler::plus(Frag x, bool greedy) {
  Frag loop = star(x, greedy);
  return {x.start, loop.out};
}

Frag Compiler::class_frag(const CharSet& set) {
  const auto& r = set.ranges();
  // A class without members never matches; it is still an instruction of its own, so that
  // repeating it costs what repeating any other class costs.
  if (r.empty()) return single(Op::kFail);
  if (r.size() == 1 && r[0].lo == r[0].hi) return single(Op::kChar, r[0].lo);
  if (r.size() == 1 && r[0].lo == 0 && r[0].hi == kMaxRune) return single(Op::kAny);
  if (r.size() == 2 && r[0].lo == 0 && r[0].hi == '\n' - 1 && r[1].lo == '\n' + 1 &&
      r[1].hi == kMaxRune) {
    return single(Op::kAnyNotNL);
  }
  ProgClass pc(r);
  for (const auto& range : r) {
    for (char32_t c = range.lo; c <= range.hi && c < 128; ++c) pc.ascii[c >> 6] |= 1ULL << (c & 63);
  }
  prog_.classes.push_back(std::move(pc));
  return single(Op::kClass, static_cast<uint32_t>(prog_.classes.size() - 1));
}

Frag Compiler::leaf(const Node& n) {
  switch (n.kind) {
    case NodeKind::kEmpty:
      return empty();
    case NodeKind::kLiteral:
      return single(Op::kChar, n.rune);
    case NodeKind::kClass: {
      // Copies of one class (from counted repetitions) share one table.
      if (class_map_.empty()) class_map_.assign(tree_.classes.size(), UINT32_MAX);
      uint32_t& slot = class_map_[n.cls];
      if (slot != UINT32_MAX) return single(Op::kClass, slot);
      std::size_t before = prog_.classes.size();
      Frag f = class_frag(tree_.classes[n.cls]);
      if (prog_.classes.size() > before) slot = static_cast<uint32_t>(before);
      return f;
    }
    case NodeKind::kAnyChar:
      return single(Op::kAny);
    case NodeKind::kAnyCharNotNL:
      return single(Op::kAnyNotNL);
    case NodeKind::kBeginText:
      return single(Op::kAssert, kAssertBeginText);
    case NodeKind::kEndText:
      return single(Op::kAssert, kAssertEndText);
    case NodeKind::kBeginLine:
      return single(Op::kAssert, kAssertBeginLine);
    case NodeKind::kEndLine:
      return single(Op::kAssert, kAssertEndLine);
    case NodeKind::kWordBoundary:
      prog_.has_word_assert = true;
      return single(Op::kAssert, kAssertWordBoundary);
    case NodeKind::kNotWordBoundary:
      prog_.has_word_assert = true;
      return single(Op::kAssert, kAssertNotWordBoundary);
    default:
      assert(false);
      return {};
  }
}

std::expected<Program, Error> Compiler::run() {
  const uint64_t total = measure();
  if (total > kMaxInsts) return too_large();
  const std::size_t slots = 2 * static_cast<std::size_t>(tree_.captures + 1);
  if (total * slots > kMaxCaptureSlots) return too_many_groups();

  prog_.insts.push_back(Inst{Op::kFail, 0, 0});
  prog_.captures = tree_.captures;
  prog_.names = tree_.names;
  prog_.insts.reserve(total);
  const Frag body = compile_tree();
  if (too_big_) return too_large();
  wrap(body);
  if (too_big_) return too_large();
  if (prog_.insts.size() * slots > kMaxCaptureSlots) return too_many_groups();
  return std::move(prog_);
}

// Children always precede their parents in the node vector, so one forward pass gives
// every node's "can match the empty text" (into `nullable_`) and the number of instructions
// it compiles to (exactly what the construction emits; counted only up to just over the
// limit). Returns the size of the whole program.
uint64_t Compiler::measure() {
  const auto& nodes = tree_.nodes;
  static constexpr uint64_t kOver = kMaxInsts + 1;
  auto add = [](uint64_t a, uint64_t b) { return std::min(a + b, kOver); };
  auto times = [](uint64_t a, uint64_t k) { return k != 0 && a > kOver / k ? kOver : a * k; };
  nullable_.assign(nodes.size(), false);
  std::vector<uint64_t> size(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const Node& n = nodes[i];
    size[i] = 1;  // a leaf is one instruction
    switch (n.kind) {
      case NodeKind::kLiteral:
      case NodeKind::kClass:
      case NodeKind::kAnyChar:
      case NodeKind::kAnyCharNotNL:
        nullable_[i] = false;
        break;
      case NodeKind::kConcat:
      case NodeKind::kAlternate:
        nullable_[i] = n.kind == NodeKind::kConcat
                           ? std::all_of(n.children.begin(), n.children.end(),
                                         [&](uint32_t c) { return nullable_[c]; })
                           : std::any_of(n.children.begin(), n.children.end(),
                                         [&](uint32_t c) { return nullable_[c]; });
        // An alternation adds one split per alternative but the last.
        size[i] = n.kind == NodeKind::kConcat ? 0 : n.children.size() - 1;
        for (uint32_t c : n.children) size[i] = add(size[i], size[c]);
        break;
      case NodeKind::kRepeat: {
        const uint32_t c = n.children[0];
        nullable_[i] = n.min == 0 || nullable_[c];
        const auto min = static_cast<uint64_t>(n.min), max = static_cast<uint64_t>(n.max);
        if (n.max == -1 && n.min == 0) {
          size[i] = add(size[c], nullable_[c] ? 2 : 1);  // x* or (x+)?
        } else if (n.max == -1) {
          size[i] = add(times(size[c], min), 1);  // min copies, the last one looping
        } else if (n.max == 0) {
          size[i] = 1;  // an empty instruction
        } else if (n.min == 0 && n.max == 1) {
          size[i] = add(size[c], 1);
        } else {
          // max copies, a split before each optional one and their shared exit.
          size[i] = add(times(size[c], max), max > min ? max - min + 1 : 0);
        }
        break;
      }
      case NodeKind::kCapture:
        nullable_[i] = nullable_[n.children[0]];
        size[i] = add(size[n.children[0]], 2);
        break;
      default:
        nullable_[i] = true;
        break;
    }
  }
  // Around the body: the shared Fail, Save 0, Save 1 and Match.
  return add(size[tree_.root], 4);
}

// How many fragments of its children a node is built from.
uint32_t Compiler::copies_of(const Node& n) {
  switch (n.kind) {
    case NodeKind::kConcat:
    case NodeKind::kAlternate:
      return static_cast<uint32_t>(n.children.size());
    case NodeKind::kCapture:
      return 1;
    case NodeKind::kRepeat:
      if (n.max == -1) return n.min == 0 ? 1 : static_cast<uint32_t>(n.min);
      return static_cast<uint32_t>(n.max);
    default:
      return 0;
  }
}

// Compiles the whole tree into one fragment, without recursion: each task compiles one
// node; it asks for `copies_of` fragments of its children, which pile up on `results`,
// then combines them. Stops early (with `too_big_` set) when the program is full.
Frag Compiler::compile_tree() {
  const auto& nodes = tree_.nodes;
  struct Task {
    uint32_t node;
    uint32_t requested = 0;  // child compilations started so far
    uint32_t total = 0;      // child compilations needed
    uint32_t open = 0;       // Save instruction emitted before a capture's body
  };
  std::vector<Task> tasks;
  std::vector<Frag> results;
  tasks.push_back({tree_.root, 0, copies_of(nodes[tree_.root]), 0});
  while (!tasks.empty() && !too_big_) {
    Task& t = tasks.back();
    const Node& n = nodes[t.node];
    if (t.requested == 0 && n.kind == NodeKind::kCapture && t.open == 0) {
      t.open = emit(Op::kSave, static_cast<uint32_t>(2 * n.cap));
      if (too_big_) break;
    }
    if (t.requested < t.total) {
      uint32_t child = n.kind == NodeKind::kRepeat || n.kind == NodeKind::kCapture
                           ? n.children[0]
                           : n.children[t.requested];
      ++t.requested;
      tasks.push_back({child, 0, copies_of(nodes[child]), 0});
      continue;
    }
    // All child fragments are on `results`; combine them.
    std::vector<Frag> kids(results.end() - t.total, results.end());
    results.resize(results.size() - t.total);
    const Frag f = combine(n, kids, t.open);
    tasks.pop_back();
    results.push_back(f);
  }
  return too_big_ ? Frag{} : results.back();
}

// Builds node `n` from the fragments of its children; `open` is the Save already
// emitted in front of a capture's body.
Frag Compiler::combine(const Node& n, const std::vector<Frag>& kids, uint32_t open) {
  switch (n.kind) {
    case NodeKind::kConcat: {
      Frag f = kids[0];
      for (std::size_t k = 1; k < kids.size(); ++k) f = cat(f, kids[k]);
      return f;
    }
    case NodeKind::kAlternate:
      return alternate(kids);
    case NodeKind::kCapture: {
      uint32_t close = emit(Op::kSave, static_cast<uint32_t>(2 * n.cap + 1));
      if (close == 0) return {};
      patch(kids[0].out, close);
      prog_.insts[open].out = kids[0].start;
      return {open, hole(close, 0)};
    }
    case NodeKind::kRepeat:
      return repeat(n, kids);
    default:
      return leaf(n);
  }
}

// s1: split(a1, s2), s2: split(a2, ...), last: an.
Frag Compiler::alternate(const std::vector<Frag>& kids) {
  Frag f = kids.back();
  for (std::size_t k = kids.size() - 1; k-- > 0;) {
    uint32_t s = emit(Op::kSplit);
    if (s == 0) break;
    prog_.insts[s].out = kids[k].start;
    prog_.insts[s].arg = f.start;
    f = {s, append(kids[k].out, f.out)};
  }
  return f;
}

// x*, x+, x{min,} and x? from the copies of x in `kids`; x{min,max} is `bounded`.
Frag Compiler::repeat(const Node& n, const std::vector<Frag>& kids) {
  if (n.max == -1) {
    if (n.min == 0) {
      // x* where x can match empty is compiled as (x+)?, so that an empty iteration
      // is recorded in x's groups.
      return nullable_[n.children[0]] ? quest(plus(kids[0], n.greedy), n.greedy)
                                      : star(kids[0], n.greedy);
    }
    // min - 1 plain copies, then one that loops.
    Frag last = plus(kids[n.min - 1], n.greedy);
    Frag f = kids[0];
    for (int k = 1; k < n.min - 1; ++k) f = cat(f, kids[k]);
    return n.min == 1 ? last : cat(f, last);
  }
  if (n.max == 0) return empty();
  if (n.min == 0 && n.max == 1) return quest(kids[0], n.greedy);
  return bounded(n, kids);
}

// x{min,max}: min copies, then max-min optional copies, each optional one leading into the
// next, all leaving to one shared exit.
Frag Compiler::bounded(const Node& n, const std::vector<Frag>& kids) {
  const int min = n.min, max = n.max;
  Frag f;
  bool have = false;
  for (int k = 0; k < min; ++k) {
    f = have ? cat(f, kids[k]) : kids[k];
    have = true;
  }
  if (max <= min) return f;
  Frag exit = empty();
  PatchList prev_end = have ? f.out : PatchList{};
  uint32_t first_union = 0;
  for (int k = min; k < max; ++k) {
    uint32_t s = emit(Op::kSplit);
    if (s == 0) break;
    if (n.greedy) {
      prog_.insts[s].out = kids[k].start;
      prog_.insts[s].arg = exit.start;
    } else {
      prog_.insts[s].out = exit.start;
      prog_.insts[s].arg = kids[k].start;
    }
    if (k == min && !have) {
      first_union = s;
    } else {
      patch(prev_end, s);
    }
    prev_end = kids[k].out;
  }
  patch(prev_end, exit.start);
  if (!have) f.start = first_union;
  f.out = exit.out;
  return f;
}

// Puts the body between Save 0 and Save 1, followed by Match, and starts the program there.
void Compiler::wrap(Frag body) {
  uint32_t s0 = emit(Op::kSave, 0);
  uint32_t s1 = emit(Op::kSave, 1);
  uint32_t m = emit(Op::kMatch);
  if (too_big_) return;
  prog_.insts[s0].out = body.start;
  patch(body.out, s1);
  prog_.insts[s1].out = m;
  prog_.start = s0;
}

std::unexpected<Error> Compiler::too_large() {
  return make_error("pattern too large: the compiled program exceeds " + std::to_string(kMaxInsts) +
                    " instructions");
}

std::unexpected<Error> Compiler::too_many_groups() {
  return make_error("pattern too large: too many capture groups for its size");
}

std::string rune_text(char32_t c) {
  if (c >= 0x20 && c < 0x7F && c != '\'' && c != '\\') return std::string(1, static_cast<char>(c));
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  return buf;
}

}  // namespace

std::expected<Program, Error> compile(const Tree& tree) { return Compiler(tree).run(); }

Tree reverse_tree(const Tree& tree) {
  Tree rev = tree;
  // No groups: the reversed program only finds where matches start, and without groups its
  // searchers' tables stay small.
  rev.captures = 0;
  rev.names.assign(1, std::string());
  for (Node& n : rev.nodes) {
    switch (n.kind) {
      case NodeKind::kCapture:
        n.kind = NodeKind::kConcat;  // of its one child
        break;
      case NodeKind::kConcat:
        std::reverse(n.children.begin(), n.children.end());
        break;
      case NodeKind::kBeginText:
        n.kind = NodeKind::kEndText;
        break;
      case NodeKind::kEndText:
        n.kind = NodeKind::kBeginText;
        break;
      case NodeKind::kBeginLine:
        n.kind = NodeKind::kEndLine;
        break;
      case NodeKind::kEndLine:
        n.kind = NodeKind::kBeginLine;
        break;
      default:
        break;
    }
  }
  return rev;
}

std::string dump(const Program& prog) {
  static constexpr const char* kAssertNames[] = {
      "begin-text", "end-text", "begin-line", "end-line", "word-boundary", "not-word-boundary"};
  std::string out;
  for (std::size_t i = 0; i < prog.insts.size(); ++i) {
    const Inst& in = prog.insts[i];
    std::string line = std::to_string(i);
    if (i == prog.start) line += '*';
    line += ": ";
    switch (in.op) {
      case Op::kFail:
        line += "fail";
        break;
      case Op::kMatch:
        line += "match";
        break;
      case Op::kChar:
        line += "char '";
        line += rune_text(in.arg);
        line += "' -> ";
        line += std::to_string(in.out);
        break;
      case Op::kClass: {
        line += "class [";
        for (const auto& r : prog.classes[in.arg].ranges) {
          line += rune_text(r.lo);
          if (r.hi != r.lo) {
            line += '-';
            line += rune_text(r.hi);
          }
        }
        line += "] -> ";
        line += std::to_string(in.out);
        break;
      }
      case Op::kAny:
        line += "any -> ";
        line += std::to_string(in.out);
        break;
      case Op::kAnyNotNL:
        line += "any-not-nl -> ";
        line += std::to_string(in.out);
        break;
      case Op::kSplit:
        line += "split ";
        line += std::to_string(in.out);
        line += ", ";
        line += std::to_string(in.arg);
        break;
      case Op::kJmp:
      case Op::kNop:
        line += "nop -> ";
        line += std::to_string(in.out);
        break;
      case Op::kSave:
        line += "save ";
        line += std::to_string(in.arg);
        line += " -> ";
        line += std::to_string(in.out);
        break;
      case Op::kAssert:
        line += std::string("assert ");
        line += kAssertNames[in.arg];
        line += " -> ";
        line += std::to_string(in.out);
        break;
    }
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace mendwise::regex::detail
