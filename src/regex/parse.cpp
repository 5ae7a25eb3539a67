// Parser: pattern text -> syntax tree. One left-to-right pass with an explicit stack of
// open groups (and of open bracket classes), so nesting depth costs heap memory, never
// call-stack depth. Flags are tracked as parser state: a group restores the flags that
// were in force when it opened.
#include <charconv>
#include <map>
#include <optional>
#include <unordered_map>

#include "regex/internal.h"
#include "text/text.h"

namespace mendwise::regex::detail {
namespace {

struct Flags {
  bool i = false;  // case-insensitive
  bool m = false;  // multi-line: ^ and $ at line ends
  bool s = false;  // . matches \n
  bool x = false;  // ignore white space and # comments
  bool U = false;  // swap greedy and lazy
};

struct Frame {
  std::vector<uint32_t> alts;    // finished alternatives
  std::vector<uint32_t> concat;  // items of the current alternative
  bool last_repeatable = false;  // the last item can take a repetition operator
  Flags saved;                   // flags to restore when the group closes
  int cap = 0;                   // capture number, 0 for a non-capturing group
  std::size_t open_pos = 0;
};

class Parser {
 public:
  explicit Parser(std::string_view pattern) : p_(pattern) {}

  std::expected<Tree, Error> run();

 private:
  struct Failure {
    std::size_t pos;
    std::string what;
  };

  bool eof() const { return pos_ >= p_.size(); }
  char32_t peek() const {
    std::size_t q = pos_;
    return text::decode(p_, q);
  }
  char32_t next() { return text::decode(p_, pos_); }
  bool looking_at(std::string_view s) const { return p_.substr(pos_, s.size()) == s; }

  uint32_t add(Node n) {
    // Two measures of the node's repetitions, each with a limit (see parse_repeat and run).
    // `copies`: the most copies of one expression its counted repetitions make, nested ones
    // multiplied: a repetition multiplies the most of its operand by its count (its upper
    // bound, or its lower one when it has none; a count of 0 multiplies by 1, as in RE2).
    // `span`: the characters a match can take with each unbounded repetition taken at its
    // lower count (or once): the length of the chain of instructions a search may have to
    // keep alive at once, and so its cost per character of text. Both are checked as soon
    // as a repetition makes them grow, and saturate, so neither can overflow.
    constexpr uint64_t kSaturated = uint64_t{1} << 40;
    uint64_t copies = 1, span = 0;
    switch (n.kind) {
      case NodeKind::kLiteral:
      case NodeKind::kClass:
      case NodeKind::kAnyChar:
      case NodeKind::kAnyCharNotNL:
        span = 1;
        break;
      case NodeKind::kConcat:
        for (uint32_t c : n.children) span = std::min(span + span_[c], kSaturated);
        break;
      default:
        for (uint32_t c : n.children) span = std::max(span, span_[c]);
        break;
    }
    for (uint32_t c : n.children) copies = std::max(copies, copies_[c]);
    if (n.kind == NodeKind::kRepeat) {
      const int count = n.max == -1 ? n.min : n.max;
      if (count > 0) {
        copies = std::min(copies * static_cast<uint64_t>(count), kSaturated);
        span = std::min(span * static_cast<uint64_t>(count), kSaturated);
      }
    }
    copies_.push_back(copies);
    span_.push_back(span);
    tree_.nodes.push_back(std::move(n));
    return static_cast<uint32_t>(tree_.nodes.size() - 1);
  }
  uint32_t add_kind(NodeKind k) {
    Node n;
    n.kind = k;
    return add(std::move(n));
  }
  uint32_t add_class(CharSet set) {
    Node n;
    n.kind = NodeKind::kClass;
    n.cls = intern(std::move(set));
    return add(std::move(n));
  }
  // Equal classes share one entry of Tree::classes, and so one table of the program: a class
  // such as \w holds hundreds of ranges, and a pattern that writes it again and again would
  // otherwise hold them once per writing, thousands of times the pattern's own size.
  uint32_t intern(CharSet set) {
    uint64_t hash = 14695981039346656037ULL;
    for (const CharSet::Range& r : set.ranges()) {
      hash = (hash ^ r.lo) * 1099511628211ULL;
      hash = (hash ^ r.hi) * 1099511628211ULL;
    }
    std::vector<uint32_t>& same_hash = class_ids_[hash];
    for (uint32_t id : same_hash) {
      if (tree_.classes[id] == set) return id;
    }
    class_ranges_ += set.ranges().size();
    tree_.classes.push_back(std::move(set));
    const auto id = static_cast<uint32_t>(tree_.classes.size() - 1);
    same_hash.push_back(id);
    return id;
  }
  uint32_t add_literal(char32_t c) {
    if (flags_.i) {
      // Every case-insensitive copy of an ASCII letter shares one class, and so the compiled
      // program has one table per letter instead of one per occurrence.
      uint32_t* shared = c < 128 ? &folded_ascii_[c] : nullptr;
      if (shared != nullptr && *shared != kNoClass) {
        Node n;
        n.kind = NodeKind::kClass;
        n.cls = *shared;
        return add(std::move(n));
      }
      std::vector<char32_t> orbit = fold_orbit(c);
      if (orbit.size() > 1) {
        CharSet set;
        for (char32_t o : orbit) set.add(o);
        const uint32_t id = add_class(std::move(set));
        if (shared != nullptr) *shared = tree_.nodes[id].cls;
        return id;
      }
    }
    Node n;
    n.kind = NodeKind::kLiteral;
    n.rune = c;
    return add(std::move(n));
  }

  void push_item(uint32_t node) {
    stack_.back().concat.push_back(node);
    stack_.back().last_repeatable = true;
  }
  uint32_t finish_concat(Frame& f) {
    uint32_t id;
    if (f.concat.empty()) {
      id = add_kind(NodeKind::kEmpty);
    } else if (f.concat.size() == 1) {
      id = f.concat[0];
    } else {
      Node n;
      n.kind = NodeKind::kConcat;
      n.children = std::move(f.concat);
      id = add(std::move(n));
    }
    f.concat.clear();
    return id;
  }
  uint32_t finish_frame(Frame& f) {
    f.alts.push_back(finish_concat(f));
    if (f.alts.size() == 1) return f.alts[0];
    Node n;
    n.kind = NodeKind::kAlternate;
    n.children = std::move(f.alts);
    return add(std::move(n));
  }

  void skip_space_and_comments();
  std::optional<Failure> parse_group_open();
  std::optional<Failure> parse_flags(std::size_t start, bool& scoped);
  std::optional<Failure> parse_repeat(char32_t op, std::size_t op_pos);
  std::optional<Failure> parse_escape(bool in_class, std::optional<char32_t>& rune, CharSet& set,
                                      uint32_t& assertion_node);
  std::optional<Failure> parse_class(uint32_t& node);
  std::optional<Failure> parse_hex(std::size_t digits_min, std::size_t digits_max, bool braced,
                                   char32_t& out);
  std::optional<Failure> parse_property(bool negated, CharSet& out);

  std::string_view p_;
  std::size_t pos_ = 0;
  Flags flags_;
  std::vector<Frame> stack_;
  Tree tree_;
  std::vector<uint64_t> copies_, span_;                            // per node: see add()
  std::unordered_map<uint64_t, std::vector<uint32_t>> class_ids_;  // see intern()
  std::size_t class_ranges_ = 0;                                   // of the distinct classes so far
  std::map<std::string, CharSet, std::less<>> properties_;         // by name, as ICU gave them
  static constexpr uint32_t kNoClass = UINT32_MAX;
  std::array<uint32_t, 128> folded_ascii_ = make_no_classes();  // class of each folded letter

  static constexpr std::array<uint32_t, 128> make_no_classes() {
    std::array<uint32_t, 128> a{};
    a.fill(kNoClass);
    return a;
  }
};

bool is_space(char32_t c) {
  return c < 128 ? (c == ' ' || (c >= 9 && c <= 13)) : space_set().contains(c);
}

void Parser::skip_space_and_comments() {
  while (!eof()) {
    char32_t c = peek();
    if (c == '#') {
      while (!eof() && next() != '\n') {
      }
    } else if (is_space(c)) {
      next();
    } else {
      break;
    }
  }
}

std::expected<Tree, Error> Parser::run() {
  auto fail = [&](const Failure& f) {
    return make_error("invalid pattern at byte " + std::to_string(f.pos) + ": " + f.what);
  };
  // Checked before anything is read, so that a pattern of any length costs nothing to refuse;
  // below the limit the tree takes memory in proportion to the pattern (a node per
  // character at most, each distinct class once).
  if (p_.size() > kMaxPatternBytes) {
    return make_error("pattern too long: " + std::to_string(p_.size()) + " bytes, more than " +
                      std::to_string(kMaxPatternBytes));
  }
  if (!text::is_valid_utf8(p_)) return make_error("invalid pattern: not valid UTF-8");
  tree_.names.push_back("");
  // Most characters of a pattern become one node each.
  tree_.nodes.reserve(p_.size() + 1);
  copies_.reserve(p_.size() + 1);
  span_.reserve(p_.size() + 1);
  stack_.push_back(Frame{});
  while (true) {
    if (flags_.x) skip_space_and_comments();
    if (eof()) break;
    std::size_t at = pos_;
    char32_t c = next();
    std::optional<Failure> err;
    switch (c) {
      case '(':
        err = parse_group_open();
        break;
      case ')': {
        if (stack_.size() == 1) return fail({at, "unopened group"});
        Frame f = std::move(stack_.back());
        stack_.pop_back();
        uint32_t body = finish_frame(f);
        if (f.cap > 0) {
          Node n;
          n.kind = NodeKind::kCapture;
          n.cap = f.cap;
          n.children = {body};
          body = add(std::move(n));
        }
        flags_ = f.saved;
        push_item(body);
        break;
      }
      case '|': {
        Frame& f = stack_.back();
        f.alts.push_back(finish_concat(f));
        f.last_repeatable = false;
        break;
      }
      case '*':
      case '+':
      case '?':
      case '{':
        err = parse_repeat(c, at);
        break;
      case '.':
        push_item(add_kind(flags_.s ? NodeKind::kAnyChar : NodeKind::kAnyCharNotNL));
        break;
      case '^':
        push_item(add_kind(flags_.m ? NodeKind::kBeginLine : NodeKind::kBeginText));
        break;
      case '$':
        push_item(add_kind(flags_.m ? NodeKind::kEndLine : NodeKind::kEndText));
        break;
      case '[': {
        uint32_t node = 0;
        err = parse_class(node);
        if (!err) push_item(node);
        break;
      }
      case '\\': {
        std::optional<char32_t> rune;
        CharSet set;
        uint32_t assertion = UINT32_MAX;
        err = parse_escape(false, rune, set, assertion);
        if (err) break;
        if (rune) {
          push_item(add_literal(*rune));
        } else if (assertion != UINT32_MAX) {
          push_item(assertion);
        } else {
          push_item(add_class(std::move(set)));
        }
        break;
      }
      default:
        push_item(add_literal(c));
        break;
    }
    if (err) return fail(*err);
    // Distinct classes are few in any pattern written by hand; many large ones (a property
    // class with one more member each time) would cost memory far beyond the pattern's size.
    if (class_ranges_ > kMaxClassRanges) {
      return make_error("pattern too large: its distinct character classes hold more than " +
                        std::to_string(kMaxClassRanges) + " ranges");
    }
  }
  if (stack_.size() > 1) return fail({stack_.back().open_pos, "unclosed group"});
  tree_.root = finish_frame(stack_.back());
  if (span_[tree_.root] > kMaxMatchSpan) {
    return make_error("pattern too large: a match can span " + std::to_string(span_[tree_.root]) +
                      " characters (each unbounded repetition taken once), more than " +
                      std::to_string(kMaxMatchSpan));
  }
  return std::move(tree_);
}

std::optional<Parser::Failure> Parser::parse_group_open() {
  std::size_t open = pos_ - 1;
  Frame f;
  f.saved = flags_;
  f.open_pos = open;
  if (!looking_at("?")) {
    f.cap = ++tree_.captures;
    tree_.names.push_back("");
    stack_.push_back(std::move(f));
    return std::nullopt;
  }
  ++pos_;  // '?'
  if (looking_at("=") || looking_at("!") || looking_at("<=") || looking_at("<!")) {
    return Failure{open, "look-around is not supported"};
  }
  if (looking_at("P=") || looking_at("P>")) {
    return Failure{open, "backreferences are not supported"};
  }
  if (looking_at("P<") || looking_at("<")) {
    pos_ += looking_at("P<") ? 2 : 1;
    std::size_t name_start = pos_;
    while (!eof() && p_[pos_] != '>') {
      char ch = p_[pos_];
      bool first = pos_ == name_start;
      bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '_' ||
                (!first && ((ch >= '0' && ch <= '9') || ch == '.' || ch == '[' || ch == ']'));
      if (!ok) return Failure{pos_, "invalid character in group name"};
      ++pos_;
    }
    if (eof()) return Failure{open, "unclosed group name"};
    std::string name(p_.substr(name_start, pos_ - name_start));
    ++pos_;  // '>'
    if (name.empty()) return Failure{name_start, "empty group name"};
    for (const std::string& n : tree_.names) {
      if (n == name) return Failure{name_start, "duplicate group name '" + name + "'"};
    }
    f.cap = ++tree_.captures;
    tree_.names.push_back(std::move(name));
    stack_.push_back(std::move(f));
    return std::nullopt;
  }
  bool scoped = false;
  if (auto err = parse_flags(open, scoped)) return err;
  if (scoped) {
    // The new flags apply inside the group; `f.saved` restores the old ones after it.
    stack_.push_back(std::move(f));
  } else {
    // A bare flag group is not an expression: a repetition operator cannot follow it.
    stack_.back().last_repeatable = false;
  }
  return std::nullopt;
}

// Parses the flags after "(?" up to ')' (inline: scoped = false) or ':' (scoped = true),
// applying them to flags_.
std::optional<Parser::Failure> Parser::parse_flags(std::size_t open, bool& scoped) {
  bool negate = false, any_after_negate = false, any = false;
  std::string seen;
  Flags f = flags_;
  while (true) {
    if (eof()) return Failure{open, "unclosed group"};
    std::size_t at = pos_;
    char32_t c = next();
    if (c == ')' || c == ':') {
      if (negate && !any_after_negate) return Failure{at, "expected a flag after '-'"};
      if (!any && c == ')') return Failure{open, "empty flag group"};
      scoped = c == ':';
      flags_ = f;
      return std::nullopt;
    }
    if (c == '-') {
      if (negate) return Failure{at, "repeated '-' in flag group"};
      negate = true;
      continue;
    }
    bool* target = nullptr;
    switch (c) {
      case 'i':
        target = &f.i;
        break;
      case 'm':
        target = &f.m;
        break;
      case 's':
        target = &f.s;
        break;
      case 'x':
        target = &f.x;
        break;
      case 'U':
        target = &f.U;
        break;
      case 'u':
        // Unicode mode is always on: turning it on is accepted, turning it off is not.
        if (negate) return Failure{at, "ASCII mode (-u) is not supported"};
        break;
      case 'R':
        return Failure{at, "the CRLF flag R is not supported"};
      default:
        return Failure{at, "unknown flag"};
    }
    if (seen.find(static_cast<char>(c)) != std::string::npos) {
      return Failure{at, "duplicate flag"};
    }
    seen.push_back(static_cast<char>(c));
    if (target) *target = !negate;
    any = true;
    if (negate) any_after_negate = true;
  }
}

std::optional<Parser::Failure> Parser::parse_repeat(char32_t op, std::size_t op_pos) {
  Frame& f = stack_.back();
  int min = 0, max = -1;
  if (op == '{') {
    auto number = [&](int& out) -> bool {
      if (flags_.x) skip_space_and_comments();
      std::size_t start = pos_;
      while (!eof() && p_[pos_] >= '0' && p_[pos_] <= '9') ++pos_;
      if (pos_ == start) return false;
      long long v = 0;
      for (std::size_t k = start; k < pos_; ++k) {
        v = v * 10 + (p_[k] - '0');
        // Clamped: every copy is at least one instruction, so a count this big is over the
        // limit on the program's size anyway.
        if (v > 1'000'000) v = 1'000'000;
      }
      out = static_cast<int>(v);
      if (flags_.x) skip_space_and_comments();
      return true;
    };
    if (!number(min)) {
      return Failure{op_pos, eof() ? "unclosed counted repetition" : "invalid counted repetition"};
    }
    if (looking_at(",")) {
      ++pos_;
      if (flags_.x) skip_space_and_comments();
      if (looking_at("}")) {
        max = -1;
      } else if (!number(max)) {
        return Failure{op_pos,
                       eof() ? "unclosed counted repetition" : "invalid counted repetition"};
      }
    } else {
      max = min;
    }
    if (!looking_at("}")) {
      return Failure{op_pos, eof() ? "unclosed counted repetition" : "invalid counted repetition"};
    }
    ++pos_;
    if (max != -1 && min > max) return Failure{op_pos, "invalid counted repetition: min > max"};
  } else if (op == '+') {
    min = 1;
  } else if (op == '?') {
    max = 1;
  }
  if (f.concat.empty() || !f.last_repeatable) {
    return Failure{op_pos, "repetition operator missing expression"};
  }
  bool greedy = true;
  if (looking_at("?")) {
    ++pos_;
    greedy = false;
  }
  if (flags_.U) greedy = !greedy;
  Node n;
  n.kind = NodeKind::kRepeat;
  n.min = min;
  n.max = max;
  n.greedy = greedy;
  n.children = {f.concat.back()};
  f.concat.back() = add(std::move(n));
  // RE2's rule: counted repetitions, nested ones multiplied, make at most kMaxRepeatCopies
  // copies of an expression. Beyond that a search costs the text's length times the copies,
  // whatever the engine; RE2 refuses such patterns the same way.
  const std::string written(p_.substr(op_pos, pos_ - op_pos));
  if (const uint64_t copies = copies_[f.concat.back()]; copies > kMaxRepeatCopies) {
    return Failure{op_pos, "counted repetition too large: " + written + " makes " +
                               std::to_string(copies) + " copies of an expression, more than " +
                               std::to_string(kMaxRepeatCopies) + " (nested counts multiply)"};
  }
  // Beyond RE2's rule: repetitions side by side ("x{1000}x{1000}", "(?:ab){600}") make as
  // long a chain as nested ones, which RE2 refuses by the size of its program instead.
  if (const uint64_t span = span_[f.concat.back()]; span > kMaxMatchSpan) {
    return Failure{op_pos, "counted repetition too large: with " + written + " a match can span " +
                               std::to_string(span) + " characters, more than " +
                               std::to_string(kMaxMatchSpan)};
  }
  return std::nullopt;
}

std::optional<Parser::Failure> Parser::parse_hex(std::size_t digits_min, std::size_t digits_max,
                                                 bool braced, char32_t& out) {
  std::size_t start = pos_;
  if (braced) {
    ++pos_;  // '{'
    std::size_t digits = pos_;
    while (!eof() && p_[pos_] != '}') ++pos_;
    if (eof()) return Failure{start, "unclosed hexadecimal escape"};
    std::string_view hex = p_.substr(digits, pos_ - digits);
    ++pos_;
    if (hex.empty() || hex.size() > 8) return Failure{start, "invalid hexadecimal escape"};
    uint32_t v = 0;
    auto r = std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != hex.data() + hex.size()) {
      return Failure{start, "invalid hexadecimal escape"};
    }
    if (v > kMaxRune || (v >= 0xD800 && v <= 0xDFFF)) {
      return Failure{start, "hexadecimal escape is not a Unicode scalar value"};
    }
    out = v;
    return std::nullopt;
  }
  std::size_t n = 0;
  uint32_t v = 0;
  while (n < digits_max && !eof()) {
    char ch = p_[pos_];
    int d = (ch >= '0' && ch <= '9')   ? ch - '0'
            : (ch >= 'a' && ch <= 'f') ? ch - 'a' + 10
            : (ch >= 'A' && ch <= 'F') ? ch - 'A' + 10
                                       : -1;
    if (d < 0) break;
    v = v * 16 + static_cast<uint32_t>(d);
    ++pos_;
    ++n;
  }
  if (n < digits_min) return Failure{start, "invalid hexadecimal escape"};
  if (v > kMaxRune || (v >= 0xD800 && v <= 0xDFFF)) {
    return Failure{start, "hexadecimal escape is not a Unicode scalar value"};
  }
  out = v;
  return std::nullopt;
}

std::optional<Parser::Failure> Parser::parse_property(bool negated, CharSet& out) {
  std::size_t start = pos_;
  std::string_view name;
  if (eof()) return Failure{start, "incomplete Unicode class escape"};
  if (p_[pos_] == '{') {
    std::size_t close = p_.find('}', pos_);
    if (close == std::string_view::npos) return Failure{start, "unclosed Unicode class"};
    name = p_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
    if (!name.empty() && name[0] == '^') {
      negated = !negated;
      name.remove_prefix(1);
    }
  } else {
    char32_t c = next();
    if (c >= 128) return Failure{start, "unknown Unicode class"};
    name = p_.substr(start, 1);
  }
  // Asked of ICU once per name: a pattern may name the same class thousands of times.
  auto known = properties_.find(name);
  if (known == properties_.end()) {
    CharSet set;
    if (!property_set(name, set)) {
      return Failure{start, "unknown Unicode class '" + std::string(name) + "'"};
    }
    known = properties_.emplace(std::string(name), std::move(set)).first;
  }
  out = known->second;
  if (flags_.i) out.fold_case();
  if (negated) out.negate();
  return std::nullopt;
}

// After a backslash. Gives a single code point (`rune`), an assertion node (outside
// classes only) or a set.
std::optional<Parser::Failure> Parser::parse_escape(bool in_class, std::optional<char32_t>& rune,
                                                    CharSet& set, uint32_t& assertion) {
  std::size_t at = pos_ - 1;
  if (eof()) return Failure{at, "incomplete escape sequence"};
  char32_t c = next();
  auto assert_node = [&](NodeKind k) -> std::optional<Failure> {
    if (in_class) return Failure{at, "assertion escape inside a character class"};
    assertion = add_kind(k);
    return std::nullopt;
  };
  switch (c) {
    case 'a':
      rune = 0x07;
      return std::nullopt;
    case 'f':
      rune = 0x0C;
      return std::nullopt;
    case 't':
      rune = '\t';
      return std::nullopt;
    case 'n':
      rune = '\n';
      return std::nullopt;
    case 'r':
      rune = '\r';
      return std::nullopt;
    case 'v':
      rune = 0x0B;
      return std::nullopt;
    case 'x':
    case 'u':
    case 'U': {
      char32_t v = 0;
      std::size_t digits = c == 'x' ? 2 : c == 'u' ? 4 : 8;
      bool braced = looking_at("{");
      if (auto err = parse_hex(digits, digits, braced, v)) return err;
      rune = v;
      return std::nullopt;
    }
    case 'd':
    case 'D':
      set = digit_set();
      if (c == 'D') set.negate();
      return std::nullopt;
    case 's':
    case 'S':
      set = space_set();
      if (c == 'S') set.negate();
      return std::nullopt;
    case 'w':
    case 'W':
      set = word_set();
      if (c == 'W') set.negate();
      return std::nullopt;
    case 'p':
    case 'P':
      return parse_property(c == 'P', set);
    case 'A':
      return assert_node(NodeKind::kBeginText);
    case 'z':
      return assert_node(NodeKind::kEndText);
    case 'B':
      return assert_node(NodeKind::kNotWordBoundary);
    case 'b': {
      // \b{start} and friends are not part of the dialect; \b{2} is a repeated \b.
      if (!in_class && looking_at("{")) {
        std::size_t q = pos_ + 1;
        while (q < p_.size() && ((p_[q] >= 'a' && p_[q] <= 'z') || p_[q] == '-')) ++q;
        if (q > pos_ + 1) return Failure{at, "special word boundaries are not supported"};
      }
      return assert_node(NodeKind::kWordBoundary);
    }
    case '<':
    case '>':
      return Failure{at, "special word boundaries are not supported"};
    case 'k':
      return Failure{at, "backreferences are not supported"};
    default:
      break;
  }
  if (c >= '0' && c <= '9') return Failure{at, "backreferences are not supported"};
  if (c < 128 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) {
    if (c > 0x20 && c < 0x7F) {
      rune = c;  // escaped punctuation stands for itself
      return std::nullopt;
    }
    if (c == ' ' && flags_.x) {
      rune = c;
      return std::nullopt;
    }
  }
  std::string seq = "\\";
  text::append_utf8(seq, c);
  return Failure{at, "unrecognized escape sequence " + seq};
}

// After '['. Nested classes are unions; '&&', '--' and '~~' are intersection, difference
// and symmetric difference, applied left to right.
std::optional<Parser::Failure> Parser::parse_class(uint32_t& node) {
  struct Level {
    CharSet done;  // result of the items before the last operator
    CharSet cur;   // union of the items since
    char op = 0;   // pending operator: '&', '-', '~', or 0
    bool negated = false;
    std::size_t open = 0;
  };
  auto apply = [](Level& l) {
    if (l.op == 0) {
      l.done = std::move(l.cur);
    } else if (l.op == '&') {
      l.done.intersect(l.cur);
    } else if (l.op == '-') {
      CharSet neg = l.cur;
      neg.negate();
      l.done.intersect(neg);
    } else {
      CharSet both = l.done;
      both.intersect(l.cur);
      l.done.add(l.cur);
      both.negate();
      l.done.intersect(both);
    }
    l.cur = CharSet();
  };
  std::vector<Level> levels;
  auto open_level = [&](std::size_t open) {
    Level l;
    l.open = open;
    if (looking_at("^")) {
      ++pos_;
      l.negated = true;
    }
    // A ']' (or '-') right after the opening bracket is a literal.
    if (looking_at("]")) {
      ++pos_;
      l.cur.add(']');
    } else if (looking_at("-")) {
      ++pos_;
      l.cur.add('-');
    }
    levels.push_back(std::move(l));
  };
  open_level(pos_ - 1);
  while (true) {
    if (flags_.x) skip_space_and_comments();
    if (eof()) return Failure{levels.front().open, "unclosed character class"};
    Level& lv = levels.back();
    std::size_t at = pos_;
    if (looking_at("[:")) {
      std::size_t close = p_.find(":]", pos_ + 2);
      std::string_view name;
      if (close != std::string_view::npos) name = p_.substr(pos_ + 2, close - pos_ - 2);
      bool neg = !name.empty() && name[0] == '^';
      std::string_view bare = neg ? name.substr(1) : name;
      bool alpha = !bare.empty();
      for (char ch : bare) alpha = alpha && ch >= 'a' && ch <= 'z';
      if (alpha) {
        CharSet set;
        if (!posix_set(bare, set)) {
          return Failure{at, "unknown ASCII class '" + std::string(bare) + "'"};
        }
        pos_ = close + 2;
        if (neg) set.negate();
        lv.cur.add(set);
        continue;
      }
    }
    if (looking_at("[")) {
      ++pos_;
      open_level(at);
      continue;
    }
    if (looking_at("]")) {
      ++pos_;
      Level done = std::move(levels.back());
      levels.pop_back();
      apply(done);
      if (flags_.i) done.done.fold_case();
      if (done.negated) done.done.negate();
      if (levels.empty()) {
        node = add_class(std::move(done.done));
        return std::nullopt;
      }
      levels.back().cur.add(done.done);
      continue;
    }
    if (looking_at("&&") || looking_at("--") || looking_at("~~")) {
      apply(lv);
      lv.op = p_[pos_];
      pos_ += 2;
      continue;
    }
    // A single character or escape, possibly the start of a range.
    auto item = [&](std::optional<char32_t>& rune, CharSet& set) -> std::optional<Failure> {
      char32_t c = next();
      if (c == '\\') {
        uint32_t assertion = UINT32_MAX;
        return parse_escape(true, rune, set, assertion);
      }
      rune = c;
      return std::nullopt;
    };
    std::optional<char32_t> lo;
    CharSet set;
    if (auto err = item(lo, set)) return err;
    if (!lo) {
      lv.cur.add(set);
      continue;
    }
    if (flags_.x) skip_space_and_comments();
    if (looking_at("-") && !looking_at("-]") && !looking_at("--")) {
      ++pos_;
      if (flags_.x) skip_space_and_comments();
      if (eof()) return Failure{levels.front().open, "unclosed character class"};
      std::optional<char32_t> hi;
      CharSet hi_set;
      if (looking_at("[")) return Failure{at, "invalid character class range"};
      if (auto err = item(hi, hi_set)) return err;
      if (!hi) return Failure{at, "invalid character class range"};
      if (*hi < *lo) return Failure{at, "invalid character class range"};
      lv.cur.add(*lo, *hi);
    } else {
      lv.cur.add(*lo);
    }
  }
}

}  // namespace

std::expected<Tree, Error> parse(std::string_view pattern) { return Parser(pattern).run(); }

}  // namespace mendwise::regex::detail
