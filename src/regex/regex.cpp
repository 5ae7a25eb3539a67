// The public face of the engine: compile (parse -> compile -> prefilter), searches and
// iteration over non-overlapping matches.
#include "regex/regex.h"

#include "regex/internal.h"
#include "regex/scratch.h"
#include "text/text.h"

namespace mendwise::regex {

using detail::Program;

Regex::Regex(std::unique_ptr<Program> program) : program_(std::move(program)) {}
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;
Regex::~Regex() = default;

std::expected<Regex, Error> Regex::compile(std::string_view pattern) {
  auto tree = detail::parse(pattern);
  if (!tree) return std::unexpected(tree.error());
  auto prog = detail::compile(*tree);
  if (!prog) return std::unexpected(prog.error());
  auto p = std::make_unique<Program>(std::move(*prog));
  detail::build_prefilter(*tree, *p);
  p->reverse = std::make_unique<Program::LazyReverse>(pattern);
  return Regex(std::move(p));
}

namespace detail {

const Program* reverse_program(const Program& prog) {
  Program::LazyReverse* lazy = prog.reverse.get();
  if (lazy == nullptr) return nullptr;
  std::call_once(lazy->once, [lazy] {
    // The pattern compiled once already; its reversed program has the same size, so it
    // compiles whenever the forward one does.
    auto tree = parse(lazy->pattern);
    if (!tree) return;
    auto rev = compile(reverse_tree(*tree));
    if (!rev) return;
    auto program = std::make_unique<Program>(std::move(*rev));
    program->longest = true;
    program->dfa_cache_bytes = lazy->dfa_cache_bytes;
    lazy->program = std::move(program);
  });
  return lazy->program.get();
}

}  // namespace detail

void Regex::set_dfa_cache_bytes(std::size_t bytes) {
  Program* reverse = nullptr;
  if (program_->reverse) {
    program_->reverse->dfa_cache_bytes = bytes;
    reverse = program_->reverse->program.get();
  }
  for (Program* prog : {program_.get(), reverse}) {
    if (prog == nullptr) continue;
    prog->dfa_cache_bytes = bytes;
    if (prog->scratch) {
      prog->scratch->dfa.reset();
      prog->scratch->dfa_disabled = false;
    }
  }
}

std::size_t Regex::group_count() const { return static_cast<std::size_t>(program_->captures); }

bool Regex::can_match_empty() const { return program_->prefilter.can_match_empty; }

bool Regex::find_at(std::string_view text, std::size_t start, Captures& caps) const {
  return search(text, start, caps, true);
}

std::size_t Regex::reverse_start(std::string_view text, std::size_t end, std::size_t lower) const {
  const Program* rev = detail::reverse_program(*program_);
  if (rev == nullptr) return kNoPos;
  detail::Scratch& s = detail::scratch_for(*rev);
  if (s.dfa_disabled) return kNoPos;
  const detail::ReverseResult back = detail::dfa_reverse_scan(*rev, text, end, lower);
  if (back.kind == detail::ReverseResult::kDone) return back.start;
  // Its states do not fit the cache: the VM finds the starts from now on, and the cache is
  // given back.
  s.dfa_disabled = true;
  s.dfa.reset();
  return kNoPos;
}

bool Regex::search(std::string_view text, std::size_t start, Captures& caps, bool check_literal,
                   const std::uint8_t* marks, std::uint8_t mark_mask, Report report) const {
  detail::load_body(*program_);
  const Program& prog = *program_;
  // Without capture groups the whole match is all there is to report, and the VM need not
  // work it out when the DFA and the reversed DFA can.
  const bool groups = report == Report::kGroups && prog.captures > 0;
  if (start > text.size()) return false;
  const detail::Prefilter& pf = prog.prefilter;
  if (pf.anchored && start > 0) return false;
  // Every match contains the literal: without one at or after `start`, there is none.
  if (check_literal && !pf.lit_lower.empty() &&
      detail::find_literal(pf, text, start) == std::string_view::npos) {
    return false;
  }
  detail::Scratch& s = detail::scratch_for(prog);
  std::vector<std::size_t> slots(s.nslots);
  bool found = false;
  if (!pf.anchored && !s.dfa_disabled) {
    // The DFA finds out cheaply whether there is a match at all, where it ends and where it
    // can begin at the earliest; the VM then only runs between the two.
    detail::DfaResult r = detail::dfa_scan(prog, text, start, marks, mark_mask);
    if (r.kind == detail::DfaResult::kNoMatch) return false;
    if (r.kind == detail::DfaResult::kMatch) {
      // With groups wanted, the VM runs anyway; usually the match begins right at the lower
      // bound, where a VM with a single start thread finds it cheaply.
      found = groups && detail::pike_search(prog, text, r.lower, true, slots.data(), r.end, groups);
      if (!found) {
        // The match starts where the longest match of the reversed pattern that ends there
        // reaches back to: no match starts further left, since this one is the leftmost.
        const std::size_t match_start = reverse_start(text, r.end, r.lower);
        if (match_start == kNoPos) {
          found = detail::pike_search(prog, text, r.lower, false, slots.data(), r.end, groups);
        } else if (groups) {
          found = detail::pike_search(prog, text, match_start, true, slots.data(), r.end, true);
        } else {
          slots[0] = match_start;
          slots[1] = r.end;
          found = true;
        }
      }
    } else {
      // Its states do not fit the cache: the VM alone is faster. The cache is given back.
      s.dfa_disabled = true;
      s.dfa.reset();
      found = detail::pike_search(prog, text, start, false, slots.data(), kNoPos, groups);
    }
  } else {
    found = detail::pike_search(prog, text, start, pf.anchored, slots.data(), kNoPos, groups);
  }
  if (!found) return false;
  const std::size_t spans = groups ? group_count() + 1 : 1;
  caps.assign(spans, Span{});
  for (std::size_t g = 0; g < spans; ++g) {
    std::size_t a = slots[2 * g], b = slots[2 * g + 1];
    if (a != kNoPos && b != kNoPos) caps[g] = Span{a, b};
  }
  return true;
}

std::vector<Captures> Regex::find_all(std::string_view text, Report report) const {
  return find_all(text, nullptr, 0, report);
}

bool Regex::has_start_test() const { return !program_->prefilter.pairs.empty(); }

bool Regex::mark_starts(std::span<const Regex* const> patterns, std::string_view text,
                        std::vector<std::uint8_t>& marks) {
  const detail::Prefilter* prefilters[8];
  if (patterns.size() > 8) return false;
  for (std::size_t k = 0; k < patterns.size(); ++k) {
    if (!patterns[k]->has_start_test()) return false;
    prefilters[k] = &patterns[k]->program_->prefilter;
  }
  marks.resize(text.size());  // every byte is written
  return detail::mark_pair_candidates(prefilters, patterns.size(), text, marks.data());
}

std::vector<Captures> Regex::find_all(std::string_view text, std::span<const std::uint8_t> marks,
                                      unsigned bit, Report report) const {
  if (marks.size() != text.size() || bit >= 8 || !has_start_test()) return find_all(text, report);
  return find_all(text, marks.data(), static_cast<std::uint8_t>(1u << bit), report);
}

std::vector<Captures> Regex::find_all(std::string_view text, const std::uint8_t* marks,
                                      std::uint8_t mark_mask, Report report) const {
  std::vector<Captures> out;
  const detail::Prefilter& pf = program_->prefilter;
  // The required literal is looked for once: when the text has it, later searches skip it.
  if (!pf.lit_lower.empty() && detail::find_literal(pf, text, 0) == std::string_view::npos) {
    return out;
  }
  std::size_t pos = 0;
  std::size_t last_end = kNoPos;
  Captures caps;
  while (pos <= text.size()) {
    if (!search(text, pos, caps, false, marks, mark_mask, report)) break;
    const Span m = caps[0];
    if (m.start == m.end && m.end == last_end) {
      // An empty match where the previous one ended: move on by one character.
      if (pos >= text.size()) break;
      pos += text::sequence_length(static_cast<unsigned char>(text[pos]));
      continue;
    }
    out.push_back(caps);
    pos = m.end;
    last_end = m.end;
  }
  return out;
}

std::string Regex::dump() const {
  detail::load_body(*program_);
  return detail::dump(*program_);
}

}  // namespace mendwise::regex
