// Shared between the files of the markup module; not part of its surface.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "markup/markup.h"

namespace mendwise::markup_detail {

/// Appends the spans of Markdown structure: front matter, code, HTML, autolinks, link
/// destinations and reference definitions. Unsorted; may overlap.
void add_markdown_spans(std::string_view text, std::vector<ByteSpan>& out);

/// Append the spans of each markup's own syntax: tags, commands, literals, comments and the
/// like. Unsorted; may overlap.
void add_html_spans(std::string_view text, std::vector<ByteSpan>& out);
void add_latex_spans(std::string_view text, std::vector<ByteSpan>& out);
void add_rst_spans(std::string_view text, std::vector<ByteSpan>& out);
void add_asciidoc_spans(std::string_view text, std::vector<ByteSpan>& out);

/// Appends the spans of URLs, e-mail addresses, paths, options, numbers and identifier-like
/// tokens. `markdown` also trims emphasis marks (`_`, `~`) from the ends of tokens.
void add_token_spans(std::string_view text, bool markdown, std::vector<ByteSpan>& out);

}  // namespace mendwise::markup_detail
