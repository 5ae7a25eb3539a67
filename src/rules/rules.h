// The rule model, rule files, the built-in rule set and the rule engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/error.h"
#include "regex/regex.h"
#include "regex/regex_set.h"
#include "rules/finding_text.h"

namespace mendwise {

/// Declared from the most severe to the least; the order is compared by the severity filter.
enum class RuleSeverity : std::uint8_t { Error, Warning, Suggestion };
enum class RuleCategory : std::uint8_t { Grammar, Style, Spelling, Artifact };

/// The lower-case word, the only text form ("error", "grammar", ...).
std::string_view to_string(RuleSeverity severity);
std::string_view to_string(RuleCategory category);

struct Rule {
  std::string id;
  RuleCategory category = RuleCategory::Grammar;
  RuleSeverity severity = RuleSeverity::Warning;
  std::string description;
  std::string pattern;
  std::optional<std::string> fix;
  friend bool operator==(const Rule&, const Rule&) = default;
};

struct RuleFile {
  std::vector<Rule> rules;
};

/// What a careful run decided about a finding's suggestion: applied, held back (the reason is
/// added to the description), or nothing to apply. The default run decides nothing and
/// applies every suggestion.
enum class Applied : std::uint8_t { NotDecided, Yes, Held, NoFix };

/// One finding; offset and length are bytes of the checked text. The findings of the rule
/// engine and the spelling stages borrow their rule id and description from the engine's
/// rules and their original from the checked text (see FindingText): they are used while
/// both are kept, or detached with own_texts.
struct Finding {
  FindingText rule_id;
  RuleCategory category = RuleCategory::Grammar;
  RuleSeverity severity = RuleSeverity::Warning;
  /// What became of the suggestion: decided by a careful run only (held with the reason added
  /// to the description). Kept beside the two small members above, where the finding has room.
  Applied applied = Applied::NotDecided;
  FindingText description;
  std::size_t offset = 0;
  std::size_t length = 0;
  FindingText original;
  std::optional<std::string> suggestion;
  /// The suggestion is to be used as written: its check worked out its case and form (the
  /// grammar layer), so a careful run adjusts neither.
  bool exact = false;
  friend bool operator==(const Finding&, const Finding&) = default;
};

/// A finding of the spelling check ("spelling-misspelled", a warning) for `word` at `offset`;
/// its original borrows `word`.
Finding spelling_finding(std::string_view word, std::size_t offset,
                         std::optional<std::string> suggestion);

/// The spelling findings of one text, which share one description among the findings of the
/// same word. The words are borrowed and must outlive the maker and its findings.
class SpellingFindings {
 public:
  Finding make(std::string_view word, std::size_t offset, std::optional<std::string> suggestion);

 private:
  std::unordered_map<std::string_view, FindingText> descriptions_;
};

/// Gives every finding copies of its texts, so that it no longer depends on the rules or
/// the text it was made from.
void own_texts(std::span<Finding> findings);

/// The texts borrowed from `from` are borrowed from `to` instead, at the same place, where
/// `to` holds the same bytes there; otherwise they are copied. For findings made on a copy
/// of a text (a masked one) that is about to go.
void repoint_texts(std::span<Finding> findings, std::string_view from, std::string_view to);

/// The spans of the rule findings that carry a fix (category other than Spelling), for the
/// spelling stages, which leave a word inside such a span to the rule. Answers "does any span
/// overlap [start, end)?" in O(log n) over spans sorted by start, using the running maximum of
/// their ends.
class FixedSpans {
 public:
  explicit FixedSpans(const std::vector<Finding>& findings);
  bool overlaps(std::size_t start, std::size_t end) const;

 private:
  std::vector<std::pair<std::size_t, std::size_t>> spans_;
  std::vector<std::size_t> max_end_;
};

/// Reads and parses one rule file; the whole file is accepted or rejected.
std::expected<std::vector<Rule>, Error> load_rules(const std::filesystem::path& path);

/// Parses the text of a rule file (what load_rules does after reading it).
std::expected<std::vector<Rule>, Error> parse_rules(std::string_view document,
                                                    std::string_view source_name);

/// How many built-in rules there are; the compiled-in table is checked against it.
inline constexpr std::size_t kBuiltinRuleCount = 137;

/// The built-in rules: grammar, style, artifact, in that order. Never fails.
std::vector<Rule> load_embedded_rules();

/// The extra built-in rules of a careful run (tortured phrases, grammar slips, paraphrasing
/// fillers), which come after the built-in rules when no rule file is given. Never fails.
std::vector<Rule> load_careful_rules();

/// The rules of several rule documents, concatenated in order. A document that does not parse
/// contributes nothing, silently (this is how the built-in documents are loaded).
std::vector<Rule> parse_rule_documents(std::span<const std::string_view> documents);

/// Why a rule cannot be trusted to correct a text, for the rule at `index` of a rule list.
struct RuleProblem {
  std::size_t index = 0;
  std::string reason;
  friend bool operator==(const RuleProblem&, const RuleProblem&) = default;
};

/// The rules of `rules` that cannot be trusted, in list order, each with the first of these
/// that applies: the pattern does not compile ("its pattern does not compile: " + the
/// compiler's message); the pattern can match the empty text, so that it matches between any
/// two characters; the fix names a group the pattern does not have ("{0}" included, which is
/// never filled in). Compiles every pattern once. The default run keeps such rules as it always
/// has (an uncompilable one left out silently); the careful run, the language
/// server and the rule list report them.
std::vector<RuleProblem> find_rule_problems(std::span<const Rule> rules);

/// "<source>: rule '<id>': <reason>", the way a problem is reported; with `left_out`,
/// "<source>: rule '<id>' left out: <reason>".
std::string describe_rule_problem(std::string_view source, const Rule& rule,
                                  const RuleProblem& problem, bool left_out = false);

/// Takes the rules with a problem out of `rules` (the others keep their order) and returns
/// a report of each, made by describe_rule_problem with `left_out`.
std::vector<std::string> leave_out_problem_rules(std::vector<Rule>& rules, std::string_view source);

/// Rules with their patterns compiled once. Rules whose pattern does not compile are dropped.
class RuleEngine {
 public:
  explicit RuleEngine(std::vector<Rule> rules);

  /// Every match of every rule: by rule in engine order, then by increasing offset.
  std::vector<Finding> check(std::string_view text) const;
  /// The same for the rules [first, last) only. Two calls over ranges that `split_at` gives
  /// may run on two threads at once; their findings, one range's after the other's, are those
  /// of `check`.
  std::vector<Finding> check(std::string_view text, std::size_t first, std::size_t last) const;
  /// The first index at or after `index` where the rules may be split between two threads.
  std::size_t split_at(std::size_t index) const { return patterns_.split_at(index); }
  /// The index of the first rule whose id starts with `prefix` (the size when none does).
  std::size_t first_with_prefix(std::string_view prefix) const;

  std::size_t size() const { return rules_.size(); }

 private:
  std::vector<Rule> rules_;
  regex::RegexSet patterns_;  // rules_[k]'s pattern at index k
};

/// Expands a fix template: "{k}" is replaced by group k's text for every group that took
/// part, group after group over the growing result.
std::string expand_fix(std::string_view fix, std::string_view text, const regex::Captures& caps);

}  // namespace mendwise
