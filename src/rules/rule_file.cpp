// Rule files: reading one file whole and turning its TOML into rules. toml++ does the syntax
// (duplicate keys included); this file checks the shape of the document — a `rules` array of
// tables with five required string keys — and reports the first problem with the line and
// column of the value or table at fault. A file is taken whole or not at all.
#include <toml++/toml.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>

#include "file_handler/file_handler.h"
#include "rules/rules.h"
#include "text/text.h"

namespace mendwise {

std::string_view to_string(RuleSeverity severity) {
  switch (severity) {
    case RuleSeverity::Error:
      return "error";
    case RuleSeverity::Warning:
      return "warning";
    case RuleSeverity::Suggestion:
      return "suggestion";
  }
  return "warning";
}

std::string_view to_string(RuleCategory category) {
  switch (category) {
    case RuleCategory::Grammar:
      return "grammar";
    case RuleCategory::Style:
      return "style";
    case RuleCategory::Spelling:
      return "spelling";
    case RuleCategory::Artifact:
      return "artifact";
  }
  return "grammar";
}

namespace {

std::unexpected<Error> error_at(const toml::source_position& at, std::string_view problem) {
  return make_error("TOML parse error at line " + std::to_string(at.line) + ", column " +
                    std::to_string(at.column) + ": " + std::string(problem));
}

// How a value that is not of the expected type is named in an error.
std::string describe(const toml::node& node) {
  std::ostringstream out;
  switch (node.type()) {
    case toml::node_type::string:
      out << "string \"" << node.as_string()->get() << '"';
      break;
    case toml::node_type::integer:
      out << "integer `" << node.as_integer()->get() << '`';
      break;
    case toml::node_type::floating_point:
      out << "floating point `" << *node.as_floating_point() << '`';
      break;
    case toml::node_type::boolean:
      out << "boolean `" << (node.as_boolean()->get() ? "true" : "false") << '`';
      break;
    case toml::node_type::date:
      out << "date `" << *node.as_date() << '`';
      break;
    case toml::node_type::time:
      out << "time `" << *node.as_time() << '`';
      break;
    case toml::node_type::date_time:
      out << "date-time `" << *node.as_date_time() << '`';
      break;
    case toml::node_type::array:
      out << "sequence";
      break;
    case toml::node_type::table:
    case toml::node_type::none:
      out << "map";
      break;
  }
  return out.str();
}

std::unexpected<Error> invalid_type(const toml::node& node, std::string_view expected) {
  return error_at(node.source().begin,
                  "invalid type: " + describe(node) + ", expected " + std::string(expected));
}

template <typename Enum, std::size_t N>
std::expected<Enum, Error> parse_variant(const toml::node& node, const Enum (&variants)[N]) {
  const std::string& word = node.as_string()->get();
  for (Enum v : variants) {
    if (to_string(v) == word) return v;
  }
  std::string problem = "unknown variant `" + word + "`, expected one of ";
  for (std::size_t i = 0; i < N; ++i) {
    if (i > 0) problem += ", ";
    problem += "`" + std::string(to_string(variants[i])) + "`";
  }
  return error_at(node.source().begin, problem);
}

constexpr RuleCategory kCategories[] = {RuleCategory::Grammar, RuleCategory::Style,
                                        RuleCategory::Spelling, RuleCategory::Artifact};
constexpr RuleSeverity kSeverities[] = {RuleSeverity::Error, RuleSeverity::Warning,
                                        RuleSeverity::Suggestion};

// The keys of a rule table, in the order a missing one is reported.
enum class Key { Id, Category, Severity, Description, Pattern, Fix };
constexpr std::pair<std::string_view, Key> kKeys[] = {
    {"id", Key::Id},
    {"category", Key::Category},
    {"severity", Key::Severity},
    {"description", Key::Description},
    {"pattern", Key::Pattern},
    {"fix", Key::Fix},
};
constexpr std::size_t kRequired = 5;

bool before(const toml::source_position& a, const toml::source_position& b) {
  return a.line != b.line ? a.line < b.line : a.column < b.column;
}

std::expected<Rule, Error> parse_rule(const toml::node& node) {
  const toml::table* table = node.as_table();
  if (table == nullptr) return invalid_type(node, "a table");

  // Values are checked in the order they stand in the file, so the first bad one is named.
  struct Present {
    Key key;
    const toml::node* value;
    toml::source_position at;
  };
  std::vector<Present> present;
  for (const auto& [name, key] : kKeys) {
    if (const toml::node* value = table->get(name)) {
      present.push_back({key, value, value->source().begin});
    }
  }
  std::stable_sort(present.begin(), present.end(),
                   [](const Present& a, const Present& b) { return before(a.at, b.at); });

  Rule rule;
  for (const Present& p : present) {
    if (!p.value->is_string()) return invalid_type(*p.value, "a string");
    const std::string& s = p.value->as_string()->get();
    switch (p.key) {
      case Key::Id:
        rule.id = s;
        break;
      case Key::Category: {
        auto category = parse_variant(*p.value, kCategories);
        if (!category) return std::unexpected(category.error());
        rule.category = *category;
        break;
      }
      case Key::Severity: {
        auto severity = parse_variant(*p.value, kSeverities);
        if (!severity) return std::unexpected(severity.error());
        rule.severity = *severity;
        break;
      }
      case Key::Description:
        rule.description = s;
        break;
      case Key::Pattern:
        rule.pattern = s;
        break;
      case Key::Fix:
        rule.fix = s;
        break;
    }
  }
  for (std::size_t i = 0; i < kRequired; ++i) {
    if (!table->contains(kKeys[i].first)) {
      return error_at(table->source().begin, "missing field `" + std::string(kKeys[i].first) + "`");
    }
  }
  return rule;
}

}  // namespace

std::expected<std::vector<Rule>, Error> parse_rules(std::string_view document,
                                                    std::string_view source_name) {
  toml::table root;
  try {
    root = toml::parse(document, source_name);
  } catch (const toml::parse_error& e) {
    return error_at(e.source().begin, e.description());
  }

  const toml::node* rules = root.get("rules");
  if (rules == nullptr) return error_at({1, 1}, "missing field `rules`");
  const toml::array* array = rules->as_array();
  if (array == nullptr) return invalid_type(*rules, "a sequence");

  std::vector<Rule> out;
  out.reserve(array->size());
  for (const toml::node& element : *array) {
    auto rule = parse_rule(element);
    if (!rule) return std::unexpected(rule.error());
    out.push_back(std::move(*rule));
  }
  return out;
}

std::expected<std::vector<Rule>, Error> load_rules(const std::filesystem::path& path) {
  // A directory fails on reading with EISDIR, the error the user should see; a named pipe
  // nobody writes to, or an endless device, is refused instead of read.
  auto bytes = read_document_bytes(path);
  if (!bytes) return std::unexpected(bytes.error());
  if (!text::is_valid_utf8(*bytes))
    return make_error(ErrorKind::NotUtf8, "stream did not contain valid UTF-8");
  return parse_rules(*bytes, path.string());
}

}  // namespace mendwise
