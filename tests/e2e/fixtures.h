// Shared data of the run, batch and informational end-to-end tests: a small rule file with
// one rule per severity, texts that trigger them, and helpers to read a JSON report.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/harness.h"

namespace mendwise::e2e {

/// One rule per severity; every word they look at is in the built-in word list, so the
/// spelling stage adds nothing to texts made of plain English words.
inline constexpr const char* kRules = R"([[rules]]
id = "test-error"
category = "grammar"
severity = "error"
description = "Bad word"
pattern = "\\bbad\\b"
fix = "good"

[[rules]]
id = "test-warning"
category = "style"
severity = "warning"
description = "Very"
pattern = "\\bvery\\b"
fix = "really"

[[rules]]
id = "test-suggestion"
category = "artifact"
severity = "suggestion"
description = "Note only"
pattern = "\\bplain\\b"
)";

/// One finding of each severity.
inline constexpr const char* kMixed = "A bad and very plain day.\n";
inline constexpr const char* kMixedCorrected = "A good and really plain day.\n";

/// The rule ids of a JSON report's findings, in report order.
inline std::vector<std::string> rule_ids(const std::string& json_report) {
  std::vector<std::string> ids;
  const auto doc = nlohmann::json::parse(json_report);
  for (const auto& change : doc.at("changes")) ids.push_back(change.at("rule").get<std::string>());
  return ids;
}

/// All arguments of a case, for SCOPED_TRACE.
inline std::string joined(const std::vector<std::string>& args) {
  std::string s;
  for (const auto& a : args) s += "[" + a + "]";
  return s;
}

}  // namespace mendwise::e2e
