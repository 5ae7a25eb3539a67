// regex-probe: reads test cases as JSON Lines on standard input and prints, for each, one
// JSON line with whether the pattern compiled and every match with all its groups.
// Input keys used: name, pattern, haystack, case_insensitive (search as if the pattern
// began with "(?i)").
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "regex/regex.h"

int main() {
  using mendwise::regex::Regex;
  std::string line;
  int status = 0;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    nlohmann::json in;
    try {
      in = nlohmann::json::parse(line);
    } catch (const nlohmann::json::exception& e) {
      std::cerr << "regex-probe: bad input line: " << e.what() << "\n";
      status = 1;
      continue;
    }
    std::string pattern = in.value("pattern", "");
    if (in.value("case_insensitive", false)) pattern = "(?i)" + pattern;
    const std::string haystack = in.value("haystack", "");
    nlohmann::json out;
    out["name"] = in.value("name", "");
    auto re = Regex::compile(pattern);
    out["compiled"] = re.has_value();
    nlohmann::json matches = nlohmann::json::array();
    if (re) {
      for (const auto& caps : re->find_all(haystack)) {
        nlohmann::json m = nlohmann::json::array();
        for (const auto& span : caps) {
          if (span.matched()) {
            m.push_back({span.start, span.end});
          } else {
            m.push_back(nullptr);
          }
        }
        matches.push_back(std::move(m));
      }
    } else {
      out["error"] = re.error().message;
    }
    out["matches"] = std::move(matches);
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  return status;
}
