// Pattern on the first line, text after it: compile, then search every match.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "regex/regex.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!mendwise::text::is_valid_utf8(input)) return 0;
  const std::size_t newline = input.find('\n');
  const std::string_view pattern = input.substr(0, newline);
  const std::string_view text =
      newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
  auto re = mendwise::regex::Regex::compile(pattern);
  if (!re) return 0;
  for (const auto& caps : re->find_all(text)) {
    if (caps.size() != re->group_count() + 1) __builtin_trap();
    for (const auto& span : caps) {
      if (span.matched() && (span.start > span.end || span.end > text.size())) __builtin_trap();
    }
  }
  return 0;
}
