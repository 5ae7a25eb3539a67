// LaTeX by its own syntax: control sequences with their optional `[...]` arguments, and with
// their `{...}` arguments too where those are names, keys, paths or code rather than prose;
// `%` comments; inline and display math; and environments whose body is verbatim or math.
#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "markup/internal.h"

namespace mendwise::markup_detail {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

/// Commands whose braced arguments are not prose.
constexpr std::array<std::string_view, 30> kCodeArgCommands{"ref",           "label",
                                                            "cite",          "citep",
                                                            "citet",         "nocite",
                                                            "pageref",       "eqref",
                                                            "autoref",       "cref",
                                                            "Cref",          "usepackage",
                                                            "documentclass", "RequirePackage",
                                                            "begin",         "end",
                                                            "url",           "input",
                                                            "include",       "includegraphics",
                                                            "bibliography",  "bibliographystyle",
                                                            "texttt",        "newcommand",
                                                            "renewcommand",  "setlength",
                                                            "lstinline",     "hypersetup",
                                                            "graphicspath",  "newenvironment"};

/// Environments whose body is protected with them.
constexpr std::array<std::string_view, 20> kCodeEnvironments{
    "verbatim",  "verbatim*", "Verbatim", "lstlisting",  "minted",  "comment",  "equation",
    "equation*", "align",     "align*",   "gather",      "gather*", "multline", "multline*",
    "eqnarray",  "eqnarray*", "math",     "displaymath", "alignat", "alignat*"};

template <typename Table>
bool listed(const Table& table, std::string_view name) {
  return std::find(table.begin(), table.end(), name) != table.end();
}

/// End of the balanced group opening with `open` at `at`; the text's end when unbalanced.
std::size_t group_end(std::string_view t, std::size_t at, char open, char close) {
  int depth = 0;
  for (std::size_t i = at; i < t.size(); ++i) {
    if (t[i] == '\\') {
      ++i;
    } else if (t[i] == open) {
      ++depth;
    } else if (t[i] == close && --depth == 0) {
      return i + 1;
    }
  }
  return t.size();
}

/// The first unescaped `needle` at or after `from` and before `limit`, or npos.
std::size_t find_unescaped(std::string_view t, std::string_view needle, std::size_t from,
                           std::size_t limit) {
  for (std::size_t i = from; i + needle.size() <= limit; ++i) {
    if (t[i] == '\\' && !needle.starts_with('\\')) {
      ++i;
    } else if (t.compare(i, needle.size(), needle) == 0) {
      return i;
    }
  }
  return npos;
}

}  // namespace

void add_latex_spans(std::string_view t, std::vector<ByteSpan>& out) {
  std::size_t i = 0;
  // Math never runs past a blank line; an unclosed opener is protected alone. A closer
  // missing from a paragraph stays missing for the rest of it, which keeps a paragraph of
  // many unclosed openers linear.
  ForwardFind blank_line(t, "\n\n"), newline(t, "\n");
  struct Miss {
    std::string_view close;
    std::size_t until = 0;
  };
  Miss misses[] = {{"$"}, {"$$"}, {"\\)"}, {"\\]"}};
  const auto to_closer = [&](std::size_t at, std::string_view open, std::string_view close) {
    const std::size_t paragraph = std::min(blank_line(at), t.size());
    Miss& miss = *std::find_if(std::begin(misses), std::end(misses),
                               [&](const Miss& m) { return m.close == close; });
    if (at < miss.until) return at + open.size();
    const std::size_t c = find_unescaped(t, close, at + open.size(), paragraph);
    if (c == npos) {
      miss.until = paragraph;
      return at + open.size();
    }
    return c + close.size();
  };
  while (i < t.size()) {
    const std::size_t at = t.find_first_of("\\%$", i);
    if (at == npos) break;
    std::size_t end = at + 1;
    if (t[at] == '%') {
      const std::size_t nl = t.find('\n', at);
      end = nl == npos ? t.size() : nl;
    } else if (t[at] == '$') {
      const bool display = t.substr(at).starts_with("$$");
      end = to_closer(at, display ? "$$" : "$", display ? "$$" : "$");
    } else if (at + 1 < t.size() && (t[at + 1] == '(' || t[at + 1] == '[')) {
      end = to_closer(at, "\\(", t[at + 1] == '(' ? "\\)" : "\\]");
    } else {
      std::size_t k = at + 1;
      while (k < t.size() && is_letter(t[k])) ++k;
      if (k == at + 1) {
        end = std::min(t.size(), at + 2);  // a control symbol such as `\%` or `\\`
      } else {
        const std::string_view name = t.substr(at + 1, k - at - 1);
        if (k < t.size() && t[k] == '*') ++k;
        if ((name == "verb" || name == "lstinline") && k < t.size() && t[k] != '{' && t[k] != '[') {
          // Verbatim text ends on its own line; unclosed, the command stands alone.
          const std::size_t nl = std::min(newline(k + 1), t.size());
          const std::size_t c = t.substr(0, nl).find(t[k], k + 1);
          end = c == npos ? k + 1 : c + 1;
        } else {
          const bool code_args = listed(kCodeArgCommands, name);
          bool first = true;
          while (k < t.size() && (t[k] == '[' || (code_args && t[k] == '{'))) {
            const std::size_t g = group_end(t, k, t[k], t[k] == '[' ? ']' : '}');
            if (name == "begin" && t[k] == '{' && first) {
              const std::string_view env = t.substr(k + 1, g >= k + 2 ? g - k - 2 : 0);
              if (listed(kCodeEnvironments, env)) {
                const std::string closing = "\\end{" + std::string(env) + "}";
                const std::size_t c = t.find(closing, g);
                k = c == npos ? t.size() : c + closing.size();
                break;
              }
            }
            if (t[k] == '{') first = false;
            k = g;
          }
          end = k;
        }
      }
    }
    out.push_back({at, end});
    i = std::max(end, at + 1);
  }
}

}  // namespace mendwise::markup_detail
