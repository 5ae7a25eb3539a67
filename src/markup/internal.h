// Shared between the files of the markup module; not part of its surface.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "markup/markup.h"

namespace mendwise::markup_detail {

/// `text.find(needle, from)` for calls whose `from` never decreases: a hit is kept until
/// `from` passes it, and a miss is final, so a scan that looks for many closers that never
/// come stays linear.
class ForwardFind {
 public:
  ForwardFind(std::string_view text, std::string_view needle) : text_(text), needle_(needle) {}
  std::size_t operator()(std::size_t from) {
    if (!searched_ || (hit_ != std::string_view::npos && from > hit_)) {
      hit_ = text_.find(needle_, from);
      searched_ = true;
    }
    return hit_;
  }

 private:
  std::string_view text_, needle_;
  std::size_t hit_ = std::string_view::npos;
  bool searched_ = false;
};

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
