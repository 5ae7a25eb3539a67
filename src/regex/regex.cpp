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
  return Regex(std::move(p));
}

std::size_t Regex::group_count() const { return static_cast<std::size_t>(program_->captures); }

bool Regex::find_at(std::string_view text, std::size_t start, Captures& caps) const {
  // The literal cache only holds within one iteration over one text.
  if (program_->scratch) program_->scratch->lit_text = nullptr;
  return search(text, start, caps);
}

bool Regex::search(std::string_view text, std::size_t start, Captures& caps) const {
  const Program& prog = *program_;
  if (start > text.size()) return false;
  const detail::Prefilter& pf = prog.prefilter;
  if (pf.anchored && start > 0) return false;
  detail::Scratch& s = detail::scratch_for(prog);
  if (!pf.lit_lower.empty()) {
    // Every match contains the literal: without one at or after `start`, there is none.
    bool cached = s.lit_text == text.data() && s.lit_size == text.size() && start >= s.lit_from &&
                  start <= s.lit_at;
    if (!cached) {
      std::size_t at = detail::find_literal(pf, text, start);
      s.lit_text = text.data();
      s.lit_size = text.size();
      s.lit_from = start;
      s.lit_at = at;
      if (at == std::string_view::npos) return false;
    } else if (s.lit_at == std::string_view::npos) {
      return false;
    }
  }
  std::size_t from = start;
  if (!pf.anchored && !s.dfa_disabled) {
    // The DFA finds out cheaply whether there is a match at all and where the leftmost
    // one can begin; the VM then only runs over that stretch.
    detail::DfaResult r = detail::dfa_scan(prog, text, start);
    if (r.kind == detail::DfaResult::kNoMatch) return false;
    if (r.kind == detail::DfaResult::kMatch) {
      from = r.lower;
    } else {
      s.dfa_disabled = true;  // its states do not fit the cache: the VM alone is faster
    }
  }
  std::vector<std::size_t> slots(s.nslots);
  if (!detail::pike_search(prog, text, from, pf.anchored, slots.data())) return false;
  caps.assign(group_count() + 1, Span{});
  for (std::size_t g = 0; g <= group_count(); ++g) {
    std::size_t a = slots[2 * g], b = slots[2 * g + 1];
    if (a != kNoPos && b != kNoPos) caps[g] = Span{a, b};
  }
  return true;
}

std::vector<Captures> Regex::find_all(std::string_view text) const {
  std::vector<Captures> out;
  if (program_->scratch) program_->scratch->lit_text = nullptr;
  std::size_t pos = 0;
  std::size_t last_end = kNoPos;
  Captures caps;
  while (pos <= text.size()) {
    if (!search(text, pos, caps)) break;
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

std::string Regex::dump() const { return detail::dump(*program_); }

}  // namespace mendwise::regex
