// Compiled patterns as bytes (Regex::save) and back (Regex::load): the built-in rules' patterns
// are compiled when the program is built, so a run starts without parsing and compiling them.
// The bytes are the program's fields in order, in the machine's own layout: they are read by
// the program built from the same sources only.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "regex/internal.h"
#include "regex/regex.h"

namespace mendwise::regex {

using detail::CharSet;
using detail::Inst;
using detail::Prefilter;
using detail::ProgClass;
using detail::Program;

// A field added to these must be written and read below too: their sizes tell when one was.
static_assert(sizeof(Inst) == 12 && sizeof(ProgClass) == 56 && sizeof(Prefilter::Pair) == 4,
              "save and load every field of an instruction and a class");
static_assert(sizeof(Prefilter) == 568 && sizeof(Program) == 696,
              "save and load every field of the program and its prefilter");

namespace {

// Writes the fields it is shown; Reader reads them back, shown the same fields in the same
// order by `fields` below.
class Writer {
 public:
  template <class T>
  void field(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  template <class T, class Each>
  void list(const std::vector<T>& values, Each each) {
    field(static_cast<std::uint64_t>(values.size()));
    for (const T& v : values) each(v);
  }
  template <class T>
  void plain_list(const std::vector<T>& values) {
    static_assert(std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>);
    field(static_cast<std::uint64_t>(values.size()));
    if (!values.empty()) {
      out_.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
    }
  }
  void text(const std::string& value) {
    field(static_cast<std::uint64_t>(value.size()));
    out_ += value;
  }
  void bits(const std::vector<bool>& values) {
    field(static_cast<std::uint64_t>(values.size()));
    for (const bool b : values) field(b);
  }
  // Zero bytes up to a multiple of `n` bytes from the start.
  void align(std::size_t n) { out_.resize((out_.size() + n - 1) / n * n, '\0'); }
  // A class's ranges, aligned in the bytes so that a loaded program can use them in place.
  void ranges(const ProgClass& c) {
    field(static_cast<std::uint64_t>(c.ranges.size()));
    align(alignof(CharSet::Range));
    if (!c.ranges.empty()) {
      out_.append(reinterpret_cast<const char*>(c.ranges.data()),
                  c.ranges.size() * sizeof(CharSet::Range));
    }
  }
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  template <class T>
  void field(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (in_.size() - pos_ < sizeof value) return fail();
    std::memcpy(&value, in_.data() + pos_, sizeof value);
    pos_ += sizeof value;
  }
  template <class T, class Each>
  void list(std::vector<T>& values, Each each) {
    // Every element takes at least a byte: a larger count is not from save().
    const std::uint64_t n = count(1);
    values.resize(n);
    for (T& v : values) each(v);
  }
  template <class T>
  void plain_list(std::vector<T>& values) {
    const std::uint64_t n = count(sizeof(T));
    values.resize(n);
    if (n != 0) std::memcpy(values.data(), in_.data() + pos_, n * sizeof(T));
    pos_ += n * sizeof(T);
  }
  void text(std::string& value) {
    const std::uint64_t n = count(1);
    value.assign(in_.substr(pos_, n));
    pos_ += n;
  }
  void bits(std::vector<bool>& values) {
    const std::uint64_t n = count(1);
    values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      bool b = false;
      field(b);
      values[i] = b;
    }
  }
  void align(std::size_t n) { pos_ = std::min(in_.size(), (pos_ + n - 1) / n * n); }
  // The ranges in place where the bytes are aligned for them (they must then outlive the
  // program, as the built-in images do), else a copy.
  void ranges(ProgClass& c) {
    std::uint64_t n = 0;
    field(n);
    align(alignof(CharSet::Range));
    if (n > left() / sizeof(CharSet::Range)) return fail();
    const char* at = in_.data() + pos_;
    pos_ += n * sizeof(CharSet::Range);
    if (reinterpret_cast<std::uintptr_t>(at) % alignof(CharSet::Range) == 0) {
      c.ranges = {reinterpret_cast<const CharSet::Range*>(at), n};
      return;
    }
    c.own_ranges.resize(n);
    if (n != 0) std::memcpy(c.own_ranges.data(), at, n * sizeof(CharSet::Range));
    c.ranges = c.own_ranges;
  }
  bool ok() const { return ok_; }
  std::size_t left() const { return in_.size() - pos_; }

 private:
  // A count of elements of `size` bytes that the rest of the input can hold, else 0 (and
  // the input is spoilt).
  std::uint64_t count(std::size_t size) {
    std::uint64_t n = 0;
    field(n);
    if (n > (in_.size() - pos_) / size) {
      fail();
      return 0;
    }
    return n;
  }
  void fail() {
    ok_ = false;
    pos_ = in_.size();
  }
  std::string_view in_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// The fields of a program (P: Program or const Program), in the order of the bytes: first
// those a search over a text without the pattern's required literal needs, then the body, the
// part only searches need, which a loaded program reads when it first searches.
template <class IO, class P>
void head_fields(IO& io, P& prog) {
  io.field(prog.captures);
  auto& pf = prog.prefilter;
  io.field(pf.can_match_empty);
  io.field(pf.anchored);
  io.field(pf.first_bytes);
  io.field(pf.first_byte_count);
  io.field(pf.single_first);
  io.field(pf.few_first);
  io.text(pf.lit_lower);
  io.bits(pf.lit_fold);
  io.field(pf.rare_index);
  io.field(pf.rare_index2);
  io.plain_list(pf.pairs);
  io.plain_list(pf.pair_vectors);
  io.plain_list(pf.pair_new_first);
  io.field(pf.pair_nibbles);
  io.field(pf.nibble_tables);
  io.field(pf.word_start);
  io.field(pf.third_test);
  io.field(pf.fourth_test);
  io.field(pf.later_nibbles);
}

template <class IO, class P>
void body_fields(IO& io, P& prog) {
  // Field by field: an instruction has padding, whose bytes would differ from build to build.
  io.list(prog.insts, [&io](auto& in) {
    io.field(in.op);
    io.field(in.out);
    io.field(in.arg);
  });
  io.list(prog.classes, [&io](auto& c) {
    io.field(c.ascii);
    io.ranges(c);
  });
  io.field(prog.start);
  io.list(prog.names, [&io](auto& name) { io.text(name); });
  io.field(prog.has_word_assert);
}

}  // namespace

std::string Regex::save() const {
  detail::load_body(*program_);
  const Program& prog = *program_;
  Writer body;
  body_fields(body, prog);
  const std::string body_bytes = body.take();
  Writer w;
  head_fields(w, prog);
  // The body starts 8 bytes into the image's alignment, as its ranges are aligned from there.
  w.align(8);
  w.field(static_cast<std::uint64_t>(body_bytes.size()));
  return w.take() + body_bytes;
}

std::expected<Regex, Error> Regex::load(std::string_view pattern, std::string_view image) {
  auto p = std::make_unique<Program>();
  Reader r(image);
  head_fields(r, *p);
  r.align(8);
  std::uint64_t body_size = 0;
  r.field(body_size);
  const std::size_t head_size = image.size() - r.left();
  if (!r.ok() || body_size != r.left() || p->captures < 0) {
    return make_error("not a compiled pattern");
  }
  p->body = std::make_unique<Program::PendingBody>(image.substr(head_size));
  p->reverse = std::make_unique<Program::LazyReverse>(pattern);
  return Regex(std::move(p));
}

namespace detail {

void load_body(const Program& prog) {
  Program::PendingBody* pending = prog.body.get();
  if (pending == nullptr) return;
  std::call_once(pending->once, [&prog, pending] {
    // The program was made on the heap by Regex::load and is const only to the searches.
    auto& p = const_cast<Program&>(prog);
    Reader r(pending->bytes);
    body_fields(r, p);
    if (r.ok() && r.left() == 0 && p.start < p.insts.size() &&
        p.names.size() == static_cast<std::size_t>(p.captures) + 1) {
      return;
    }
    // Bytes that are not a body: the program is compiled from its pattern instead (or, for
    // a pattern that does not compile, is one that never matches).
    std::expected<Program, Error> compiled = make_error("");
    if (auto tree = parse(p.reverse->pattern)) compiled = compile(*tree);
    if (!compiled) compiled = compile(*parse("[^\\x{0}-\\x{10FFFF}]"));
    p.insts = std::move(compiled->insts);
    p.classes = std::move(compiled->classes);
    p.start = compiled->start;
    p.names = std::move(compiled->names);
    p.names.resize(static_cast<std::size_t>(p.captures) + 1);
    p.has_word_assert = compiled->has_word_assert;
  });
}

}  // namespace detail

}  // namespace mendwise::regex
