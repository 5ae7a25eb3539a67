// A short way to write one finding in the report tests.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "rules/rules.h"

namespace mendwise::test {

inline Finding finding(std::string rule_id, RuleCategory category, RuleSeverity severity,
                       std::string description, std::size_t offset, std::size_t length,
                       std::string original, std::optional<std::string> suggestion) {
  return Finding{std::move(rule_id),     category, severity, Applied::NotDecided,
                 std::move(description), offset,   length,   std::move(original),
                 std::move(suggestion)};
}

/// The word forms written by the reports, spelled out here independently of the program.
inline std::string word(RuleSeverity severity) {
  switch (severity) {
    case RuleSeverity::Error:
      return "error";
    case RuleSeverity::Warning:
      return "warning";
    case RuleSeverity::Suggestion:
      return "suggestion";
  }
  return "?";
}

inline std::string word(RuleCategory category) {
  switch (category) {
    case RuleCategory::Grammar:
      return "grammar";
    case RuleCategory::Style:
      return "style";
    case RuleCategory::Spelling:
      return "spelling";
    case RuleCategory::Artifact:
      return "artifact";
  }
  return "?";
}

}  // namespace mendwise::test
