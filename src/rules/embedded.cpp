// The built-in rules. The build reads src/rules/grammar.toml, style.toml and artifact.toml
// with the rule-file reader (tools/gen_rule_table.cpp) and compiles the rules in as a table,
// so nothing is parsed or read from disk at run time; the careful run's extra rules
// (src/rules/careful.toml) become a second table the same way.
#include <iterator>

#include "rules/builtin_rule.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

#include "careful_rule_table.inc"
#include "rule_table.inc"

static_assert(std::size(kBuiltinRules) == kBuiltinRuleCount);

template <std::size_t N>
std::vector<Rule> rules_of(const BuiltinRule (&table)[N]) {
  std::vector<Rule> rules;
  rules.reserve(N);
  for (const BuiltinRule& r : table) {
    rules.push_back({r.id, r.category, r.severity, r.description, r.pattern,
                     r.has_fix ? std::optional<std::string>(r.fix) : std::nullopt});
  }
  return rules;
}

}  // namespace

std::vector<Rule> parse_rule_documents(std::span<const std::string_view> documents) {
  std::vector<Rule> rules;
  for (std::string_view document : documents) {
    auto parsed = parse_rules(document, "");
    // A document that does not parse contributes nothing; the others still count.
    if (!parsed) continue;
    rules.insert(rules.end(), std::make_move_iterator(parsed->begin()),
                 std::make_move_iterator(parsed->end()));
  }
  return rules;
}

std::vector<Rule> load_embedded_rules() { return rules_of(kBuiltinRules); }

std::vector<Rule> load_careful_rules() { return rules_of(kCarefulRules); }

}  // namespace mendwise
