// Internal interfaces of the regular-expression engine, shared by its stages only:
// character sets (charset.cpp), the syntax tree (parse.cpp), the program (compile.cpp),
// the prefilter (prefilter.cpp) and the searchers (pikevm.cpp, dfa.cpp).
// Nothing outside src/regex/ includes this file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "regex/regex.h"

namespace mendwise::regex::detail {

inline constexpr char32_t kMaxRune = 0x10FFFF;

/// A set of Unicode scalar values as sorted, disjoint, non-adjacent closed ranges.
class CharSet {
 public:
  struct Range {
    char32_t lo, hi;
    friend bool operator==(const Range&, const Range&) = default;
  };

  void add(char32_t lo, char32_t hi);
  void add(char32_t c) { add(c, c); }
  void add(const CharSet& other);
  void negate();
  void intersect(const CharSet& other);
  /// Closes the set over Unicode simple case folding.
  void fold_case();
  bool contains(char32_t c) const;
  bool empty() const { return ranges_.empty(); }
  const std::vector<Range>& ranges() const { return ranges_; }
  friend bool operator==(const CharSet&, const CharSet&) = default;

 private:
  void normalize();
  std::vector<Range> ranges_;
  bool dirty_ = false;
};

/// The members of the simple-case-folding orbit of `c` (including `c`), at most a handful.
std::vector<char32_t> fold_orbit(char32_t c);

/// \w: Alphabetic, Mark, Decimal_Number, Connector_Punctuation, Join_Control.
const CharSet& word_set();
/// \s: White_Space.
const CharSet& space_set();
/// \d: Decimal_Number.
const CharSet& digit_set();
/// A Unicode property class by name as in `\p{Greek}`; false when the name is unknown.
bool property_set(std::string_view name, CharSet& out);
/// An ASCII class as in `[[:alpha:]]`; false when the name is unknown.
bool posix_set(std::string_view name, CharSet& out);

/// Test for \w: ASCII inline, else a binary search over word_set().
bool is_word_char_slow(char32_t c);
inline bool is_word_char(char32_t c) {
  if (c < 128) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }
  return is_word_char_slow(c);
}

// ---------------------------------------------------------------------------------------
// Syntax tree. Nodes live in one vector and refer to each other by index, so that no
// stage needs recursion and destroying a deep tree cannot overflow the stack.

enum class NodeKind : uint8_t {
  kEmpty,
  kLiteral,  // one code point, `rune`
  kClass,    // `cls` indexes Tree::classes
  kAnyChar,
  kAnyCharNotNL,
  kConcat,
  kAlternate,
  kRepeat,   // children[0] repeated min..max (max -1: unbounded)
  kCapture,  // children[0] in capture group `cap`
  kBeginText,
  kEndText,
  kBeginLine,
  kEndLine,
  kWordBoundary,
  kNotWordBoundary,
};

struct Node {
  NodeKind kind = NodeKind::kEmpty;
  bool greedy = true;
  char32_t rune = 0;
  uint32_t cls = 0;
  int min = 0;
  int max = 0;
  int cap = 0;
  std::vector<uint32_t> children;
};

struct Tree {
  std::vector<Node> nodes;
  std::vector<CharSet> classes;
  uint32_t root = 0;
  int captures = 0;                // capture groups, not counting group 0
  std::vector<std::string> names;  // per group 1..captures (index 0 unused); empty if unnamed
};

std::expected<Tree, Error> parse(std::string_view pattern);

// ---------------------------------------------------------------------------------------
// Program: a small trivially-copyable instruction type over code points.

enum class Op : uint8_t {
  kFail,
  kMatch,
  kChar,      // arg: the code point
  kClass,     // arg: index into Program::classes
  kAny,       // any code point
  kAnyNotNL,  // any code point but \n
  kSplit,     // out first (preferred), then arg
  kJmp,       // out
  kNop,       // out
  kSave,      // arg: slot; then out
  kAssert,    // arg: Assertion; then out
};

enum Assertion : uint32_t {
  kAssertBeginText,
  kAssertEndText,
  kAssertBeginLine,
  kAssertEndLine,
  kAssertWordBoundary,
  kAssertNotWordBoundary,
};

struct Inst {
  Op op = Op::kFail;
  uint32_t out = 0;
  uint32_t arg = 0;
};

/// A class as the searchers use it: a bitmap for ASCII, ranges for the rest.
struct ProgClass {
  uint64_t ascii[2] = {0, 0};
  // All ranges, ASCII included: those of `own_ranges`, or, in a program loaded from bytes
  // (Regex::load), those bytes themselves.
  std::span<const CharSet::Range> ranges;
  std::vector<CharSet::Range> own_ranges;

  ProgClass() = default;
  explicit ProgClass(std::vector<CharSet::Range> r) : own_ranges(std::move(r)) {
    ranges = own_ranges;
  }
  // Moving keeps the ranges where they are; a copy would point into the original.
  ProgClass(ProgClass&&) noexcept = default;
  ProgClass& operator=(ProgClass&&) noexcept = default;
  ProgClass(const ProgClass&) = delete;
  ProgClass& operator=(const ProgClass&) = delete;

  bool contains(char32_t c) const {
    if (c < 128) return (ascii[c >> 6] >> (c & 63)) & 1;
    return contains_slow(c);
  }
  bool contains_slow(char32_t c) const;
};

/// What is known about where a match can begin, and what it must contain.
struct Prefilter {
  bool can_match_empty = true;
  bool anchored = false;       // every match starts at the start of the text
  bool first_bytes[256] = {};  // valid when !can_match_empty
  int first_byte_count = 256;
  unsigned char single_first = 0;   // the one first byte when first_byte_count == 1
  unsigned char few_first[3] = {};  // the first bytes when first_byte_count <= 3
  // A literal every match contains: per position the allowed ASCII bytes (one, or a letter
  // in both cases), and the position of the byte to scan for first.
  std::string lit_lower;       // lower-case form
  std::vector<bool> lit_fold;  // position is a letter matched in either case
  std::size_t rare_index = 0;
  std::size_t rare_index2 = 0;  // the second rarest byte, checked together with the first
  // Two-byte tests, one of which holds at every position where a match can begin:
  // (b[i] | mask1) == value1 && (b[i + 1] | mask2) == value2. Empty: not available.
  struct Pair {
    unsigned char mask1, value1, mask2, value2;
  };
  std::vector<Pair> pairs;
  std::vector<unsigned char> pair_vectors;  // each pair's four bytes, 32 times each
  std::vector<uint8_t> pair_new_first;      // the pair's first test differs from the last
  // Nibble tables of the pairs: they fall into 8 groups (pairs with the same first test
  // together), and for the first byte, the low and high nibble tables give the groups with a
  // pair whose first test the byte could pass (likewise for the second byte). A position where
  // some group is in all four answers is a candidate: no position a pair accepts is missed; a
  // few more pass. With many pairs the vector scan asks them instead of testing pair by pair
  // (`pair_nibbles`); a scan of many patterns at once (mark_starts) asks them for every
  // pattern, whatever its groups.
  bool pair_nibbles = false;
  std::array<unsigned char, 64> nibble_tables{};  // first low, first high, second low, high
  // Every match begins at a word boundary with a word character, so a candidate position
  // cannot follow an ASCII word character.
  bool word_start = false;
  // When the first two characters of every match are ASCII and a third always follows: the
  // nibbles of the bytes that third character can begin with (low nibbles, then high); the
  // same for a fourth character after three ASCII ones. For the marking pass of many
  // patterns at once; a byte the pattern does not test has every nibble set.
  bool third_test = false;
  bool fourth_test = false;
  std::array<bool, 64> later_nibbles{};
};

struct Program {
  std::vector<Inst> insts;
  std::vector<ProgClass> classes;
  uint32_t start = 0;  // entry of the anchored program (Save 0 ... Save 1, Match)
  int captures = 0;    // groups, not counting group 0
  std::vector<std::string> names;
  bool has_word_assert = false;
  Prefilter prefilter;
  std::size_t dfa_cache_bytes = kDefaultDfaCacheBytes;
  // The DFA keeps every thread after a match and so finds the longest one (the reversed
  // program, which finds where a match starts, is run this way).
  bool longest = false;
  // The pattern reversed, run backward from a match end to find its start: compiled when a
  // search first needs it (see reverse_program).
  struct LazyReverse;
  std::unique_ptr<LazyReverse> reverse;

  // The part of a program loaded by Regex::load that only searches use (its instructions and
  // classes), as bytes read when a search first needs them (see load_body); null for a
  // compiled program.
  struct PendingBody;
  std::unique_ptr<PendingBody> body;

  // Scratch space for searching, sized from the program on first use and reused.
  struct Scratch;
  mutable std::unique_ptr<Scratch> scratch;

  Program();
  ~Program();
  Program(Program&&) noexcept;
  Program& operator=(Program&&) noexcept;
};

/// The reversed program of a pattern, made from the pattern's text on first need: only a
/// search that has to find where a match starts asks for it, and over a short text most
/// patterns never do, so a run pays for reversing only the patterns it uses it for.
struct Program::LazyReverse {
  explicit LazyReverse(std::string_view text) : pattern(text) {}
  std::string pattern;
  std::size_t dfa_cache_bytes = kDefaultDfaCacheBytes;
  std::once_flag once;
  std::unique_ptr<Program> program;  // null until made, and when it does not compile
};

/// The reversed program of `prog` (a forward program made by Regex::compile), compiled on the
/// first call; null when it cannot be compiled. Safe to call from several threads at once.
const Program* reverse_program(const Program& prog);

struct Program::PendingBody {
  explicit PendingBody(std::string_view b) : bytes(b) {}
  std::string_view bytes;
  std::once_flag once;
};

/// Reads the rest of a program loaded by Regex::load on the first call (nothing to do for a
/// compiled one); searches call it first. Safe to call from several threads at once.
void load_body(const Program& prog);

/// Limits that keep compile time and memory bounded whatever the pattern. Both are checked
/// on the size worked out from the syntax tree, before any instruction is emitted.
inline constexpr std::size_t kMaxInsts = 200'000;
/// The ranges the distinct character classes of one pattern may hold together (8 bytes each,
/// held by the tree and again by the program): \w alone has about 750, \pL about 650.
inline constexpr std::size_t kMaxClassRanges = 250'000;
inline constexpr std::size_t kMaxCaptureSlots = 4'000'000;  // insts x slots of the VM table

std::expected<Program, Error> compile(const Tree& tree);
/// The tree of the pattern read backward: concatenations reversed, ^ and $ (and \A and \z)
/// swapped, groups dropped. Its matches are those of `tree` with start and end exchanged.
Tree reverse_tree(const Tree& tree);
void build_prefilter(const Tree& tree, Program& prog);
std::string dump(const Program& prog);

// ---------------------------------------------------------------------------------------
// Searching.

/// Leftmost-first match starting at or after `start`, with all capture slots (2 per group,
/// group 0 included). kNoPos-filled slots for groups that did not take part. With `limit`,
/// no character at or after `limit` is consumed (the text beyond is still context for the
/// assertions): matches ending after it are not seen. Without `groups` only slots 0 and 1
/// are filled.
bool pike_search(const Program& prog, std::string_view text, std::size_t start, bool anchored,
                 std::size_t* slots, std::size_t limit = kNoPos, bool groups = true);

/// Position of the next occurrence of the prefilter's required literal at or after `from`,
/// or npos.
std::size_t find_literal(const Prefilter& pf, std::string_view text, std::size_t from);

/// Next position >= from whose byte can begin a match, or text.size() when none.
std::size_t next_candidate(const Prefilter& pf, std::string_view text, std::size_t from);

/// Next position >= from where one of the prefilter's two-byte tests holds, or
/// text.size() when none (a match cannot begin in the last byte either: it needs two).
std::size_t next_pair_candidate(const Prefilter& pf, std::string_view text, std::size_t from);

/// Marks for up to eight prefilters with two-byte tests in one pass: bit k of marks[p] is set
/// at every position p where one of prefilters[k]'s tests could hold (and, for a word-start
/// prefilter, p does not follow an ASCII word character). Needs AVX2: false without it.
bool mark_pair_candidates(const Prefilter* const* prefilters, std::size_t count,
                          std::string_view text, std::uint8_t* marks);

/// Next position >= from whose mark has a bit of `mask`, or text.size() when none.
std::size_t next_marked(const std::uint8_t* marks, std::uint8_t mask, std::string_view text,
                        std::size_t from);

/// Code point before byte `pos` (pos > 0) of valid UTF-8.
char32_t decode_before(std::string_view s, std::size_t pos);

}  // namespace mendwise::regex::detail
