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
#include <vector>

#include "common/error.h"
#include "regex/regex.h"
#include "regex/regex_set.h"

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

/// One finding. Owns copies of its text; offset and length are bytes of the checked text.
struct RuleMatch {
  std::string rule_id;
  RuleCategory category = RuleCategory::Grammar;
  RuleSeverity severity = RuleSeverity::Warning;
  std::string description;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string original;
  std::optional<std::string> suggestion;
  /// Set by a careful run only: whether the suggestion was applied to the corrected text.
  std::optional<bool> applied;
  friend bool operator==(const RuleMatch&, const RuleMatch&) = default;
};

/// A finding of the spelling check ("spelling-misspelled", a warning) for `word` at `offset`.
RuleMatch spelling_finding(std::string_view word, std::size_t offset,
                           std::optional<std::string> suggestion);

/// The spans of the rule findings that carry a fix (category other than Spelling), for the
/// spelling stages, which leave a word inside such a span to the rule. Answers "does any span
/// overlap [start, end)?" in O(log n) over spans sorted by start, using the running maximum of
/// their ends.
class FixedSpans {
 public:
  explicit FixedSpans(const std::vector<RuleMatch>& findings);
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

/// The built-in rules: grammar, style, artifact, in that order. Never fails.
std::vector<Rule> load_embedded_rules();

/// The extra built-in rules of a careful run (tortured phrases, grammar slips, paraphrasing
/// fillers), which come after the built-in rules when no rule file is given. Never fails.
std::vector<Rule> load_careful_rules();

/// The rules of several rule documents, concatenated in order. A document that does not parse
/// contributes nothing, silently (this is how the built-in documents are loaded).
std::vector<Rule> parse_rule_documents(std::span<const std::string_view> documents);

/// Rules with their patterns compiled once. Rules whose pattern does not compile are dropped.
class RuleEngine {
 public:
  explicit RuleEngine(std::vector<Rule> rules);

  /// Every match of every rule: by rule in engine order, then by increasing offset.
  std::vector<RuleMatch> check(std::string_view text) const;

  std::size_t size() const { return rules_.size(); }

 private:
  std::vector<Rule> rules_;
  regex::RegexSet patterns_;  // rules_[k]'s pattern at index k
};

/// Expands a fix template: "{k}" is replaced by group k's text for every group that took
/// part, group after group over the growing result.
std::string expand_fix(std::string_view fix, std::string_view text, const regex::Captures& caps);

}  // namespace mendwise
