// The user's configuration file: defaults for some options.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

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

  // Read only from a project configuration (read_project): the plain reading leaves them out.
  /// The project word list, as written (relative to the file's folder).
  std::optional<std::string> words;
  /// Rule files added to the built-in rules, as written (relative to the file's folder).
  std::vector<std::string> extra_rules;
  /// The [rules] table: rule id -> "off", "suggestion", "warning" or "error", as written.
  std::map<std::string, std::string, std::less<>> rules;
  /// The file the configuration was read from; none for the empty configuration.
  std::optional<std::filesystem::path> path;
  /// The line of each key read (the [rules] table's keys as "rules.ID"), for messages.
  std::map<std::string, std::size_t, std::less<>> lines;

  /// The first usable candidate (".mendwiserc" here, then the user's configuration folder),
  /// or the empty configuration. Never fails and reports nothing.
  static Config load();

  /// The same with ".mendwiserc" looked for in `folder` instead of the current folder.
  static Config load(const std::filesystem::path& folder);

  /// One candidate file, or nothing when it is missing, unreadable, not UTF-8 or not TOML.
  static std::optional<Config> parse_file(const std::filesystem::path& path);

  /// One project configuration file, strictly: every key must be known and of its type.
  /// Errors, as "<file>:<line>: <what>": the file unreadable or not UTF-8, a TOML syntax
  /// error, an unknown key or table, a value of the wrong type.
  static std::expected<Config, Error> read_project(const std::filesystem::path& path);

  /// The project configuration of a file in `folder`: the first ".mendwiserc" found in
  /// `folder` and then in each folder above it up to the root, else the user's configuration
  /// file, read with read_project; the empty configuration when there is none. A folder at
  /// a candidate path is passed over; a file that is there but cannot be used is an error.
  static std::expected<Config, Error> find_project(const std::filesystem::path& folder);

  /// The file find_project reads, none when there is none.
  static std::optional<std::filesystem::path> project_file(const std::filesystem::path& folder);

  /// The configuration file's folder, against which its relative paths are read.
  std::filesystem::path folder() const;

  /// "<file>:<line>" of `key` (a key the file sets), for messages.
  std::string where(std::string_view key) const;

  bool operator==(const Config&) const = default;
};

/// Splits at every comma and strips Unicode white space from each piece; keeps empty pieces.
std::vector<std::string> split_word_list(std::string_view value);

}  // namespace mendwise
