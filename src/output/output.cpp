// The five report formats: plain text, colour text, line comparison, JSON and an HTML page.
//
// Every operation appends to one output, a std::string that it returns or a ReportStream that
// writes the report while it is made; both get the same bytes. The line comparison (diff and HTML)
// pairs lines by position only, so it is linear in the size of both texts. The JSON document is
// written directly in compact form, the members in byte order of their names.
#include "output/output.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "output/json_text.h"
#include "text/text.h"
#include "version.h"

namespace mendwise {
namespace {

std::string_view severity_colour(RuleSeverity severity) {
  switch (severity) {
    case RuleSeverity::Error:
      return "\x1b[31m";
    case RuleSeverity::Warning:
      return "\x1b[33m";
    case RuleSeverity::Suggestion:
      return "\x1b[36m";
  }
  return "\x1b[33m";
}

// Pairs the lines of both texts by position and calls `emit(kind, line)` for each output line,
// with kind ' ' (unchanged), '-' (removed) or '+' (added).
template <typename Emit>
void compare_lines(std::string_view original, std::string_view corrected, Emit emit) {
  const std::vector<std::string_view> before = text::split_lines(original);
  const std::vector<std::string_view> after = text::split_lines(corrected);
  const std::size_t count = before.size() > after.size() ? before.size() : after.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view old_line = i < before.size() ? before[i] : std::string_view{};
    const std::string_view new_line = i < after.size() ? after[i] : std::string_view{};
    if (old_line == new_line) {
      emit(' ', old_line);
      continue;
    }
    if (!old_line.empty()) emit('-', old_line);
    if (!new_line.empty()) emit('+', new_line);
  }
}

constexpr std::string_view kHtmlHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head><meta charset=\"UTF-8\"><title>MendWise Report</title>\n"
    "<style>\n"
    "body { font-family: -apple-system, sans-serif; max-width: 900px; margin: 2em auto; "
    "padding: 0 1em; background: #0d1117; color: #c9d1d9; }\n"
    "h1, h2, h3 { color: #58a6ff; }\n"
    ".stats { display: flex; gap: 1.5em; margin: 1em 0; }\n"
    ".stat { background: #161b22; padding: 0.8em 1.2em; border-radius: 6px; "
    "text-align: center; }\n"
    ".stat-value { font-size: 1.8em; font-weight: bold; }\n"
    ".stat-label { font-size: 0.8em; color: #8b949e; }\n"
    ".stat.error .stat-value { color: #f85149; }\n"
    ".stat.warning .stat-value { color: #d29922; }\n"
    ".stat.fixed .stat-value { color: #3fb950; }\n"
    "table { width: 100%; border-collapse: collapse; margin: 1em 0; }\n"
    "th, td { padding: 0.5em 0.8em; text-align: left; border-bottom: 1px solid #30363d; "
    "overflow-wrap: anywhere; }\n"
    "th { background: #161b22; color: #8b949e; font-size: 0.8em; text-transform: uppercase; }\n"
    "tr.error td { border-left: 3px solid #f85149; }\n"
    "tr.warning td { border-left: 3px solid #d29922; }\n"
    "tr.suggestion td { border-left: 3px solid #58a6ff; }\n"
    ".diff { background: #161b22; padding: 1em; border-radius: 6px; "
    "font-family: 'SF Mono', monospace; font-size: 0.9em; }\n"
    ".line { padding: 2px 0; white-space: pre-wrap; overflow-wrap: anywhere; }\n"
    ".line.removed { color: #f85149; background: #2d161b; }\n"
    ".line.added { color: #3fb950; background: #162b1b; }\n"
    ".badge { display: inline-block; padding: 2px 6px; border-radius: 4px; font-size: 0.75em; }\n"
    ".badge-error { background: #f85149; color: white; }\n"
    ".badge-warning { background: #d29922; color: black; }\n"
    ".badge-suggestion { background: #58a6ff; color: white; }\n"
    ".summary { margin-top: 2em; color: #8b949e; font-size: 0.85em; }\n"
    "</style>\n"
    "</head>\n"
    "<body>\n"
    "<h1>MendWise Report</h1>\n"
    "<div class=\"stats\">\n";

// Which bytes a JSON string cannot hold as they are: the control characters, the quotation
// mark and the reverse solidus. Bytes from 0x80 up are copied (the text is UTF-8).
constexpr std::array<bool, 256> kJsonSpecial = [] {
  std::array<bool, 256> special{};
  for (int c = 0; c < 0x20; ++c) special[c] = true;
  special['"'] = true;
  special['\\'] = true;
  return special;
}();

template <typename Out>
void append_json_escape(Out& out, unsigned char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, 6);
    }
  }
}

// The string body of valid UTF-8: runs of bytes that need no escape are copied whole.
template <typename Out>
void append_json_body(Out& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t run = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!kJsonSpecial[p[i]]) continue;
    out.append(s.data() + run, i - run);
    append_json_escape(out, p[i]);
    run = i + 1;
  }
  out.append(s.data() + run, n - run);
}

// Length of the well-formed UTF-8 sequence at p[0] (lead byte >= 0x80), or 0 when it is not
// one; then `bad` is the length of its longest start that could still have become one (at
// least 1), which is replaced by one U+FFFD.
std::size_t utf8_sequence(const unsigned char* p, std::size_t left, std::size_t& bad) {
  const unsigned char c = p[0];
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k < len && k < left; ++k) {
    const unsigned char b = p[k];
    if (k == 1 ? (b < lo || b > hi) : (b & 0xC0) != 0x80) break;
  }
  if (k == len) return len;
  bad = k;
  return 0;
}

// A JSON string. The program's texts are valid UTF-8; should one not be, each ill-formed
// sequence (its longest start that could have become a character) becomes U+FFFD rather than
// breaking the document.
template <typename Out>
void append_json_string(Out& out, std::string_view s) {
  out += '"';
  if (text::is_valid_utf8(s)) {
    append_json_body(out, s);
  } else {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t i = 0;
    while (i < s.size()) {
      if (p[i] < 0x80) {
        if (kJsonSpecial[p[i]]) {
          append_json_escape(out, p[i]);
        } else {
          out += static_cast<char>(p[i]);
        }
        ++i;
        continue;
      }
      std::size_t bad = 0;
      const std::size_t len = utf8_sequence(p + i, s.size() - i, bad);
      if (len != 0) {
        out.append(s.data() + i, len);
        i += len;
      } else {
        out += "\xEF\xBF\xBD";
        i += bad;
      }
    }
  }
  out += '"';
}

template <typename Out>
void append_decimal(Out& out, std::size_t value) {
  char digits[20];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace

namespace detail {
void append_json(std::string& out, std::string_view text) { append_json_string(out, text); }
void append_json(ReportStream& out, std::string_view text) { append_json_string(out, text); }
}  // namespace detail

std::string escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass that maps each special character is equivalent to the four replacements in turn
  // ("&" first), because no entity produced here contains <, > or a quotation mark.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string_view severity_symbol(RuleSeverity severity) {
  switch (severity) {
    case RuleSeverity::Error:
      return "\u2717";
    case RuleSeverity::Warning:
      return "\u26A0";
    case RuleSeverity::Suggestion:
      return "\u2139";
  }
  return "\u26A0";
}

namespace {

template <typename Out>
void write_text(Out& out, std::string_view /*original*/, std::string_view corrected,
                std::span<const Finding> findings) {
  out += corrected;
  if (findings.empty()) return;
  out += "\n\n\u2500\u2500 Changes \u2500\u2500\n";
  for (const Finding& m : findings) {
    out += "  ";
    out += severity_symbol(m.severity);
    out += ' ';
    out += m.rule_id;
    out += ": \"";
    out += m.original;
    out += "\" \u2192 \"";
    out += m.suggestion ? std::string_view(*m.suggestion) : std::string_view("-");
    out += "\"\n";
  }
}

template <typename Out>
void write_color(Out& out, std::string_view /*original*/, std::string_view corrected,
                 std::span<const Finding> findings) {
  out += "\x1b[1mCorrected:\x1b[0m\n";
  out += corrected;
  out += "\n\n\x1b[1m";
  out += std::to_string(findings.size());
  out += " issues:\x1b[0m\n";
  for (const Finding& m : findings) {
    out += "  ";
    out += severity_colour(m.severity);
    out += severity_symbol(m.severity);
    out += "\x1b[0m ";
    out += m.original;
    out += " \u2192 ";
    out += m.suggestion ? std::string_view(*m.suggestion) : std::string_view("\u2014");
    out += '\n';
  }
}

template <typename Out>
void write_diff(Out& out, std::string_view original, std::string_view corrected,
                std::span<const Finding> /*findings*/) {
  compare_lines(original, corrected, [&out](char kind, std::string_view line) {
    out += kind;
    out += ' ';
    out += line;
    out += '\n';
  });
}

template <typename Out>
void write_json(Out& out, std::string_view original, std::string_view corrected,
                std::span<const Finding> findings) {
  if constexpr (std::is_same_v<Out, std::string>) {
    std::size_t size = original.size() + corrected.size() + 64;
    for (const Finding& m : findings) {
      size += 160 + m.description.size() + m.original.size() + m.rule_id.size() +
              (m.suggestion ? m.suggestion->size() : 0);
    }
    out.reserve(size + size / 16);
  }
  out += "{\"changes\":[";
  bool first = true;
  for (const Finding& m : findings) {
    out += first ? "{" : ",{";
    first = false;
    // Members in name order: "applied" (careful runs only) comes first.
    if (m.applied != Applied::NotDecided) {
      out += m.applied == Applied::Yes ? "\"applied\":true," : "\"applied\":false,";
    }
    out += "\"category\":\"";
    out += to_string(m.category);
    out += "\",\"description\":";
    append_json_string(out, m.description);
    out += ",\"length\":";
    append_decimal(out, m.length);
    out += ",\"offset\":";
    append_decimal(out, m.offset);
    out += ",\"original\":";
    append_json_string(out, m.original);
    out += ",\"rule\":";
    append_json_string(out, m.rule_id);
    out += ",\"severity\":\"";
    out += to_string(m.severity);
    out += "\",\"suggestion\":";
    if (m.suggestion) {
      append_json_string(out, *m.suggestion);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += "],\"corrected\":";
  append_json_string(out, corrected);
  out += ",\"original\":";
  append_json_string(out, original);
  out += '}';
}

template <typename Out>
void write_html(Out& out, std::string_view original, std::string_view corrected,
                std::span<const Finding> findings) {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t fixed = 0;
  for (const Finding& m : findings) {
    if (m.severity == RuleSeverity::Error) ++errors;
    if (m.severity == RuleSeverity::Warning) ++warnings;
    if (m.suggestion) ++fixed;
  }

  out += kHtmlHead;
  out += "  <div class=\"stat error\"><div class=\"stat-value\">";
  out += std::to_string(errors);
  out += "</div><div class=\"stat-label\">Errors</div></div>\n";
  out += "  <div class=\"stat warning\"><div class=\"stat-value\">";
  out += std::to_string(warnings);
  out += "</div><div class=\"stat-label\">Warnings</div></div>\n";
  out += "  <div class=\"stat fixed\"><div class=\"stat-value\">";
  out += std::to_string(fixed);
  out += "</div><div class=\"stat-label\">Fixed</div></div>\n";
  out += "</div>\n";
  out += "<h2>Changes</h2>\n";
  out +=
      "<table><tr><th>Rule</th><th>Category</th><th>Severity</th><th>Original</th><th>Fix</th>"
      "</tr>\n";
  for (const Finding& m : findings) {
    const std::string_view severity = to_string(m.severity);
    out += "<tr class=\"";
    out += severity;
    out += "\"><td>";
    out += escape(m.rule_id);
    out += "</td><td>";
    out += to_string(m.category);
    out += "</td><td>";
    out += severity;
    out += "</td><td>";
    out += escape(m.original);
    out += "</td><td>";
    out += m.suggestion ? escape(*m.suggestion) : std::string("-");
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  out += "<h2>Diff</h2>\n";
  out += "<div class=\"diff\">";
  compare_lines(original, corrected, [&out](char kind, std::string_view line) {
    switch (kind) {
      case '-':
        out += "<div class=\"line removed\">- ";
        break;
      case '+':
        out += "<div class=\"line added\">+ ";
        break;
      default:
        out += "<div class=\"line unchanged\">  ";
    }
    out += escape(line);
    out += "</div>\n";
  });
  out += "</div>\n";
  out += "<div class=\"summary\">MendWise v";
  out += kVersion;
  out += " \u00B7 ";
  out += std::to_string(findings.size());
  out += " total issues</div>\n";
  out += "</body>\n";
  out += "</html>";
}

}  // namespace

// Each format as one string and on a stream, both from its one writer above.
#define MENDWISE_REPORT_FORMAT(name)                                                              \
  std::string OutputFormatter::format_##name(                                                     \
      std::string_view original, std::string_view corrected, std::span<const Finding> findings) { \
    std::string out;                                                                              \
    write_##name(out, original, corrected, findings);                                             \
    return out;                                                                                   \
  }                                                                                               \
  void OutputFormatter::format_##name(ReportStream& out, std::string_view original,               \
                                      std::string_view corrected,                                 \
                                      std::span<const Finding> findings) {                        \
    write_##name(out, original, corrected, findings);                                             \
  }

MENDWISE_REPORT_FORMAT(text)
MENDWISE_REPORT_FORMAT(color)
MENDWISE_REPORT_FORMAT(diff)
MENDWISE_REPORT_FORMAT(json)
MENDWISE_REPORT_FORMAT(html)
#undef MENDWISE_REPORT_FORMAT

ReportStream::ReportStream(Write write, std::size_t capacity)
    : write_(std::move(write)),
      capacity_(capacity == 0 ? 1 : capacity),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_)) {}

void ReportStream::send(std::string_view text) {
  if (error_ || text.empty()) return;
  if (auto written = write_(text); !written) error_ = written.error();
}

void ReportStream::flush() {
  send(std::string_view(buffer_.get(), used_));
  used_ = 0;
}

// A piece that does not fit what is left of the buffer: the buffer goes first, then the
// piece joins the empty buffer or, when it would fill it, goes out by itself.
void ReportStream::append_large(const char* data, std::size_t size) {
  flush();
  if (size >= capacity_) {
    send(std::string_view(data, size));
  } else {
    std::memcpy(buffer_.get(), data, size);
    used_ = size;
  }
}

std::expected<void, Error> ReportStream::finish() {
  flush();
  if (error_) return std::unexpected(*error_);
  return {};
}

}  // namespace mendwise
