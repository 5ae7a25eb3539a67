// Two texts separated by a NUL byte: original and rewritten version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "diff_correct/diff_correct.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mendwise::Pipeline pipeline(mendwise::load_embedded_rules(), {});
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (!mendwise::text::is_valid_utf8(input)) return 0;
  const std::size_t nul = input.find('\0');
  const std::string_view original = input.substr(0, nul);
  const std::string_view humanized =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  mendwise::DiffCorrector::compare(original, humanized, pipeline);
  return 0;
}
