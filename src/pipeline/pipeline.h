// The correction pipeline: a document, the checks of the run, their findings settled, the
// fixes applied.
#pragma once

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
  /// applied. Every finding has `applied` set. With `facts`, the text is taken as part of a
  /// larger one (see `DocumentFacts`).
  CorrectionResult run(std::string_view text, const CarefulPolicy& careful, Markup markup,
                       DocumentFacts* facts = nullptr) const;

  const RuleEngine& rule_engine() const { return rule_engine_; }

 private:
  RuleEngine rule_engine_;
  SpellChecker spell_checker_;
  std::unordered_set<std::string> ignore_words_;
};

/// Applies the suggestions of `findings` to `text`: the findings with a suggestion (and, in a
/// careful run, `applied`), stably
/// sorted by offset, each at its offset shifted by the running difference. A shifted range
/// that is not a valid range of the current text (past its end, or an end inside a
/// character) is skipped and leaves the difference unchanged.
std::string apply_fixes(std::string_view text, std::span<const Finding> findings);

}  // namespace mendwise
