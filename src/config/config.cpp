// Finds the user's configuration file and reads the keys it knows; src/settings/ merges them
// with the command line. Nothing here reports anything: a file that cannot be used is passed
// over.
#include "config/config.h"

#include <toml++/toml.h>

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
  read_string(table, "severity", config.severity);
  read_string(table, "format", config.format);
  read_flag(table, "quiet", config.quiet);
  read_flag(table, "ci", config.ci);
  read_flag(table, "no_color", config.no_color);
  read_flag(table, "no_backup", config.no_backup);
  read_flag(table, "careful", config.careful);
  read_string(table, "variant", config.variant);
  config.ignore_words = read_word_list(table);
  return config;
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
