// Arbitrary bytes as a rule file; whatever loads is compiled and run over a fixed text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rules/rules.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!mendwise::text::is_valid_utf8(input)) return 0;
  auto rules = mendwise::parse_rules(input, "fuzz.toml");
  if (!rules) return 0;
  mendwise::RuleEngine engine(std::move(*rules));
  engine.check("The list of items are long, however we went out. Caf\xC3\xA9 in order to.");
  return 0;
}
