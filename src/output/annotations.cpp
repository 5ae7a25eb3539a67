// Reports for code-scanning tools: a SARIF 2.1.0 log and GitHub Actions workflow commands.
//
// Both place a finding by line and column. Lines are 1-based and end at each line feed (a
// carriage return before it stays part of the line's text, and a lone carriage return does not
// end a line); columns are 1-based and count Unicode code points from the line's start, so a
// finding after "café " starts in column 6 whatever the bytes. The end of a region is the
// position just after its last character. Findings arrive in text order, so each position
// is found by continuing from the one before: one pass over the text for the whole report.
#include <algorithm>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "output/json_text.h"
#include "output/output.h"
#include "version.h"

namespace mendwise {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

struct Position {
  std::size_t line = 1;
  std::size_t column = 1;
};

/// Line and column of byte offsets in one text.
class Locator {
 public:
  explicit Locator(std::string_view text) : text_(text) {
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) {
      line_feeds_.push_back(i);
    }
  }

  Position at(std::size_t offset) {
    offset = std::min(offset, text_.size());
    // Line feeds before the offset: the line's number is one more.
    const std::size_t before = static_cast<std::size_t>(
        std::lower_bound(line_feeds_.begin(), line_feeds_.end(), offset) - line_feeds_.begin());
    const std::size_t line_start = before == 0 ? 0 : line_feeds_[before - 1] + 1;
    if (before != line_ || offset < offset_) {
      line_ = before;
      offset_ = line_start;
      column_ = 1;
    }
    for (; offset_ < offset; ++offset_) {
      // Every byte but a UTF-8 continuation byte starts a code point.
      if ((static_cast<unsigned char>(text_[offset_]) & 0xC0) != 0x80) ++column_;
    }
    return {before + 1, column_};
  }

 private:
  std::string_view text_;
  std::vector<std::size_t> line_feeds_;
  // The last position found: its line (as a count of line feeds), byte offset and column.
  std::size_t line_ = 0;
  std::size_t offset_ = 0;
  std::size_t column_ = 1;
};

struct Span {
  Position start;
  Position end;
};

Span locate(Locator& locator, const Finding& m) {
  const Position start = locator.at(m.offset);
  return {start, locator.at(m.offset + m.length)};
}

// Errors and warnings keep their names; a suggestion is a SARIF "note" and a GitHub "notice".
std::string_view sarif_level(RuleSeverity severity) {
  return severity == RuleSeverity::Suggestion ? "note" : to_string(severity);
}

std::string_view github_command(RuleSeverity severity) {
  return severity == RuleSeverity::Suggestion ? "notice" : to_string(severity);
}

std::string dump(const Json& value) {
  // The texts are valid UTF-8; should one not be, a replacement character keeps the log valid.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// A relative or absolute path as a URI reference: bytes outside the unreserved characters,
/// the sub-delimiters, "@" and "/" are percent-encoded (so are ":", which would otherwise make
/// "c:notes.md" a scheme, and "%" itself).
std::string path_uri(std::string_view path) {
  static constexpr std::string_view kKept = "-._~!$&'()*+,;=@/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kKept.find(ch) != std::string_view::npos) {
      uri += ch;
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

/// A region's members, after its opening brace and before its closing one.
template <typename Out>
void append_region_members(Out& out, const Span& span) {
  out += "{\"startLine\":" + std::to_string(span.start.line);
  out += ",\"startColumn\":" + std::to_string(span.start.column);
  out += ",\"endLine\":" + std::to_string(span.end.line);
  out += ",\"endColumn\":" + std::to_string(span.end.column);
}

Json rule_descriptor(std::string_view id, std::string_view description, RuleSeverity severity,
                     RuleCategory category) {
  return Json{{"id", id},
              {"shortDescription", {{"text", description}}},
              {"defaultConfiguration", {{"level", sarif_level(severity)}}},
              {"properties", {{"tags", Json::array({to_string(category)})}}}};
}

/// Workflow command data: "%", CR and LF would end or change the command.
template <typename Out>
void append_github_data(Out& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
}

/// A workflow command property: as data, and ":" and "," too, which separate the properties.
template <typename Out>
void append_github_property(Out& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case ':':
        out += "%3A";
        break;
      case ',':
        out += "%2C";
        break;
      default:
        append_github_data(out, std::string_view(&c, 1));
    }
  }
}

}  // namespace

SarifReport::SarifReport(std::span<const Rule> rules) {
  auto add_rule = [this](std::string_view id, std::string_view description, RuleSeverity severity,
                         RuleCategory category) {
    if (std::find(rule_ids_.begin(), rule_ids_.end(), id) != rule_ids_.end()) return;
    rule_ids_.emplace_back(id);
    rules_.push_back(dump(rule_descriptor(id, description, severity, category)));
  };
  for (const Rule& rule : rules) add_rule(rule.id, rule.description, rule.severity, rule.category);
  // The program's own checks report under these ids besides the loaded rules.
  add_rule("spelling-misspelled", "Possible misspelling", RuleSeverity::Warning,
           RuleCategory::Spelling);
  add_rule("diff-regression",
           "The rewritten sentence has more problems than the original one, which is kept",
           RuleSeverity::Warning, RuleCategory::Style);
}

std::string SarifReport::add_artifact(const AnnotatedInput& input) {
  const std::size_t index = artifacts_.size();
  // The artifact location, written once and repeated in each result and fix.
  std::string location = "{";
  if (input.path) {
    const std::string uri = path_uri(*input.path);
    artifacts_.push_back(
        dump(Json{{"location", {{"uri", uri}}}, {"roles", Json::array({"analysisTarget"})}}));
    location += "\"uri\":";
    detail::append_json(location, uri);
    location += ',';
  } else {
    artifacts_.push_back(dump(Json{{"description", {{"text", "standard input"}}},
                                   {"roles", Json::array({"analysisTarget", "standardStream"})}}));
  }
  location += "\"index\":" + std::to_string(index) + "}";
  return location;
}

template <typename Out>
void SarifReport::write_results(Out& r, std::string_view location, const AnnotatedInput& input,
                                bool first) const {
  // Results are written directly: a log can hold thousands of them.
  Locator locator(input.text);
  for (const Finding& m : input.findings) {
    const Span span = locate(locator, m);
    if (!first) r += ',';
    first = false;
    r += "{\"ruleId\":";
    detail::append_json(r, m.rule_id);
    const auto rule = std::find(rule_ids_.begin(), rule_ids_.end(), m.rule_id.view());
    if (rule != rule_ids_.end()) r += ",\"ruleIndex\":" + std::to_string(rule - rule_ids_.begin());
    r += ",\"level\":\"";
    r += sarif_level(m.severity);
    r += "\",\"message\":{\"text\":";
    detail::append_json(r, m.description);
    r += "},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":";
    r += location;
    r += ",\"region\":";
    append_region_members(r, span);
    r += ',';  // The snippet goes inside the region.
    r += "\"snippet\":{\"text\":";
    detail::append_json(r, m.original);
    r += "}}}}]";
    if (m.suggestion) {
      r += ",\"fixes\":[{\"artifactChanges\":[{\"artifactLocation\":";
      r += location;
      r += ",\"replacements\":[{\"deletedRegion\":";
      append_region_members(r, span);
      r += '}';
      r += ",\"insertedContent\":{\"text\":";
      detail::append_json(r, *m.suggestion);
      r += "}}]}]}]";
    }
    r += '}';
  }
}

void SarifReport::add(const AnnotatedInput& input) {
  const std::string location = add_artifact(input);
  write_results(results_, location, input, results_.empty());
}

void SarifReport::write_one(ReportStream& out, const AnnotatedInput& input) {
  const std::string location = add_artifact(input);
  write(out, [&] { write_results(out, location, input, results_.empty()); });
}

template <typename Out, typename Results>
void SarifReport::write(Out& out, Results results) const {
  auto join = [&out](const std::vector<std::string>& items) {
    out += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out += ',';
      out += items[i];
    }
    out += ']';
  };
  out += "{\"$schema\":\"";
  out += kSchema;
  out += "\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"mendwise\",";
  out += "\"version\":\"";
  out += kVersion;
  out += "\",\"rules\":";
  join(rules_);
  out += "}},\"artifacts\":";
  join(artifacts_);
  out += ",\"columnKind\":\"unicodeCodePoints\",\"results\":[";
  results();
  out += "]}]}";
}

std::string SarifReport::finish() const {
  std::string out;
  write(out, [&] { out += results_; });
  return out;
}

void SarifReport::finish(ReportStream& out) const {
  write(out, [&] { out += results_; });
}

namespace {

template <typename Out>
void write_github(Out& out, const AnnotatedInput& input) {
  Locator locator(input.text);
  for (const Finding& m : input.findings) {
    const Span span = locate(locator, m);
    out += "::";
    out += github_command(m.severity);
    out += ' ';
    if (input.path) {
      out += "file=";
      append_github_property(out, *input.path);
      out += ',';
    }
    out += "line=" + std::to_string(span.start.line);
    // Columns of a region that spans lines are refused by the annotation service.
    const bool one_line = span.start.line == span.end.line;
    if (one_line) out += ",col=" + std::to_string(span.start.column);
    out += ",endLine=" + std::to_string(span.end.line);
    if (one_line) out += ",endColumn=" + std::to_string(span.end.column);
    out += ",title=";
    append_github_property(out, m.rule_id);
    out += "::";
    append_github_data(out, m.description);
    out += '\n';
  }
}

}  // namespace

std::string format_github(const AnnotatedInput& input) {
  std::string out;
  write_github(out, input);
  return out;
}

void format_github(ReportStream& out, const AnnotatedInput& input) { write_github(out, input); }

}  // namespace mendwise
