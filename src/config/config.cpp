// Finds the user's configuration file and reads the keys it knows; src/settings/ merges them
// with the command line. The plain reading reports nothing: a file that cannot be used is
// passed over. The project reading (the careful run's and the language server's) is strict:
// every key it does not know and every value of the wrong type is an error that names the
// file and the line.
#include "config/config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <iterator>
#include <system_error>

#include "file_handler/file_handler.h"
#include "text/text.h"

namespace mendwise {
namespace fs = std::filesystem;

namespace {

std::vector<fs::path> candidates(const std::optional<fs::path>& folder) {
  std::vector<fs::path> out;
  if (folder) out.push_back(*folder / ".mendwiserc");
  if (auto user = user_config_folder()) out.push_back(*user / "mendwise.toml");
  return out;
}

void read_flag(const toml::table& table, std::string_view key, std::optional<bool>& field) {
  if (auto value = table[key].value_exact<bool>()) field = *value;
}

void read_string(const toml::table& table, std::string_view key,
                 std::optional<std::string>& field) {
  if (auto value = table[key].value_exact<std::string>()) field = std::move(*value);
}

/// A string is a comma-separated list; an array gives its string elements unchanged.
std::optional<std::vector<std::string>> read_word_list(const toml::table& table) {
  const toml::node* node = table.get("ignore_words");
  if (!node) return std::nullopt;
  if (const auto* s = node->as_string()) return split_word_list(s->get());
  const auto* array = node->as_array();
  if (!array) return std::nullopt;
  std::vector<std::string> words;
  for (const toml::node& element : *array) {
    if (const auto* s = element.as_string()) words.push_back(s->get());
  }
  if (words.empty()) return std::nullopt;
  return words;
}

/// The flags and strings that every reading takes (of their type; others are passed over).
void read_plain_keys(const toml::table& table, Config& config) {
  read_string(table, "severity", config.severity);
  read_string(table, "format", config.format);
  read_flag(table, "quiet", config.quiet);
  read_flag(table, "ci", config.ci);
  read_flag(table, "no_color", config.no_color);
  read_flag(table, "no_backup", config.no_backup);
  read_flag(table, "careful", config.careful);
  read_string(table, "variant", config.variant);
}

/// The first usable candidate, ".mendwiserc" in `folder` (if any) before the user's file.
Config first_usable(const std::optional<fs::path>& folder) {
  for (const fs::path& path : candidates(folder)) {
    if (auto config = Config::parse_file(path)) return *std::move(config);
  }
  return Config{};
}

}  // namespace

Config Config::load() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return first_usable(std::nullopt);
  return first_usable(cwd);
}

Config Config::load(const fs::path& folder) { return first_usable(folder); }

std::optional<Config> Config::parse_file(const fs::path& path) {
  // Only a regular file is read: a named pipe or a device at a candidate path would block
  // the run or never end, and is passed over like an unreadable file.
  auto text = read_regular_file_bytes(path);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  toml::table table;
  try {
    table = toml::parse(*text, path.string());
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  Config config;
  read_plain_keys(table, config);
  config.ignore_words = read_word_list(table);
  return config;
}

namespace {

std::string at_line(const fs::path& path, std::size_t line) {
  return path.string() + ":" + std::to_string(line) + ": ";
}

/// A string, or an array of strings; `split` cuts a string at its commas.
std::expected<std::vector<std::string>, std::string> read_strings(const toml::node& node,
                                                                  bool split) {
  if (const auto* s = node.as_string()) {
    if (split) return split_word_list(s->get());
    return std::vector<std::string>{s->get()};
  }
  const auto* array = node.as_array();
  if (!array) return std::unexpected("must be a string or an array of strings");
  std::vector<std::string> out;
  for (const toml::node& element : *array) {
    const auto* s = element.as_string();
    if (!s) return std::unexpected("must be a string or an array of strings");
    out.push_back(s->get());
  }
  return out;
}

constexpr std::string_view kLevels[] = {"off", "suggestion", "warning", "error"};

/// The [rules] table into `config`.
std::expected<void, Error> read_rule_table(const fs::path& path, const toml::table& table,
                                           Config& config) {
  for (const auto& [key, node] : table) {
    const std::string id(key.str());
    const std::size_t line = key.source().begin.line;
    const auto* value = node.as_string();
    if (!value ||
        std::find(std::begin(kLevels), std::end(kLevels), value->get()) == std::end(kLevels)) {
      return make_error(at_line(path, line) + "rule '" + id +
                        "': the value must be \"off\", \"suggestion\", \"warning\" or "
                        "\"error\"");
    }
    config.rules[id] = value->get();
    config.lines["rules." + id] = line;
  }
  return {};
}

}  // namespace

std::expected<Config, Error> Config::read_project(const fs::path& path) {
  auto text = read_regular_file_bytes(path);
  if (!text) return make_error("cannot read " + path.string() + ": " + text.error().message);
  if (!text::is_valid_utf8(*text)) return make_error(path.string() + " is not valid UTF-8");
  toml::table table;
  try {
    table = toml::parse(*text, path.string());
  } catch (const toml::parse_error& e) {
    // The parser's description may quote a line break; a message is one line.
    std::string what(e.description());
    std::replace(what.begin(), what.end(), '\n', ' ');
    return make_error(at_line(path, e.source().begin.line) + what);
  }
  constexpr std::string_view kFlags[] = {"quiet", "ci", "no_color", "no_backup", "careful"};
  constexpr std::string_view kStrings[] = {"severity", "format", "variant", "words"};
  Config config;
  config.path = path;
  for (const auto& [key, node] : table) {
    const std::string name(key.str());
    const std::size_t line = key.source().begin.line;
    config.lines[name] = line;
    auto wrong = [&](std::string_view what) {
      return make_error(at_line(path, line) + "'" + name + "' " + std::string(what));
    };
    if (std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags)) {
      if (!node.is_boolean()) return wrong("must be true or false");
    } else if (std::find(std::begin(kStrings), std::end(kStrings), name) != std::end(kStrings)) {
      if (!node.is_string()) return wrong("must be a string");
    } else if (name == "ignore_words" || name == "extra_rules") {
      auto strings = read_strings(node, name == "ignore_words");
      if (!strings) return wrong(strings.error());
      if (name == "ignore_words") {
        config.ignore_words = std::move(*strings);
      } else {
        config.extra_rules = std::move(*strings);
      }
    } else if (name == "rules") {
      const auto* rules = node.as_table();
      if (!rules) return wrong("must be a table of rule ids");
      if (auto read = read_rule_table(path, *rules, config); !read) {
        return std::unexpected(read.error());
      }
    } else {
      return make_error(at_line(path, line) + "unknown key '" + name + "'");
    }
  }
  read_plain_keys(table, config);
  read_string(table, "words", config.words);
  return config;
}

namespace {

/// Something other than a folder is at `path` (a file that is there but cannot be used is
/// an error of the reading, not passed over).
bool present(const fs::path& path) {
  std::error_code ec;
  const fs::file_type type = fs::status(path, ec).type();
  return type != fs::file_type::not_found && type != fs::file_type::directory &&
         type != fs::file_type::none;
}

}  // namespace

std::optional<fs::path> Config::project_file(const fs::path& folder) {
  std::error_code ec;
  fs::path at = fs::absolute(folder, ec);
  if (ec) at = folder;
  // "docs/./" is "docs": each folder is looked at once, and named as a user would.
  at = at.lexically_normal();
  if (at.filename().empty() && at.has_parent_path()) at = at.parent_path();
  for (;;) {
    if (fs::path candidate = at / ".mendwiserc"; present(candidate)) return candidate;
    const fs::path parent = at.parent_path();
    if (parent == at || parent.empty()) break;
    at = parent;
  }
  if (auto user = user_config_folder()) {
    if (fs::path candidate = *user / "mendwise.toml"; present(candidate)) return candidate;
  }
  return std::nullopt;
}

std::expected<Config, Error> Config::find_project(const fs::path& folder) {
  if (auto file = project_file(folder)) return read_project(*file);
  return Config{};
}

fs::path Config::folder() const {
  if (!path) return {};
  return path->parent_path();
}

std::string Config::where(std::string_view key) const {
  const auto line = lines.find(key);
  return (path ? path->string() : std::string("configuration")) + ":" +
         (line != lines.end() ? std::to_string(line->second) : std::string("?"));
}

std::vector<std::string> split_word_list(std::string_view value) {
  std::vector<std::string> words;
  for (;;) {
    const std::size_t comma = value.find(',');
    words.emplace_back(text::trim(value.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return words;
}

}  // namespace mendwise
