// The correction pipeline: a document, the checks of the run, their findings settled, the
// fixes applied.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "careful/careful.h"
#include "markup/markup.h"
#include "rules/rules.h"
#include "spell/spell.h"

namespace mendwise {

/// What a project makes of some rules, by id: none switches the rule off, a severity replaces
/// the rule's own.
using RuleLevels = std::map<std::string, std::optional<RuleSeverity>, std::less<>>;

/// The id of the finding made for a rule id, named in a suppression comment, that no check of
/// the run makes.
inline constexpr std::string_view kUnknownRuleId = "suppression-unknown-rule";

/// Where a suppression comment turns findings off: [begin, end) of the text, for the rules
/// listed, or for every rule when none is.
struct Suppression {
  std::size_t begin = 0, end = 0;
  std::vector<std::string> rules;
  /// Whether `f` is a finding of a listed rule that touches the stretch.
  bool covers(const Finding& f) const;
  bool operator==(const Suppression&) const = default;
};

/// A rule id as a suppression comment names it, and where.
struct NamedRule {
  std::string id;
  std::size_t offset = 0;
  bool operator==(const NamedRule&) const = default;
};

/// The suppression comments of a text.
struct Suppressions {
  std::vector<Suppression> spans;
  std::vector<NamedRule> named;
  bool covers(const Finding& f) const;
};

/// Whether `id` is one that a check of the careful run makes itself, apart from its rules: the
/// spelling check's, the grammar layer's and kUnknownRuleId.
bool made_by_a_check(std::string_view id);

/// The suppression comments of `text`, each on a line of its own:
/// "<!-- mendwise-disable [RULES] -->" turns the rules (all without a list) off until
/// "<!-- mendwise-enable -->" (which turns every rule on again; with a list, only the rules
/// it names that were turned off by name) or the end of the text;
/// "<!-- mendwise-disable-next-line [RULES] -->" turns them off on the next line. Rules are
/// separated by commas or spaces. Outside Markdown the same words may follow "#", "%" or
/// ".." instead of standing in an HTML comment. The comment lines themselves are never
/// reported.
Suppressions find_suppressions(std::string_view text, Markup markup);

struct CorrectionResult {
  std::string corrected;
  std::vector<Finding> matches;
};

class Pipeline {
 public:
  /// Takes over the rules; the ignore words are stored lower-cased.
  Pipeline(std::vector<Rule> rules, std::span<const std::string> ignore_words);

  /// Never fails and changes nothing in the pipeline.
  CorrectionResult run(std::string_view text) const;

  /// The careful run: protected text (found as `markup` says) is masked before the rules and
  /// the spelling stage see it, and `careful` decides which findings are made and which fixes
  /// applied. Every finding has `applied` set. The text's suppression comments and `levels`
  /// take findings (and their fixes) out, and `levels` sets the severity of the rest; a rule
  /// id that a suppression comment names and no check makes gives a finding of
  /// kUnknownRuleId. With `facts`, the text is taken as part of a larger one (see
  /// `DocumentFacts`).
  CorrectionResult run(std::string_view text, const CarefulPolicy& careful, Markup markup,
                       const RuleLevels& levels = {}, DocumentFacts* facts = nullptr) const;

  /// Whether a check of the careful run makes findings with the id `id`.
  bool knows_rule(std::string_view id) const;

  /// A careful run over a text at least this long tags its sentences on a second thread
  /// (where the processor has two); the findings are the same either way. For tests and tuning.
  void set_second_thread_bytes(std::size_t bytes) { second_thread_bytes_ = bytes; }

  const RuleEngine& rule_engine() const { return rule_engine_; }

 private:
  RuleWordForms word_forms_;  // of the rules, for a careful run
  /// Adds a finding of kUnknownRuleId for each rule id of a suppression comment that no
  /// check makes, in order of offset.
  void report_unknown_rules(const Suppressions& suppressions, std::string_view text,
                            std::vector<Finding>& findings) const;

  std::set<std::string, std::less<>> rule_ids_;
  RuleEngine rule_engine_;
  SpellChecker spell_checker_;
  std::unordered_set<std::string> ignore_words_;
  // Below this, starting a thread costs about what it saves.
  std::size_t second_thread_bytes_ = 64 * 1024;
};

/// Applies the suggestions of `findings` to `text`: the findings with a suggestion (and, in a
/// careful run, `applied`), stably
/// sorted by offset, each at its offset shifted by the running difference. A shifted range
/// that is not a valid range of the current text (past its end, or an end inside a
/// character) is skipped and leaves the difference unchanged.
std::string apply_fixes(std::string_view text, std::span<const Finding> findings);

}  // namespace mendwise
