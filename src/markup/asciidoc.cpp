// AsciiDoc by its documented syntax. Line by line: delimited listing, literal, passthrough and
// comment blocks (`----`, `....`, `++++`, `////`, and ``` fences), `//` comment lines,
// attribute entries `:name: value`, block attribute and anchor lines `[...]`, and literal
// paragraphs (indented first line); within lines: literal monospace `` `x` ``, passthroughs
// `+x+`, block and inline macros `name:target[...]`, attribute references `{name}`, anchors
// `[[id]]` and cross references `<<id>>`.
#include <algorithm>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         (static_cast<unsigned char>(c) & 0x80) != 0;
}
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

/// A block delimiter line: four or more of one of `-./+` and nothing else, or a ``` fence.
bool is_delimiter(std::string_view line) {
  if (line.starts_with("```")) return true;
  if (line.size() < 4) return false;
  const char c = line[0];
  if (c != '-' && c != '.' && c != '+' && c != '/') return false;
  return std::all_of(line.begin(), line.end(), [c](char d) { return d == c; });
}

/// Inline markup of `t[begin, end)`.
void add_inline(std::string_view t, std::size_t begin, std::size_t end,
                std::vector<ByteSpan>& out) {
  const std::string_view s = t.substr(begin, end - begin);
  const auto constrained_open = [&](std::size_t at) { return at == 0 || !is_word(s[at - 1]); };
  ForwardFind ticks[] = {{s, "`"}, {s, "``"}, {s, "```"}};
  ForwardFind pluses[] = {{s, "+"}, {s, "++"}, {s, "+++"}};
  ForwardFind brace(s, "}"), bracket(s, "]"), anchor_close(s, "]]"), xref_close(s, ">>");
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    std::size_t stop = npos;
    if ((c == '`' || c == '+') && constrained_open(i)) {
      // `x`, ``x``, +x+, ++x++, +++x+++: closed by the same run.
      std::size_t run = 1;
      while (i + run < s.size() && s[i + run] == c && run < 3) ++run;
      const std::size_t close = (c == '`' ? ticks : pluses)[run - 1](i + run);
      if (close != npos && close > i + run && s[i + run] != ' ') stop = close + run;
    } else if (c == '{' && i + 1 < s.size() && is_word(s[i + 1])) {
      const std::size_t close = brace(i);
      if (close != npos && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i + 1),
                                       s.begin() + static_cast<std::ptrdiff_t>(close),
                                       [](char d) { return is_word(d) || d == '-'; })) {
        stop = close + 1;
      }
    } else if (s.substr(i).starts_with("[[")) {
      const std::size_t close = anchor_close(i);
      if (close != npos) stop = close + 2;
    } else if (s.substr(i).starts_with("<<")) {
      const std::size_t close = xref_close(i);
      if (close != npos) stop = close + 2;
    } else if (is_lower(c) && (i == 0 || !is_word(s[i - 1]))) {
      // A macro: name:target[...] or name::target[...]; the target has no spaces.
      std::size_t k = i;
      while (k < s.size() && (is_lower(s[k]) || s[k] == '-')) ++k;
      if (k < s.size() && s[k] == ':') {
        std::size_t m = k + 1;
        if (m < s.size() && s[m] == ':') ++m;
        while (m < s.size() && s[m] != '[' && s[m] != ' ' && s[m] != '\t') ++m;
        if (m < s.size() && s[m] == '[') {
          const std::size_t close = bracket(m);
          if (close != npos) stop = close + 1;
        }
      }
      if (stop == npos) {
        i = std::max(k, i + 1);
        continue;
      }
    }
    if (stop != npos) {
      out.push_back({begin + i, begin + stop});
      i = stop;
    } else {
      ++i;
    }
  }
}

}  // namespace

void add_asciidoc_spans(std::string_view t, std::vector<ByteSpan>& out) {
  bool paragraph_start = true;
  bool in_literal_paragraph = false;
  std::size_t literal_begin = 0;
  for (std::size_t at = 0; at < t.size();) {
    const std::size_t nl = t.find('\n', at);
    const std::size_t next = nl == npos ? t.size() : nl + 1;
    std::size_t end = nl == npos ? t.size() : nl;
    while (end > at && (t[end - 1] == '\r' || t[end - 1] == ' ' || t[end - 1] == '\t')) --end;
    const std::string_view line = t.substr(at, end - at);
    if (line.empty()) {
      paragraph_start = true;
      in_literal_paragraph = false;
      at = next;
      continue;
    }
    if (in_literal_paragraph) {
      out.push_back({literal_begin, end});
      at = next;
      continue;
    }
    if (is_delimiter(line)) {
      // A delimited block runs to the same delimiter line, or to the end of the text.
      std::size_t close = next, block_end = t.size(), after = t.size();
      while (close < t.size()) {
        const std::size_t cl = t.find('\n', close);
        std::size_t ce = cl == npos ? t.size() : cl;
        while (ce > close && (t[ce - 1] == '\r' || t[ce - 1] == ' ' || t[ce - 1] == '\t')) --ce;
        const std::string_view cand = t.substr(close, ce - close);
        if (cand == line || (line.starts_with("```") && cand == "```")) {
          block_end = ce;
          after = cl == npos ? t.size() : cl + 1;
          break;
        }
        close = cl == npos ? t.size() : cl + 1;
      }
      out.push_back({at, block_end});
      paragraph_start = true;
      at = after;
      continue;
    }
    const bool attribute_entry = line.size() > 2 && line[0] == ':' && line.find(": ", 1) != npos
                                     ? true
                                     : line.size() > 2 && line[0] == ':' && line.back() == ':';
    if ((line.starts_with("//") && !line.starts_with("///")) || attribute_entry ||
        (line.front() == '[' && line.back() == ']')) {
      out.push_back({at, end});
      at = next;
      continue;
    }
    if (paragraph_start && (line[0] == ' ' || line[0] == '\t')) {
      in_literal_paragraph = true;
      literal_begin = at;
      out.push_back({at, end});
      at = next;
      continue;
    }
    paragraph_start = false;
    add_inline(t, at, end, out);
    at = next;
  }
}

}  // namespace mendwise::markup_detail
