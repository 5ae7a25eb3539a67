// The careful run as the program makes it (the built-in rules and the careful run's own), and a
// sentence that makes its paragraph show rewriting.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise::test_support {

/// Three listed tortured phrases: a paragraph that holds them shows rewriting, so that the
/// plain-English reverts after them are applied.
inline constexpr std::string_view kLead =
    "They compared counterfeit consciousness, irregular woodland models and long momentary "
    "memory. ";
inline constexpr std::string_view kLeadFixed =
    "They compared artificial intelligence, random forest models and long short-term memory. ";

inline const Pipeline& careful_pipeline() {
  static const Pipeline pipeline = [] {
    std::vector<Rule> rules = load_embedded_rules();
    for (Rule& rule : load_careful_rules()) rules.push_back(std::move(rule));
    return Pipeline(std::move(rules), {});
  }();
  return pipeline;
}

}  // namespace mendwise::test_support
