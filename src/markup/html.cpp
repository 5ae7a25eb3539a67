// HTML by its tokenizer's syntax: tags with their attributes, comments, doctype and
// processing instructions, character references, and the whole of the elements whose content
// is code or machine text. Only byte ranges are needed, never a tree, so the lexical rules
// suffice: a tag runs from `<` to the first `>` outside a quoted attribute value, and a code
// element runs to its own closing tag (or to the end of the text when it is never closed):
// for script, style and textarea, whose content is raw text, the first closing tag; for the
// others, which may hold themselves (`<code><em><code>$x</code></em>/bin</code>`), the one
// that balances it.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_alnum(char c) { return is_alpha(c) || (c >= '0' && c <= '9'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

/// Elements whose whole content is protected.
constexpr std::array<std::string_view, 8> kCodeElements{"code", "pre",  "script", "style",
                                                        "kbd",  "samp", "var",    "textarea"};

/// The content of these is raw text, where nothing but their own closing tag is markup.
constexpr std::array<std::string_view, 3> kRawTextElements{"script", "style", "textarea"};

/// Whether `t` holds, at `at`, the case-insensitive tag name `name` and not a longer name.
bool has_name_at(std::string_view t, std::size_t at, std::string_view name) {
  std::size_t k = 0;
  while (k < name.size() && at + k < t.size() && lower(t[at + k]) == name[k]) ++k;
  return k == name.size() && (at + k == t.size() || !(is_alnum(t[at + k]) || t[at + k] == '-'));
}

/// Position of the first case-insensitive `</name` at or after `from`, or npos.
std::size_t find_closing(std::string_view t, std::string_view name, std::size_t from) {
  for (std::size_t at = t.find("</", from); at != npos; at = t.find("</", at + 2)) {
    if (has_name_at(t, at + 2, name)) return at;
  }
  return npos;
}

/// End of the tag opening at `at` (one past its `>`), honouring quoted attribute values; the
/// text's end when the tag is never closed.
std::size_t tag_end(std::string_view t, std::size_t at) {
  char quote = 0;
  for (std::size_t i = at + 1; i < t.size(); ++i) {
    const char c = t[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    } else if (c == '<') {
      return i;  // a stray `<` in prose before any `>`: not a tag after all
    }
  }
  return t.size();
}

/// Whether the tag that ends at `end` (one past its `>`) closes itself: `<br/>`.
bool self_closed(std::string_view t, std::size_t end) {
  return end >= 2 && t[end - 1] == '>' && t[end - 2] == '/';
}

/// Position of the `</name` that closes the element `name` whose content starts at `from`,
/// counting the same elements opened inside it and skipping comments; npos when it is never
/// closed.
std::size_t find_balancing_closing(std::string_view t, std::string_view name, std::size_t from) {
  std::size_t depth = 1;
  for (std::size_t at = t.find('<', from); at != npos; at = t.find('<', at + 1)) {
    if (t.substr(at).starts_with("<!--")) {
      const std::size_t close = t.find("-->", at + 4);
      if (close == npos) return npos;
      at = close + 2;
    } else if (at + 1 < t.size() && t[at + 1] == '/' && has_name_at(t, at + 2, name)) {
      if (--depth == 0) return at;
    } else if (has_name_at(t, at + 1, name)) {
      const std::size_t end = tag_end(t, at);
      if (!self_closed(t, end)) ++depth;
      at = end - 1;  // on past the tag, so that no byte is read twice
    }
  }
  return npos;
}

/// Length of the character reference at `at` (`&name;`, `&#123;`, `&#x1F;`), or 0.
std::size_t reference_length(std::string_view t, std::size_t at) {
  std::size_t i = at + 1;
  if (i < t.size() && t[i] == '#') {
    ++i;
    const bool hex = i < t.size() && (t[i] == 'x' || t[i] == 'X');
    if (hex) ++i;
    const std::size_t digits = i;
    while (i < t.size() && (hex ? std::isxdigit(static_cast<unsigned char>(t[i])) != 0
                                : t[i] >= '0' && t[i] <= '9')) {
      ++i;
    }
    if (i == digits) return 0;
  } else {
    if (i >= t.size() || !is_alpha(t[i])) return 0;
    while (i < t.size() && is_alnum(t[i])) ++i;
  }
  return i < t.size() && t[i] == ';' ? i + 1 - at : 0;
}

}  // namespace

void add_html_spans(std::string_view t, std::vector<ByteSpan>& out) {
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t at = t.find_first_of("<&", i);
    if (at == npos) break;
    if (t[at] == '&') {
      const std::size_t n = reference_length(t, at);
      if (n > 0) out.push_back({at, at + n});
      i = at + std::max<std::size_t>(n, 1);
      continue;
    }
    const std::string_view rest = t.substr(at);
    if (rest.starts_with("<!--")) {
      const std::size_t close = t.find("-->", at + 4);
      const std::size_t end = close == npos ? t.size() : close + 3;
      out.push_back({at, end});
      i = end;
      continue;
    }
    const bool closing = rest.size() > 1 && rest[1] == '/';
    const std::size_t name_at = at + (closing ? 2 : 1);
    const bool markup_decl = rest.size() > 1 && (rest[1] == '!' || rest[1] == '?');
    if (!markup_decl && (name_at >= t.size() || !is_alpha(t[name_at]))) {
      i = at + 1;  // `a < b`: prose
      continue;
    }
    std::size_t end = tag_end(t, at);
    if (!markup_decl && !closing) {
      std::string name;
      for (std::size_t k = name_at; k < t.size() && (is_alnum(t[k]) || t[k] == '-'); ++k) {
        name += lower(t[k]);
      }
      if (!self_closed(t, end) &&
          std::find(kCodeElements.begin(), kCodeElements.end(), name) != kCodeElements.end()) {
        const bool raw = std::find(kRawTextElements.begin(), kRawTextElements.end(), name) !=
                         kRawTextElements.end();
        const std::size_t close =
            raw ? find_closing(t, name, end) : find_balancing_closing(t, name, end);
        end = close == npos ? t.size() : tag_end(t, close);
      }
    }
    out.push_back({at, end});
    i = std::max(end, at + 1);
  }
}

}  // namespace mendwise::markup_detail
