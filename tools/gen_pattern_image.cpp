// Compiles the patterns of the built-in rules (the tables written by tools/gen_rule_table.cpp)
// and writes their compiled forms as one file that the program compiles in
// (src/rules/pattern_image.cpp), so that a run loads them instead of compiling them. A pattern
// that does not compile fails the build: each one is named on standard error with its rule and
// the compiler's message, the status is 1 and no file is written, so a built-in rule can never
// be dropped silently at run time.
//
//   gen_pattern_image OUTPUT
// The file: the number of patterns, then for each, sorted by pattern, the offset and length of
// the pattern and of its compiled form (regex::Regex::save), all 64-bit numbers; then the
// patterns, then the compiled forms. A run reads the table and the patterns and touches only
// the compiled forms it loads.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "regex/regex.h"
#include "rules/builtin_rule.h"

namespace mendwise {
namespace {

#include "careful_rule_table.inc"
#include "rule_table.inc"

}  // namespace
}  // namespace mendwise

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_pattern_image OUTPUT\n";
    return 2;
  }
  std::map<std::string, std::string> images;
  bool all_compile = true;
  auto add = [&](const auto& rules) {
    for (const mendwise::BuiltinRule& rule : rules) {
      if (images.contains(rule.pattern)) continue;
      auto compiled = mendwise::regex::Regex::compile(rule.pattern);
      if (!compiled) {
        std::cerr << "gen_pattern_image: rule " << rule.id
                  << ": pattern does not compile: " << rule.pattern << ": "
                  << compiled.error().message << "\n";
        all_compile = false;
        continue;
      }
      images.emplace(rule.pattern, compiled->save());
    }
  };
  add(mendwise::kBuiltinRules);
  add(mendwise::kCarefulRules);
  if (!all_compile) return 1;
  std::string table, patterns, compiled;
  auto put = [&table](std::size_t n) {
    const auto v = static_cast<std::uint64_t>(n);
    table.append(reinterpret_cast<const char*>(&v), sizeof v);
  };
  put(images.size());
  const std::size_t patterns_at = sizeof(std::uint64_t) * (1 + 4 * images.size());
  std::size_t patterns_size = 0;
  for (const auto& entry : images) patterns_size += entry.first.size();
  // Each compiled form starts at a multiple of 8 bytes into the file (which the program keeps
  // 16-byte aligned), so that its classes' ranges can be used where they are.
  auto aligned = [](std::size_t n) { return (n + 7) / 8 * 8; };
  const std::size_t compiled_at = aligned(patterns_at + patterns_size);
  for (const auto& [pattern, image] : images) {
    put(patterns_at + patterns.size());
    put(pattern.size());
    compiled.resize(aligned(compiled.size()), '\0');
    put(compiled_at + compiled.size());
    put(image.size());
    patterns += pattern;
    compiled += image;
  }
  patterns.resize(compiled_at - patterns_at, '\0');
  const std::string out = table + patterns + compiled;
  std::ofstream file(argv[1], std::ios::binary);
  file << out;
  if (!file.flush()) {
    std::cerr << "gen_pattern_image: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
