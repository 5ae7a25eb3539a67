// The user's configuration file: defaults for some options.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise {

struct Config {
  std::optional<std::string> severity;
  std::optional<std::string> format;
  std::optional<bool> quiet;
  std::optional<bool> ci;
  std::optional<bool> no_color;
  std::optional<bool> no_backup;
  std::optional<bool> careful;
  /// The careful run's English variant, as written ("en-GB").
  std::optional<std::string> variant;
  std::optional<std::vector<std::string>> ignore_words;

  /// The first usable candidate (".mendwiserc" here, then the user's configuration folder),
  /// or the empty configuration. Never fails and reports nothing.
  static Config load();

  /// The same with ".mendwiserc" looked for in `folder` instead of the current folder.
  static Config load(const std::filesystem::path& folder);

  /// One candidate file, or nothing when it is missing, unreadable, not UTF-8 or not TOML.
  static std::optional<Config> parse_file(const std::filesystem::path& path);

  bool operator==(const Config&) const = default;
};

/// Splits at every comma and strips Unicode white space from each piece; keeps empty pieces.
std::vector<std::string> split_word_list(std::string_view value);

}  // namespace mendwise
