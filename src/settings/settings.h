// The run settings: one record for every kind of run, resolved once from the built-in defaults,
// the user's configuration file and the command line (for the language server, then its
// client's options); the names of the report formats and of the severities.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"
#include "config/config.h"
#include "lexicon/lexicon.h"
#include "markup/markup.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise {

enum class Format : std::uint8_t { Text, Color, Diff, Json, Html, Sarif, Github };

/// Every report format by its name. The first kListedFormats are the ones the help, the
/// command line's error message and the configuration file know; the others are accepted by
/// --format without being listed.
constexpr std::array<std::pair<std::string_view, Format>, 7> kFormats{{
    {"text", Format::Text},
    {"color", Format::Color},
    {"diff", Format::Diff},
    {"json", Format::Json},
    {"html", Format::Html},
    {"sarif", Format::Sarif},
    {"github", Format::Github},
}};
constexpr std::size_t kListedFormats = 5;

/// The format of a name, exact and lower-case; `listed_only` refuses the unlisted ones.
std::optional<Format> parse_format(std::string_view name, bool listed_only = false);
std::string_view to_string(Format format);

/// Every severity, from the most severe down; its name is to_string(RuleSeverity).
constexpr std::array<RuleSeverity, 3> kSeverities{RuleSeverity::Error, RuleSeverity::Warning,
                                                  RuleSeverity::Suggestion};
/// The severity of a name, exact and lower-case ("error", "warning", "suggestion").
std::optional<RuleSeverity> parse_severity(std::string_view name);

/// Whether a finding of `severity` is reported under the threshold `minimum`.
inline bool reported(RuleSeverity severity, RuleSeverity minimum) {
  return static_cast<int>(severity) <= static_cast<int>(minimum);
}

/// The settings of one run.
struct Settings {
  /// The rule file that replaces the built-in rules (--config), none for the built-in rules.
  std::optional<std::string> rule_file;
  Format format = Format::Text;
  /// The least severe finding reported.
  RuleSeverity threshold = RuleSeverity::Warning;
  bool quiet = false;
  bool verbose = false;
  bool ci = false;
  bool no_backup = false;
  bool no_color = false;
  /// Only confident corrections; protected text untouched.
  bool careful = false;
  /// The spelling a careful run expects.
  Variant variant = Variant::Any;
  /// How a careful run finds protected text; none lets each input's file name decide.
  std::optional<Markup> markup;
  std::vector<std::string> ignore_words;
  // From a project configuration only (see resolve_project_settings).
  /// The project word list: known to the spelling check, and where added words go.
  std::optional<std::filesystem::path> word_list;
  /// Rule files whose rules are added to the others.
  std::vector<std::filesystem::path> extra_rules;
  /// Rules switched off or given another severity.
  RuleLevels rule_levels;
  bool operator==(const Settings&) const = default;
};

/// What one source of settings says: an empty member leaves the setting as the sources before
/// it left it.
struct SettingsLayer {
  std::optional<std::string> rule_file;
  std::optional<Format> format;
  std::optional<RuleSeverity> threshold;
  std::optional<bool> quiet;
  std::optional<bool> verbose;
  std::optional<bool> ci;
  std::optional<bool> no_backup;
  std::optional<bool> no_color;
  std::optional<bool> careful;
  std::optional<Variant> variant;
  std::optional<Markup> markup;
  std::optional<std::vector<std::string>> ignore_words;
  std::optional<std::filesystem::path> word_list;
  std::optional<std::vector<std::filesystem::path>> extra_rules;
  std::optional<RuleLevels> rule_levels;
  bool operator==(const SettingsLayer&) const = default;
};

/// The defaults of the language server, which runs carefully unless told otherwise.
Settings server_defaults();

/// What the configuration file says, read as the command-line run and the language server
/// read it: only the listed formats, a misnamed variant as any variant, and nothing a file
/// does not set. A project configuration's paths are taken relative to its folder.
SettingsLayer config_layer(const Config& config);

/// The settings of a run: `defaults`, then the configuration file, then the command line,
/// then each of `later` (the language server's client options) in order. One exception keeps
/// the configuration's promise: its severity is a floor that the command line cannot lower
/// (a later layer can).
Settings resolve_settings(const Settings& defaults, const Config& config,
                          const SettingsLayer& command_line,
                          std::span<const SettingsLayer> later = {});

/// resolve_settings over a project configuration (Config::find_project), for the careful run
/// and the language server, which report what the plain reading passes over. Errors, each
/// naming the file and line: a severity, format or variant that is no such name, and a word
/// list that is there but cannot be read (a missing one is empty until a word is added).
std::expected<Settings, Error> resolve_project_settings(const Settings& defaults,
                                                        const Config& project,
                                                        const SettingsLayer& command_line,
                                                        std::span<const SettingsLayer> later = {});

}  // namespace mendwise
