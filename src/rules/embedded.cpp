// The built-in rule documents, compiled into the program with the assembler's .incbin (so an
// edit of a .toml file rebuilds this file) and parsed on each call; nothing is read from disk.
#include "common/embed.h"
#include "rules/rules.h"

namespace mendwise {

MENDWISE_EMBED(grammar_toml, "src/rules/grammar.toml")
MENDWISE_EMBED(style_toml, "src/rules/style.toml")
MENDWISE_EMBED(artifact_toml, "src/rules/artifact.toml")

std::vector<Rule> load_embedded_rules() {
  const std::pair<std::string_view, std::string_view> documents[] = {
      {grammar_toml(), "grammar.toml"},
      {style_toml(), "style.toml"},
      {artifact_toml(), "artifact.toml"},
  };
  std::vector<Rule> rules;
  for (const auto& [document, name] : documents) {
    auto parsed = parse_rules(document, name);
    // A document that does not parse contributes nothing; the others still count.
    if (!parsed) continue;
    rules.insert(rules.end(), std::make_move_iterator(parsed->begin()),
                 std::make_move_iterator(parsed->end()));
  }
  return rules;
}

}  // namespace mendwise
