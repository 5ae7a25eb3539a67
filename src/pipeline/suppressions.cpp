// Suppression comments: a line whose only content is a comment that holds a directive
// ("mendwise-disable", "mendwise-enable", "mendwise-disable-next-line", each with an optional
// list of rule ids) turns findings off for a stretch of the text. The comment is an HTML one
// ("<!-- ... -->") in every markup, or a line comment ("#", "%", "..") outside Markdown, where
// "#" starts a heading. One pass over the lines; directives inside a fenced code block of
// Markdown are code, not directives.
#include <algorithm>
#include <set>

#include "pipeline/pipeline.h"
#include "text/text.h"

namespace mendwise {
namespace {

constexpr std::string_view kPrefix = "mendwise-";

/// The directive inside a comment line, or an empty view when the line is no directive.
std::string_view comment_body(std::string_view line, Markup markup) {
  line = text::trim(line);
  if (line.starts_with("<!--") && line.ends_with("-->") && line.size() >= 7) {
    return text::trim(line.substr(4, line.size() - 7));
  }
  if (markup == Markup::Markdown) return {};
  for (const std::string_view start : {"#", "%", ".."}) {
    if (line.starts_with(start)) return text::trim(line.substr(start.size()));
  }
  return {};
}

bool is_fence(std::string_view line) {
  line = text::trim(line);
  return line.starts_with("```") || line.starts_with("~~~");
}

enum class Directive : std::uint8_t { Disable, Enable, NextLine };

/// The rule ids of a directive's list, separated by commas or white space, each with its
/// offset in the text (`base` is where `list` starts).
std::vector<NamedRule> rule_list(std::string_view list, std::size_t base) {
  std::vector<NamedRule> rules;
  std::size_t i = 0;
  while (i < list.size()) {
    const char c = list[i];
    if (c == ',' || c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < list.size() && list[i] != ',' && list[i] != ' ' && list[i] != '\t') ++i;
    rules.push_back({std::string(list.substr(start, i - start)), base + start});
  }
  return rules;
}

struct Parsed {
  Directive directive;
  std::vector<NamedRule> rules;
};

/// The directive of `body` (which starts at byte `base` of the text), or none.
std::optional<Parsed> parse_directive(std::string_view body, std::size_t base) {
  if (!body.starts_with(kPrefix)) return std::nullopt;
  constexpr std::pair<std::string_view, Directive> kNames[] = {
      {"disable-next-line", Directive::NextLine},
      {"disable", Directive::Disable},
      {"enable", Directive::Enable},
  };
  const std::string_view rest = body.substr(kPrefix.size());
  for (const auto& [name, directive] : kNames) {
    if (!rest.starts_with(name)) continue;
    const std::string_view list = rest.substr(name.size());
    // "mendwise-disabled" is no directive: the name ends at white space or the end.
    if (!list.empty() && list[0] != ' ' && list[0] != '\t') return std::nullopt;
    return Parsed{directive, rule_list(list, base + kPrefix.size() + name.size())};
  }
  return std::nullopt;
}

}  // namespace

bool Suppression::covers(const Finding& f) const {
  const std::size_t end = f.offset + std::max<std::size_t>(f.length, 1);
  if (f.offset >= this->end || end <= begin) return false;
  return rules.empty() || std::find(rules.begin(), rules.end(), f.rule_id.view()) != rules.end();
}

bool Suppressions::covers(const Finding& f) const {
  return std::any_of(spans.begin(), spans.end(), [&](const Suppression& s) { return s.covers(f); });
}

Suppressions find_suppressions(std::string_view text, Markup markup) {
  Suppressions out;
  // Rules turned off since the last change of state: all of them, or those listed.
  bool all = false;
  std::set<std::string, std::less<>> listed;
  std::size_t since = 0;
  auto close = [&](std::size_t at) {
    if (at > since && (all || !listed.empty())) {
      out.spans.push_back({since, at,
                           all ? std::vector<std::string>{}
                               : std::vector<std::string>(listed.begin(), listed.end())});
    }
    since = at;
  };

  bool in_fence = false;
  std::optional<std::vector<std::string>> next_line;  // from the line before
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t feed = text.find('\n', start);
    const std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(start, end - start);
    if (next_line) {
      out.spans.push_back({start, end, std::move(*next_line)});
      next_line.reset();
    }
    if (markup == Markup::Markdown && is_fence(line)) in_fence = !in_fence;
    const std::string_view body = in_fence ? std::string_view{} : comment_body(line, markup);
    const std::size_t body_at =
        body.empty() ? 0 : static_cast<std::size_t>(body.data() - text.data());
    if (auto parsed = body.empty() ? std::nullopt : parse_directive(body, body_at)) {
      // The comment itself is never reported.
      out.spans.push_back({start, end, {}});
      std::vector<std::string> ids;
      for (const NamedRule& r : parsed->rules) ids.push_back(r.id);
      switch (parsed->directive) {
        case Directive::NextLine:
          next_line = std::move(ids);
          break;
        case Directive::Disable:
          close(start);
          if (ids.empty()) all = true;
          listed.insert(ids.begin(), ids.end());
          break;
        case Directive::Enable:
          close(start);
          if (ids.empty()) {
            all = false;
            listed.clear();
          } else {
            for (const std::string& id : ids) listed.erase(id);
          }
          break;
      }
      std::move(parsed->rules.begin(), parsed->rules.end(), std::back_inserter(out.named));
    }
    start = end;
  }
  close(text.size());
  return out;
}

}  // namespace mendwise
