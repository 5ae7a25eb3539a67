// The markup module's entry points: choose the markup from a file name, collect the spans of
// both scanners and sort and merge them.
#include "markup/markup.h"

#include <algorithm>
#include <string>

#include "markup/internal.h"

namespace mendwise {

namespace {

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  s.remove_prefix(s.size() - suffix.size());
  return std::equal(s.begin(), s.end(), suffix.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
  });
}

}  // namespace

Markup markup_for_path(std::string_view path) {
  struct Extension {
    std::string_view suffix;
    Markup markup;
  };
  static constexpr Extension kExtensions[] = {
      {".md", Markup::Markdown},   {".markdown", Markup::Markdown}, {".html", Markup::Html},
      {".htm", Markup::Html},      {".tex", Markup::Latex},         {".rst", Markup::Rst},
      {".adoc", Markup::AsciiDoc}, {".asciidoc", Markup::AsciiDoc},
  };
  for (const Extension& e : kExtensions) {
    if (ends_with_ignoring_case(path, e.suffix)) return e.markup;
  }
  return Markup::Text;
}

std::optional<Markup> markup_for_language(std::string_view language) {
  if (language == "markdown") return Markup::Markdown;
  if (language == "html") return Markup::Html;
  if (language == "latex" || language == "tex") return Markup::Latex;
  if (language == "restructuredtext") return Markup::Rst;
  if (language == "asciidoc") return Markup::AsciiDoc;
  return std::nullopt;
}

std::vector<ByteSpan> protected_spans(std::string_view text, Markup markup) {
  std::vector<ByteSpan> spans;
  switch (markup) {
    case Markup::Text:
      break;
    case Markup::Markdown:
      markup_detail::add_markdown_spans(text, spans);
      break;
    case Markup::Html:
      markup_detail::add_html_spans(text, spans);
      break;
    case Markup::Latex:
      markup_detail::add_latex_spans(text, spans);
      break;
    case Markup::Rst:
      markup_detail::add_rst_spans(text, spans);
      break;
    case Markup::AsciiDoc:
      markup_detail::add_asciidoc_spans(text, spans);
      break;
  }
  if (markup == Markup::Text || markup == Markup::Markdown) {
    markup_detail::add_token_spans(text, markup == Markup::Markdown, spans);
  } else {
    // Tokens are looked for in the prose between the markup only, with the markup blanked
    // out: otherwise `x_y</code>.` would read as one path and take the period with it.
    std::string prose(text);
    for (const ByteSpan& s : spans) {
      for (std::size_t i = s.begin; i < s.end && i < prose.size(); ++i) {
        if (prose[i] != '\n') prose[i] = ' ';
      }
    }
    markup_detail::add_token_spans(prose, false, spans);
  }
  // Each scanner appends mostly in order, so the sort has little to do.
  std::sort(spans.begin(), spans.end(),
            [](const ByteSpan& a, const ByteSpan& b) { return a.begin < b.begin; });
  std::vector<ByteSpan> merged;
  merged.reserve(spans.size());
  for (const ByteSpan& s : spans) {
    if (s.begin >= s.end) continue;
    if (!merged.empty() && s.begin <= merged.back().end) {
      merged.back().end = std::max(merged.back().end, s.end);
    } else {
      merged.push_back(s);
    }
  }
  return merged;
}

}  // namespace mendwise
