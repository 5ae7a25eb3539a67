// The five report formats. Each operation builds the whole report and returns it.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "rules/rules.h"

namespace mendwise {

/// HTML escaping: & < > and the double quotation mark, in that order; the apostrophe stays.
std::string escape(std::string_view text);

/// Stateless report builder. Every operation takes the input text as read, the corrected
/// text and the severity-filtered findings, and returns the report without a final line feed.
struct OutputFormatter {
  static std::string format_text(std::string_view original, std::string_view corrected,
                                 std::span<const RuleMatch> findings);
  static std::string format_color(std::string_view original, std::string_view corrected,
                                  std::span<const RuleMatch> findings);
  static std::string format_diff(std::string_view original, std::string_view corrected,
                                 std::span<const RuleMatch> findings);
  static std::string format_json(std::string_view original, std::string_view corrected,
                                 std::span<const RuleMatch> findings);
  static std::string format_html(std::string_view original, std::string_view corrected,
                                 std::span<const RuleMatch> findings);
};

/// The severity symbol shared by the reports and the review: ✗, ⚠ or ℹ.
std::string_view severity_symbol(RuleSeverity severity);

}  // namespace mendwise
