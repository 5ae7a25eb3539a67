// Protected byte ranges of a text: the parts a careful run must neither report nor change,
// such as code, URLs, names and paths. Markdown structure comes from md4c; URLs, e-mail
// addresses, paths, options and identifier-like tokens are found in any text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mendwise {

enum class Markup : std::uint8_t { Text, Markdown };

/// [begin, end) byte offsets into a text.
struct ByteSpan {
  std::size_t begin = 0, end = 0;
  bool operator==(const ByteSpan&) const = default;
};

/// Markdown for names ending in .md or .markdown (any case), Text otherwise.
Markup markup_for_path(std::string_view path);

/// Protected byte ranges of `text`, sorted by begin, merged where they touch or overlap.
/// Linear in the text; never fails (bytes that are not UTF-8 are taken as they are).
std::vector<ByteSpan> protected_spans(std::string_view text, Markup markup);

}  // namespace mendwise
