// The markup module's entry points: choose the markup from a file name, collect the spans of
// both scanners and sort and merge them.
#include "markup/markup.h"

#include <algorithm>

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
  return ends_with_ignoring_case(path, ".md") || ends_with_ignoring_case(path, ".markdown")
             ? Markup::Markdown
             : Markup::Text;
}

std::vector<ByteSpan> protected_spans(std::string_view text, Markup markup) {
  std::vector<ByteSpan> spans;
  if (markup == Markup::Markdown) markup_detail::add_markdown_spans(text, spans);
  markup_detail::add_token_spans(text, markup == Markup::Markdown, spans);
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
