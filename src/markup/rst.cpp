// reStructuredText by its documented literal syntax. Line by line: explicit markup blocks
// (`..` comments, directives with their options, targets, substitution definitions), literal
// blocks after a paragraph ending in `::`, and doctest blocks; within lines: inline literals
// ``x``, interpreted text with or without a role, and substitution references |x|.
// A directive whose content is code (code-block, literalinclude, math, raw, ...) is protected
// with its whole indented block; the content of any other directive (note, warning) is prose,
// only its option lines are protected.
#include <algorithm>
#include <array>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

struct Line {
  std::size_t begin, end;  // without the line break
  std::size_t indent;      // leading spaces and tabs
  bool blank;
};

std::vector<Line> split_lines(std::string_view t) {
  std::vector<Line> lines;
  for (std::size_t at = 0; at < t.size();) {
    const std::size_t nl = t.find('\n', at);
    std::size_t end = nl == npos ? t.size() : nl;
    if (end > at && t[end - 1] == '\r') --end;
    std::size_t k = at;
    while (k < end && (t[k] == ' ' || t[k] == '\t')) ++k;
    lines.push_back({at, end, k - at, k == end});
    at = nl == npos ? t.size() : nl + 1;
  }
  return lines;
}

constexpr std::array<std::string_view, 12> kCodeDirectives{
    "code-block", "code",    "sourcecode", "literalinclude", "math",           "raw",
    "highlight",  "include", "csv-table",  "graphviz",       "productionlist", "doctest"};

/// Index of the first line after `first` that ends the block indented deeper than `indent`:
/// the next non-blank line indented no deeper. Trailing blank lines stay outside.
std::size_t block_end(const std::vector<Line>& lines, std::size_t first, std::size_t indent) {
  std::size_t last = first;
  for (std::size_t j = first + 1; j < lines.size(); ++j) {
    if (lines[j].blank) continue;
    if (lines[j].indent <= indent) break;
    last = j;
  }
  return last + 1;
}

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == ':' || c == '.' || c == '+';
}

/// Inline markup of one line: ``literal``, :role:`text`, `text`:role:, `text`, |sub|.
void add_inline(std::string_view t, std::size_t begin, std::size_t end,
                std::vector<ByteSpan>& out) {
  const std::string_view line = t.substr(begin, end - begin);
  std::size_t i = 0;
  const auto starts_inline = [&](std::size_t at) {
    return at == 0 || std::string_view(" \t([{<'\"-/:").find(line[at - 1]) != npos;
  };
  while (i < line.size()) {
    const std::size_t at = line.find_first_of("`:|", i);
    if (at == npos) break;
    std::size_t stop = npos;
    if (line.substr(at).starts_with("``") && starts_inline(at)) {
      const std::size_t c = line.find("``", at + 2);
      if (c != npos) stop = c + 2;
    } else if (line[at] == ':' && starts_inline(at)) {
      std::size_t k = at + 1;
      while (k < line.size() && is_name_char(line[k]) && line[k] != ':') ++k;
      if (k > at + 1 && k + 1 < line.size() && line[k] == ':' && line[k + 1] == '`') {
        const std::size_t c = line.find('`', k + 2);
        if (c != npos) stop = c + 1;
      }
    } else if (line[at] == '`' && starts_inline(at)) {
      const std::size_t c = line.find('`', at + 1);
      if (c != npos && c > at + 1) {
        stop = c + 1;
        if (stop < line.size() && line[stop] == '_') {
          stop = npos;  // a hyperlink reference: its text is prose
          i = c + 1;
          continue;
        }
        if (stop < line.size() && line[stop] == ':') {  // a suffixed role
          std::size_t k = stop + 1;
          while (k < line.size() && is_name_char(line[k]) && line[k] != ':') ++k;
          if (k < line.size() && line[k] == ':') stop = k + 1;
        }
      }
    } else if (line[at] == '|' && starts_inline(at)) {
      const std::size_t c = line.find('|', at + 1);
      if (c != npos && c > at + 1 && line[at + 1] != ' ' && line[c - 1] != ' ') stop = c + 1;
    }
    if (stop != npos) {
      out.push_back({begin + at, begin + stop});
      i = stop;
    } else {
      i = at + 1;
    }
  }
}

}  // namespace

void add_rst_spans(std::string_view t, std::vector<ByteSpan>& out) {
  const std::vector<Line> lines = split_lines(t);
  const auto protect = [&](std::size_t from, std::size_t to) {  // lines [from, to)
    if (from < to) out.push_back({lines[from].begin, lines[to - 1].end});
  };
  bool literal_next = false;  // the paragraph before ended with `::`
  for (std::size_t j = 0; j < lines.size();) {
    const Line& l = lines[j];
    if (l.blank) {
      ++j;
      continue;
    }
    const std::string_view text = t.substr(l.begin + l.indent, l.end - l.begin - l.indent);
    const bool paragraph_start = j == 0 || lines[j - 1].blank;
    if (literal_next && paragraph_start) {
      literal_next = false;
      // The literal block: everything indented deeper than the paragraph that announced it.
      std::size_t base = 0;
      for (std::size_t k = j; k-- > 0;) {
        if (!lines[k].blank) {
          base = lines[k].indent;
          break;
        }
      }
      if (l.indent > base) {
        const std::size_t stop = block_end(lines, j, base);
        protect(j, stop);
        j = stop;
        continue;
      }
    }
    if (text == ".." || text.starts_with(".. ")) {
      const std::string_view body = text.substr(std::min<std::size_t>(3, text.size()));
      const std::size_t stop = block_end(lines, j, l.indent);
      const std::size_t marker = body.find("::");
      const bool directive =
          marker != npos && marker > 0 &&
          std::all_of(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(marker),
                      [](char c) { return is_name_char(c) || c == '|' || c == ' '; });
      if (directive) {
        std::string_view name = body.substr(0, marker);
        if (name.starts_with('|')) name = name.substr(std::min(name.size(), name.rfind('|') + 1));
        while (name.starts_with(' ')) name.remove_prefix(1);
        if (std::find(kCodeDirectives.begin(), kCodeDirectives.end(), name) !=
            kCodeDirectives.end()) {
          protect(j, stop);
        } else {
          // The directive line and its options; the content after them is prose.
          std::size_t k = j + 1;
          while (k < stop && !lines[k].blank && t[lines[k].begin + lines[k].indent] == ':') {
            ++k;
          }
          protect(j, k);
          for (std::size_t m = k; m < stop; ++m) {
            add_inline(t, lines[m].begin, lines[m].end, out);
          }
        }
      } else if (body.starts_with('[')) {
        // A footnote or citation: its label is markup, its text prose.
        const std::size_t close = body.find(']');
        const std::size_t label_end = l.begin + l.indent + 3 + (close == npos ? 0 : close + 1);
        out.push_back({l.begin + l.indent, label_end});
        add_inline(t, label_end, l.end, out);
        for (std::size_t m = j + 1; m < stop; ++m) add_inline(t, lines[m].begin, lines[m].end, out);
      } else {
        protect(j, stop);  // a comment, a hyperlink target
      }
      j = stop;
      continue;
    }
    if (paragraph_start && text.starts_with(">>>")) {
      std::size_t k = j;
      while (k < lines.size() && !lines[k].blank) ++k;
      protect(j, k);
      j = k;
      continue;
    }
    if (text.starts_with(':')) {
      // A field list item: its `:name:` is markup.
      const std::size_t close = text.find(": ", 1);
      const std::size_t field = text.ends_with(':') && close == npos ? text.size() : close + 1;
      if (close != npos || text.ends_with(':')) {
        out.push_back({l.begin + l.indent, l.begin + l.indent + field});
      }
    }
    add_inline(t, l.begin, l.end, out);
    if (text.ends_with("::")) {
      literal_next = true;
      // A lone `::` is markup; `Text::` shows as `Text:`, so the second colon is.
      const std::size_t colons = text == "::" ? 2 : 1;
      out.push_back({l.end - colons, l.end});
    }
    ++j;
  }
}

}  // namespace mendwise::markup_detail
