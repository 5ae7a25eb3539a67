// The patterns of the built-in rules, compiled when the program is built.
#pragma once

#include <expected>
#include <string_view>

#include "common/error.h"
#include "regex/regex.h"

namespace mendwise {

/// The compiled `pattern`: loaded from the patterns compiled at build time when it is one of
/// the built-in rules' patterns, else compiled now. The same Regex either way.
std::expected<regex::Regex, Error> compile_pattern(std::string_view pattern);

}  // namespace mendwise
