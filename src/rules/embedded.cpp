// The built-in rule documents, compiled into the program with the assembler's .incbin (so an
// edit of a .toml file rebuilds this file) and parsed on each call; nothing is read from disk.
#include <iterator>

#include "common/embed.h"
#include "rules/rules.h"

namespace mendwise {

MENDWISE_EMBED(grammar_toml, "src/rules/grammar.toml")
MENDWISE_EMBED(style_toml, "src/rules/style.toml")
MENDWISE_EMBED(artifact_toml, "src/rules/artifact.toml")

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

std::vector<Rule> load_embedded_rules() {
  const std::string_view documents[] = {grammar_toml(), style_toml(), artifact_toml()};
  return parse_rule_documents(documents);
}

}  // namespace mendwise
