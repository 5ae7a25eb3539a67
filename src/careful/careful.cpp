// The careful policy's tables (names, the user's words, the per-rule decisions), the masking
// of protected text and the sentence-start test.
#include "careful/careful.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/embed.h"
#include "text/text.h"

namespace mendwise {
namespace {

// Data files compiled in with .incbin (see common/embed.h).
// What the built-in list leaves out (made by scripts/gen-words --supplement): proper nouns,
// places, days, months and languages (capitalised), then British spellings and long words.
MENDWISE_EMBED(embedded_supplement, "src/careful/supplement.txt")
// One row per measured rule: its id, "apply" or "hold", the weight of its findings as evidence
// of rewriting, and the figures both rest on (made by bench/rule_stats.py); lines starting with
// '#' are comments.
MENDWISE_EMBED(embedded_decisions, "src/careful/rule_decisions.tsv")

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

CarefulPolicy::CarefulPolicy(std::span<const std::string> extra_words, Variant variant)
    : variant_(variant) {
  for (const std::string& word : extra_words) {
    if (!word.empty()) extra_words_.insert(text::to_lower(word));
  }
  // Names are capitalised in the list and known only where a text writes them so; one
  // lower-cased copy of the whole list backs both sets.
  const std::string_view supplement = embedded_supplement();
  supplement_lower_ = text::to_lower(supplement);
  const std::vector<std::string_view> written = lines_of(supplement);
  const std::vector<std::string_view> lowered = lines_of(supplement_lower_);
  for (std::size_t i = 0; i < written.size() && i < lowered.size(); ++i) {
    (written[i] == lowered[i] ? words_ : names_).insert(lowered[i]);
  }
  // Rows: rule id, decision, evidence weight, figures.
  for (std::string_view line : lines_of(embedded_decisions())) {
    if (line.starts_with('#')) continue;
    std::array<std::string_view, 3> field;
    for (std::string_view& f : field) {
      const std::size_t tab = line.find('\t');
      f = line.substr(0, tab);
      line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
    }
    if (field[1] == "hold") held_rules_.insert(field[0]);
    double weight = 0;
    const auto [end, error] =
        std::from_chars(field[2].data(), field[2].data() + field[2].size(), weight);
    if (error == std::errc() && end == field[2].data() + field[2].size()) {
      evidence_weights_[field[0]] = weight;
    }
  }
}

bool CarefulPolicy::knows(std::string_view word) const {
  const std::string low = text::to_lower(word);
  if (extra_words_.contains(low) || words_.contains(low)) return true;
  // A name counts only where it is written as one.
  std::size_t pos = 0;
  return !word.empty() && text::is_uppercase(text::decode(word, pos)) && names_.contains(low);
}

FixDecision CarefulPolicy::decision_for(std::string_view rule_id) const {
  return held_rules_.contains(rule_id) ? FixDecision::Hold : FixDecision::Apply;
}

double CarefulPolicy::evidence_weight(std::string_view rule_id) const {
  const auto it = evidence_weights_.find(rule_id);
  return it == evidence_weights_.end() ? 0.5 : it->second;
}

}  // namespace mendwise
