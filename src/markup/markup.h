// Protected byte ranges of a text: the parts a careful run must neither report nor change,
// such as code, URLs, names and paths. Markdown structure comes from md4c; HTML, LaTeX,
// reStructuredText and AsciiDoc from small scanners of their own syntax; URLs, e-mail
// addresses, paths, options and identifier-like tokens are found in any text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mendwise {

enum class Markup : std::uint8_t { Text, Markdown, Html, Latex, Rst, AsciiDoc };

/// [begin, end) byte offsets into a text.
struct ByteSpan {
  std::size_t begin = 0, end = 0;
  bool operator==(const ByteSpan&) const = default;
};

/// The markup of a file name's extension (any case): .md and .markdown, .html and .htm,
/// .tex, .rst, .adoc and .asciidoc; Text otherwise.
Markup markup_for_path(std::string_view path);

/// The markup of an editor's language id ("markdown", "html", "latex", "restructuredtext",
/// "asciidoc"), or nothing for any other id.
std::optional<Markup> markup_for_language(std::string_view language);

/// Protected byte ranges of `text`, sorted by begin, merged where they touch or overlap.
/// Linear in the text; never fails (bytes that are not UTF-8 are taken as they are).
std::vector<ByteSpan> protected_spans(std::string_view text, Markup markup);

}  // namespace mendwise
