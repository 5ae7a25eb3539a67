// Resolving the run settings, and the names of the formats and severities.
#include "settings/settings.h"

#include <system_error>

#include "file_handler/file_handler.h"
#include "text/text.h"

namespace mendwise {

// Scans only the first `count` entries of kFormats, so with `listed_only` "sarif" and "github"
// give nullopt, and without it they give their formats; the match is exact, so "JSON" is refused
// either way.
std::optional<Format> parse_format(std::string_view name, bool listed_only) {
  const std::size_t count = listed_only ? kListedFormats : kFormats.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (kFormats[i].first == name) return kFormats[i].second;
  }
  return std::nullopt;
}

std::string_view to_string(Format format) {
  for (const auto& [name, f] : kFormats) {
    if (f == format) return name;
  }
  return kFormats.front().first;  // Unreachable: the table names every format.
}

std::optional<RuleSeverity> parse_severity(std::string_view name) {
  // Compares against each severity's to_string word, so only "error", "warning" and "suggestion"
  // succeed.
  for (const RuleSeverity severity : kSeverities) {
    if (to_string(severity) == name) return severity;
  }
  return std::nullopt;
}

Settings server_defaults() {
  Settings settings;
  settings.careful = true;
  return settings;
}

// Every member the configuration leaves empty stays empty in the layer, so it does not override
// the defaults.
SettingsLayer config_layer(const Config& config) {
  SettingsLayer layer;
  // A format the file names wrongly, or one it does not list, means the text report.
  if (config.format) layer.format = parse_format(*config.format, true).value_or(Format::Text);
  // An unknown severity name gives nullopt, the same as no severity at all, so it is passed over.
  if (config.severity) layer.threshold = parse_severity(*config.severity);
  layer.quiet = config.quiet;
  layer.ci = config.ci;
  layer.no_color = config.no_color;
  layer.no_backup = config.no_backup;
  layer.careful = config.careful;
  // A variant the file names wrongly is passed over like its other unreadable settings.
  if (config.variant) layer.variant = parse_variant(*config.variant).value_or(Variant::Any);
  layer.ignore_words = config.ignore_words;
  // std::filesystem's `/` yields `*config.words` itself when that path is absolute; a relative one
  // is joined to the configuration's folder.
  if (config.words) layer.word_list = config.folder() / *config.words;
  if (!config.extra_rules.empty()) {
    std::vector<std::filesystem::path>& files = layer.extra_rules.emplace();
    for (const std::string& file : config.extra_rules) files.push_back(config.folder() / file);
  }
  if (!config.rules.empty()) {
    RuleLevels& levels = layer.rule_levels.emplace();
    // A level that is not a severity name is kept for its id as an empty optional, not dropped.
    for (const auto& [id, level] : config.rules) levels[id] = parse_severity(level);
  }
  return layer;
}

namespace {

/// Whether something is at `path`; a failure to tell counts as something there, so that
/// reading it reports why.
bool fs_exists_or_error(const std::filesystem::path& path, std::error_code& ec) {
  // symlink_status does not follow links, so a dangling link counts as there; when the status
  // cannot be read, the type is not not_found, so this returns true and the later read reports the
  // error.
  const auto type = std::filesystem::symlink_status(path, ec).type();
  return type != std::filesystem::file_type::not_found;
}

template <typename T>
void take(T& setting, const std::optional<T>& given) {
  if (given) setting = *given;
}

// Each member is copied only when the layer sets it, so a layer's empty members leave earlier
// values in place.
void apply(Settings& s, const SettingsLayer& layer) {
  if (layer.rule_file) s.rule_file = layer.rule_file;
  take(s.format, layer.format);
  take(s.threshold, layer.threshold);
  take(s.quiet, layer.quiet);
  take(s.verbose, layer.verbose);
  take(s.ci, layer.ci);
  take(s.no_backup, layer.no_backup);
  take(s.no_color, layer.no_color);
  take(s.careful, layer.careful);
  take(s.variant, layer.variant);
  if (layer.markup) s.markup = layer.markup;
  take(s.ignore_words, layer.ignore_words);
  if (layer.word_list) s.word_list = layer.word_list;
  take(s.extra_rules, layer.extra_rules);
  take(s.rule_levels, layer.rule_levels);
}

}  // namespace

Settings resolve_settings(const Settings& defaults, const Config& config,
                          const SettingsLayer& command_line, std::span<const SettingsLayer> later) {
  Settings s = defaults;
  SettingsLayer file = config_layer(config);
  // The file's threshold is taken out before the layers are applied, so it can act as a floor
  // after the command line. For example, configuration "error" (0) and command line "suggestion"
  // (2) give 2, then the floor brings it back to 0. A file saying "suggestion" (2) over the
  // default Warning (1) changes nothing.
  const std::optional<RuleSeverity> floor = std::exchange(file.threshold, std::nullopt);
  apply(s, file);
  apply(s, command_line);
  // The configuration's severity can only move the threshold toward error.
  if (floor && static_cast<int>(*floor) < static_cast<int>(s.threshold)) s.threshold = *floor;
  // These layers come after the floor check, so they can lower the threshold below the
  // configuration's severity.
  for (const SettingsLayer& layer : later) apply(s, layer);
  return s;
}

std::expected<Settings, Error> resolve_project_settings(const Settings& defaults,
                                                        const Config& project,
                                                        const SettingsLayer& command_line,
                                                        std::span<const SettingsLayer> later) {
  auto bad = [&](std::string_view key, const std::string& value, std::string_view expected) {
    return make_error(project.where(key) + ": '" + std::string(key) + "' is \"" + value +
                      "\"; it must be " + std::string(expected));
  };
  // These names are checked here because config_layer quietly maps a bad one to a default.
  if (project.severity && !parse_severity(*project.severity)) {
    return bad("severity", *project.severity, "\"error\", \"warning\" or \"suggestion\"");
  }
  if (project.format && !parse_format(*project.format, true)) {
    return bad("format", *project.format, "\"text\", \"color\", \"diff\", \"json\" or \"html\"");
  }
  if (project.variant && !parse_variant(*project.variant)) {
    return bad("variant", *project.variant, "an English variant such as \"en-US\" or \"en-GB\"");
  }
  Settings settings = resolve_settings(defaults, project, command_line, later);
  if (settings.word_list) {
    std::error_code ec;
    // A word list that does not exist passes without error; one that is there must read and be
    // valid UTF-8.
    if (fs_exists_or_error(*settings.word_list, ec)) {
      auto bytes = read_regular_file_bytes(*settings.word_list);
      if (!bytes) {
        return make_error(project.where("words") + ": cannot read the word list " +
                          settings.word_list->string() + ": " + bytes.error().message);
      }
      if (!text::is_valid_utf8(*bytes)) {
        return make_error(project.where("words") + ": the word list " +
                          settings.word_list->string() + " is not valid UTF-8");
      }
    }
  }
  return settings;
}

}  // namespace mendwise
