// Arbitrary valid UTF-8 through the built-in rules, the spell checker and every report.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "output/output.h"
#include "pipeline/pipeline.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mendwise::Pipeline pipeline(mendwise::load_embedded_rules(), {});
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!mendwise::text::is_valid_utf8(text)) return 0;
  const mendwise::CorrectionResult result = pipeline.run(text);
  if (!mendwise::text::is_valid_utf8(result.corrected)) __builtin_trap();
  using mendwise::OutputFormatter;
  OutputFormatter::format_text(text, result.corrected, result.matches);
  OutputFormatter::format_color(text, result.corrected, result.matches);
  OutputFormatter::format_diff(text, result.corrected, result.matches);
  OutputFormatter::format_json(text, result.corrected, result.matches);
  OutputFormatter::format_html(text, result.corrected, result.matches);
  return 0;
}
