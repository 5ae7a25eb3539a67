// Interactive review of findings on a terminal.
#pragma once

#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "rules/rules.h"

namespace mendwise {

/// Shows each finding on `err` (standard error), asks "Apply?" and reads the answer from `in`
/// (standard input). Returns the accepted findings in the order they were accepted.
std::expected<std::vector<RuleMatch>, Error> interactive_review(std::string_view input,
                                                                std::span<const RuleMatch> findings,
                                                                bool verbose, std::FILE* in = stdin,
                                                                std::FILE* err = stderr);

/// The input with the accepted suggestions applied, front to back with a running shift.
std::string apply_selected(std::string_view input, std::span<const RuleMatch> accepted);

}  // namespace mendwise
