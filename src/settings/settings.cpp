// Resolving the run settings, and the names of the formats and severities.
#include "settings/settings.h"

namespace mendwise {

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

SettingsLayer config_layer(const Config& config) {
  SettingsLayer layer;
  // A format the file names wrongly, or one it does not list, means the text report.
  if (config.format) layer.format = parse_format(*config.format, true).value_or(Format::Text);
  if (config.severity) layer.threshold = parse_severity(*config.severity);
  layer.quiet = config.quiet;
  layer.ci = config.ci;
  layer.no_color = config.no_color;
  layer.no_backup = config.no_backup;
  layer.careful = config.careful;
  // A variant the file names wrongly is passed over like its other unreadable settings.
  if (config.variant) layer.variant = parse_variant(*config.variant).value_or(Variant::Any);
  layer.ignore_words = config.ignore_words;
  return layer;
}

namespace {

template <typename T>
void take(T& setting, const std::optional<T>& given) {
  if (given) setting = *given;
}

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
}

}  // namespace

Settings resolve_settings(const Settings& defaults, const Config& config,
                          const SettingsLayer& command_line, std::span<const SettingsLayer> later) {
  Settings s = defaults;
  SettingsLayer file = config_layer(config);
  const std::optional<RuleSeverity> floor = std::exchange(file.threshold, std::nullopt);
  apply(s, file);
  apply(s, command_line);
  // The configuration's severity can only move the threshold toward error.
  if (floor && static_cast<int>(*floor) < static_cast<int>(s.threshold)) s.threshold = *floor;
  for (const SettingsLayer& layer : later) apply(s, layer);
  return s;
}

}  // namespace mendwise
