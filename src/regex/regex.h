// A linear-time regular-expression engine with Unicode classes, word boundaries and
// simple case folding: parser -> program over code-point ranges -> Pike VM, with a
// prefilter that keeps the VM idle over text that cannot start a match.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace mendwise::regex {

inline constexpr std::size_t kNoPos = static_cast<std::size_t>(-1);

/// The longest pattern compile() reads, in bytes: a longer one is refused before it is parsed.
/// Just above what the program's size limit lets through as literal text.
inline constexpr std::size_t kMaxPatternBytes = std::size_t{256} << 10;

/// The most copies of one expression that counted repetitions may make, nested ones
/// multiplied (RE2's rule): "a{1000}" and "(?:a{10}){100}" compile, "a{1001}" and
/// "(?:x{1000}){40}" do not.
inline constexpr std::uint64_t kMaxRepeatCopies = 1000;

/// The most characters a match may span, each unbounded repetition taken at its lower count
/// (or once): "a{1000}" and "\\w+(?:\\s\\w+){0,99}" compile, "a{1000}b" and "(?:ab){600}" do
/// not. A search keeps up to that many instructions alive at once: this bounds its cost per
/// character of text, and lets the states of such a chain fit the DFA's cache.
inline constexpr std::uint64_t kMaxMatchSpan = 1000;

/// The default budget of a pattern's DFA state cache, in bytes: enough for the states of a
/// chain of kMaxMatchSpan steps, as RE2's cache (half of 8 MB less the program) holds them.
inline constexpr std::size_t kDefaultDfaCacheBytes = std::size_t{4} << 20;

/// A byte range [start, end) of the searched text; start == kNoPos for a group that did not
/// take part in the match (which differs from a group that matched the empty text).
struct Span {
  std::size_t start = kNoPos;
  std::size_t end = kNoPos;
  bool matched() const { return start != kNoPos; }
  friend bool operator==(const Span&, const Span&) = default;
};

/// Spans of one match: [0] the whole match, [k] capture group k (numbered by opening parenthesis).
using Captures = std::vector<Span>;

/// What an iteration reports of each match: every group, or only the whole match (cheaper:
/// the groups are not worked out), as Captures of one span.
enum class Report : std::uint8_t { kGroups, kWholeMatch };

namespace detail {
struct Program;
}

/// A compiled pattern. Immutable once compiled, apart from scratch space reused by searches
/// (so one Regex must not be searched from two threads at once). Move-only.
class Regex {
 public:
  /// Compiles `pattern` (UTF-8). Unsupported syntax, malformed patterns, patterns longer than
  /// kMaxPatternBytes, counted repetitions past kMaxRepeatCopies and programs over the size
  /// limit give an error whose message names the problem.
  static std::expected<Regex, Error> compile(std::string_view pattern);

  /// The compiled pattern as bytes, for patterns compiled when the program is built: load()
  /// turns them back into the same Regex without compiling again. The bytes are for a program
  /// built from the same sources only.
  std::string save() const;

  /// The Regex whose save() gave `image`, `pattern` being the text it was compiled from; an
  /// error when `image` is not such bytes. The bytes must outlive the Regex: the instructions
  /// are read from them on the first search, and the classes use their ranges in place.
  static std::expected<Regex, Error> load(std::string_view pattern, std::string_view image);

  Regex(Regex&&) noexcept;
  Regex& operator=(Regex&&) noexcept;
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;
  ~Regex();

  /// The bytes the lazy DFA may keep for its states (default kDefaultDfaCacheBytes). When a
  /// pattern's states do not fit, searches fall back to the slower simulation that needs no
  /// cache, with the same results. For tests and tuning.
  void set_dfa_cache_bytes(std::size_t bytes);

  /// Number of capture groups, not counting group 0.
  std::size_t group_count() const;

  /// Whether some match may be empty, with every assertion (\b, ^, $ ...) taken as holding:
  /// "a*", "\b" and "x|" may, "a+" and "\ba" may not.
  bool can_match_empty() const;

  /// Finds the leftmost-first match that starts at or after byte `start` of `text` (valid
  /// UTF-8; `start` on a character boundary). The text before `start` is context for `\b`,
  /// `^` and the like. On success fills `caps` with group_count() + 1 spans.
  bool find_at(std::string_view text, std::size_t start, Captures& caps) const;

  /// Every non-overlapping match, in order: each search starts where the previous match
  /// ended, and an empty match at that very position is skipped (the search moves on by one
  /// character). Empty matches occur only at character boundaries.
  std::vector<Captures> find_all(std::string_view text, Report report = Report::kGroups) const;

  /// A readable form of the compiled program, for tests.
  std::string dump() const;

 private:
  // Sets of patterns share the pass that finds where each may begin a match.
  friend class RegexSet;

  // True when searches jump between the places where a two-byte test allows a match to
  // begin; mark_starts can find those places for eight such patterns in one pass.
  bool has_start_test() const;

  // For up to eight patterns with has_start_test(): sets `marks` to one byte per byte of
  // `text`, bit k set where patterns[k] may begin a match (every place it can is marked).
  // False where that cannot be done (the processor lacks the vector instructions, or a
  // pattern has no such test); then `marks` means nothing.
  static bool mark_starts(std::span<const Regex* const> patterns, std::string_view text,
                          std::vector<std::uint8_t>& marks);

  // find_all for the pattern with bit `bit` in marks made by mark_starts for this text;
  // the same matches, without a pass of its own over the text.
  std::vector<Captures> find_all(std::string_view text, std::span<const std::uint8_t> marks,
                                 unsigned bit, Report report = Report::kGroups) const;

  explicit Regex(std::unique_ptr<detail::Program> program);
  // find_at; `check_literal` false when the caller knows the required literal is there;
  // `marks` (with `mark_mask`) as made by mark_starts, or null.
  bool search(std::string_view text, std::size_t start, Captures& caps, bool check_literal,
              const std::uint8_t* marks = nullptr, std::uint8_t mark_mask = 0,
              Report report = Report::kGroups) const;
  std::vector<Captures> find_all(std::string_view text, const std::uint8_t* marks,
                                 std::uint8_t mark_mask, Report report) const;
  // The start of the match that ends at `end` and starts at or after `lower`, found by the
  // reversed pattern run backward; kNoPos when that scan is not available or gives up.
  std::size_t reverse_start(std::string_view text, std::size_t end, std::size_t lower) const;
  std::unique_ptr<detail::Program> program_;
};

}  // namespace mendwise::regex
