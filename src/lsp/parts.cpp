// Where an open document is cut into parts that are checked on their own.
#include <algorithm>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

bool is_blank_char(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_blank(std::string_view line) {
  return std::all_of(line.begin(), line.end(), is_blank_char);
}

/// The line without up to three spaces of indentation.
std::string_view unindented(std::string_view line) {
  std::size_t i = 0;
  while (i < 3 && i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

}  // namespace

std::vector<std::size_t> part_starts(std::string_view text) {
  std::vector<std::size_t> starts = {0};
  bool after_blank = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line =
        text.substr(at, next - at - (nl == std::string_view::npos ? 0 : 1));
    if (is_blank(line)) {
      after_blank = at > 0;
    } else {
      // An indented line after a blank one may go on a list item or a code block begun above.
      if (after_blank && !is_blank_char(line[0])) starts.push_back(at);
      after_blank = false;
    }
    at = next;
  }
  return starts;
}

bool has_markdown_reaching_past_blank_lines(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = unindented(text.substr(at, next - at));
    // Fenced code, HTML blocks and comments, reference definitions (which links anywhere in
    // the document use), and front matter.
    if (line.starts_with("```") || line.starts_with("~~~") || line.starts_with("<") ||
        (line.starts_with("[") && line.find("]:") != std::string_view::npos) ||
        (at == 0 && (line.starts_with("---") || line.starts_with("+++") ||
                     line.starts_with("\xEF\xBB\xBF")))) {
      return true;
    }
    at = next;
  }
  return false;
}

bool has_reference_definitions(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t nl = text.find('\n', at);
    const std::size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    const std::string_view line = unindented(text.substr(at, next - at));
    if (line.starts_with("[") && line.find("]:") != std::string_view::npos) return true;
    at = next;
  }
  return false;
}

}  // namespace mendwise::lsp
