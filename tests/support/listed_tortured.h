// The tortured phrases the careful run lists by hand (src/rules/careful.toml), each with the
// term it restores: for measuring how many of them the general search finds on its own.
#pragma once

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace mendwise::test_support {

inline std::string careful_rules_text() {
  std::ifstream in(std::string(MENDWISE_SOURCE_DIR) + "/src/rules/careful.toml", std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

/// Each listed phrase with its fix, read from the rules' descriptions ("Tortured phrases: 'a',
/// 'b' → 'x'"; a fix a phrase, or one fix for all).
inline std::vector<std::pair<std::string, std::string>> listed_tortured_phrases() {
  const std::string toml = careful_rules_text();
  const std::regex description(R"(description = "Tortured phrases?: (.*) → (.*)\")");
  const std::regex quoted(R"('([^']*)')");
  auto quoted_in = [&](const std::string& s) {
    std::vector<std::string> out;
    for (auto q = std::sregex_iterator(s.begin(), s.end(), quoted); q != std::sregex_iterator();
         ++q) {
      out.push_back((*q)[1]);
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto it = std::sregex_iterator(toml.begin(), toml.end(), description);
       it != std::sregex_iterator(); ++it) {
    const std::vector<std::string> phrases = quoted_in((*it)[1]), fixes = quoted_in((*it)[2]);
    if (fixes.empty()) continue;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
      pairs.emplace_back(phrases[i], fixes.size() == phrases.size() ? fixes[i] : fixes[0]);
    }
  }
  return pairs;
}

}  // namespace mendwise::test_support
