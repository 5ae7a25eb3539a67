/*
 * These tests check how mendwise settings are named and resolved. Format and severity names must
 * print and parse back, and only exact lower-case names parse. Each setting is taken from the
 * defaults, then the configuration file, then the command line, and the file's severity acts as a
 * floor. The language server adds client layers over all of these. A project configuration
 * resolves its paths against its own folder and reports bad values with the file and line. The
 * command-line cases all go through command_line_run, which parses the words with
 * parse_command_line, turns them into a layer with command_line_settings, and resolves that over
 * Settings{}.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli.h"
#include "file_handler/test_util.h"

namespace mendwise {
namespace {

using Words = std::vector<std::string>;

/// The settings of a command-line run with `config` and the command line `words` (after the
/// program's name).
Settings command_line_run(const Config& config, std::vector<const char*> words) {
  // parse_command_line takes argc/argv-style input, where element zero is the program's name. The
  // name is put in front so that the first real word is read as an option.
  words.insert(words.begin(), "mendwise");
  auto parsed = parse_command_line(static_cast<int>(words.size()), words.data());
  // This uses EXPECT instead of ASSERT because gtest's ASSERT macros only work in functions that
  // return void. Returning an empty Settings on a parse failure makes the caller's comparison fail
  // as well.
  EXPECT_TRUE(std::holds_alternative<Args>(parsed));
  if (!std::holds_alternative<Args>(parsed)) return {};
  // The base is Settings{}, the plain command-line defaults. The language-server test starts from
  // server_defaults() instead.
  return resolve_settings(Settings{}, config, command_line_settings(std::get<Args>(parsed)));
}

TEST(SettingsNames, FormatsAndSeveritiesRoundTrip) {
  // kFormats pairs each name with its format, so each entry is checked in both directions.
  for (const auto& [name, format] : kFormats) {
    SCOPED_TRACE(std::string(name));
    EXPECT_EQ(to_string(format), name);
    EXPECT_EQ(parse_format(name), format);
  }
  // Severities have no name table here, so each one is printed with to_string and must parse back
  // to itself.
  for (const RuleSeverity severity : kSeverities) {
    SCOPED_TRACE(std::string(to_string(severity)));
    EXPECT_EQ(parse_severity(to_string(severity)), severity);
  }
  // The threshold lets through its own severity and the more severe ones.
  EXPECT_TRUE(reported(RuleSeverity::Error, RuleSeverity::Warning));
  // reported takes a severity and a threshold. A warning passes a warning threshold, a suggestion
  // does not pass a warning threshold, and a warning does not pass an error threshold.
  EXPECT_TRUE(reported(RuleSeverity::Warning, RuleSeverity::Warning));
  EXPECT_FALSE(reported(RuleSeverity::Suggestion, RuleSeverity::Warning));
  EXPECT_FALSE(reported(RuleSeverity::Warning, RuleSeverity::Error));
}

TEST(SettingsNames, OnlyExactLowerCaseNamesParse) {
  // Case and surrounding spaces both matter, so "JSON" and " json" fail. Near-misses such as
  // "colour" and "md" are rejected too.
  for (const char* name : {"", "Text", "JSON", " json", "json ", "colour", "sarif2", "md"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_format(name), std::nullopt);
  }
  for (const char* name : {"", "Error", "WARNING", "info", "note", "suggestions"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(parse_severity(name), std::nullopt);
  }
  // The unlisted formats are known to --format only.
  EXPECT_EQ(parse_format("sarif"), Format::Sarif);
  // With the second argument true, only the listed formats parse. "sarif" and "github" give
  // nullopt, while "html" still parses.
  EXPECT_EQ(parse_format("sarif", true), std::nullopt);
  EXPECT_EQ(parse_format("github", true), std::nullopt);
  EXPECT_EQ(parse_format("html", true), Format::Html);
}

// Defaults < configuration file < command line, setting by setting.
TEST(ResolveSettings, DefaultsThenConfigurationThenCommandLine) {
  struct Case {
    const char* name;
    Config config;
    std::vector<const char*> words;
    Settings expected;
  };
  // with starts from a default Settings and applies one change, so each expected value states only
  // what differs from the defaults.
  auto with = [](auto change) {
    Settings s;
    change(s);
    return s;
  };
  // everything sets every Config field used here, and from_everything is the Settings it must
  // produce when no command-line words are given.
  Config everything;
  everything.format = "json";
  everything.severity = "error";
  everything.quiet = true;
  everything.ci = true;
  everything.no_color = true;
  everything.no_backup = true;
  everything.careful = true;
  everything.variant = "en-GB";
  everything.ignore_words = Words{"foo", "bar"};
  const Settings from_everything = with([](Settings& s) {
    s.format = Format::Json;
    s.threshold = RuleSeverity::Error;
    s.quiet = s.ci = s.no_color = s.no_backup = s.careful = true;
    s.variant = Variant::GB;
    s.ignore_words = {"foo", "bar"};
  });
  // off sets quiet and careful explicitly to false, which is different from leaving them unset.
  Config off;
  off.quiet = false;
  off.careful = false;
  // None of these three values is accepted. "sarif" parses only as a command-line format, so the
  // file's format falls back to text.
  Config bad_names;
  bad_names.format = "sarif";
  bad_names.variant = "en-XX";
  bad_names.severity = "fatal";
  const Case kCases[] = {
      {"nothing given: the defaults", {}, {}, Settings{}},
      {"the configuration alone", everything, {}, from_everything},
      {"the command line alone",
       {},
       {"--format", "diff", "--severity", "suggestion", "-q", "--ci", "--no-color", "--no-backup",
        "--careful", "--variant", "en-AU", "--markup", "markdown", "--ignore-words", "a, b", "-v",
        "-c", "rules"},
       with([](Settings& s) {
         // The words "a, b" for --ignore-words give {"a", "b"}, so the list is split at commas and
         // the space is dropped. -v sets verbose and -c names the rule file.
         s.format = Format::Diff;
         s.threshold = RuleSeverity::Suggestion;
         s.quiet = s.ci = s.no_color = s.no_backup = s.careful = s.verbose = true;
         s.variant = Variant::AU;
         s.markup = Markup::Markdown;
         s.ignore_words = {"a", "b"};
         s.rule_file = "rules";
       })},
      {"the command line over the configuration",
       everything,
       {"--format", "html", "--variant", "en-US", "--ignore-words", "x"},
       with([&](Settings& s) {
         // This starts from the file's full result, so every field not overridden by these three
         // flags must still come from the file.
         s = from_everything;
         s.format = Format::Html;
         s.variant = Variant::US;
         s.ignore_words = {"x"};
       })},
      // A flag left out leaves the file's setting; a flag given cannot be turned off by it.
      {"flags against a file that turns them off", off, {"-q", "--careful"}, with([](Settings& s) {
         // Both flags end up true even though the file sets them false: a flag that is present
         // beats the file, and leaving a flag out does not undo a true.
         s.quiet = s.careful = true;
       })},
      {"a file that turns flags off", off, {}, Settings{}},
      // --format text is the default and leaves the file's format.
      {"--format text keeps the file's format", everything, {"--format", "text"}, from_everything},
      // Names the file gets wrong: an unlisted format means text, a misnamed variant any.
      {"misnamed values in the file", bad_names, {"--variant", "en-CA"}, with([](Settings& s) {
         // The file's variant "en-XX" is ignored and the command line's en-CA is used. The file's
         // bad format and severity fall back to the defaults, as the next case shows.
         s.variant = Variant::CA;
       })},
      {"misnamed values in the file alone", bad_names, {}, Settings{}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(command_line_run(c.config, c.words), c.expected);
  }
}

// The configuration's severity can only move the threshold toward error: the command line
// cannot lower it below the file's.
TEST(ResolveSettings, ConfigurationSeverityIsAFloor) {
  using S = RuleSeverity;
  // The four expected thresholds are for --severity error, warning and suggestion, and for no
  // --severity at all.
  struct Case {
    std::optional<std::string> config;
    S from_error, from_warning, from_suggestion, from_nothing;
  };
  // The result is the stricter of the file and the command line: a file saying "warning" with
  // --severity suggestion gives Warning. File values that do not parse ("Error", "", "info") act
  // like an absent key, so the command line decides and the default is Warning.
  const Case kCases[] = {
      {std::nullopt, S::Error, S::Warning, S::Suggestion, S::Warning},
      {"error", S::Error, S::Error, S::Error, S::Error},
      {"warning", S::Error, S::Warning, S::Warning, S::Warning},
      {"suggestion", S::Error, S::Warning, S::Suggestion, S::Warning},
      {"Error", S::Error, S::Warning, S::Suggestion, S::Warning},
      {"WARNING", S::Error, S::Warning, S::Suggestion, S::Warning},
      {"", S::Error, S::Warning, S::Suggestion, S::Warning},
      {"info", S::Error, S::Warning, S::Suggestion, S::Warning},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.config.value_or("<absent>"));
    Config config;
    // A nullopt here means the key is absent from the file.
    config.severity = c.config;
    EXPECT_EQ(command_line_run(config, {"--severity", "error"}).threshold, c.from_error);
    EXPECT_EQ(command_line_run(config, {"--severity", "warning"}).threshold, c.from_warning);
    EXPECT_EQ(command_line_run(config, {"--severity", "suggestion"}).threshold, c.from_suggestion);
    EXPECT_EQ(command_line_run(config, {}).threshold, c.from_nothing);
  }
}

TEST(ResolveSettings, FormatFromCommandLineThenExactListedConfigWords) {
  struct Case {
    const char* command_line;  // nullptr: no --format
    std::optional<std::string> config;
    Format expected;
  };
  // Exact listed words in the file set the format, and anything else means text. sarif and github
  // count only when given on the command line.
  const Case kCases[] = {
      {nullptr, std::nullopt, Format::Text},
      {nullptr, "text", Format::Text},
      {nullptr, "color", Format::Color},
      {nullptr, "diff", Format::Diff},
      {nullptr, "json", Format::Json},
      {nullptr, "html", Format::Html},
      // Anything but the exact lower-case listed words means text.
      {nullptr, "JSON", Format::Text},
      {nullptr, " json", Format::Text},
      {nullptr, "colour", Format::Text},
      {nullptr, "", Format::Text},
      {nullptr, "sarif", Format::Text},
      {nullptr, "github", Format::Text},
      // A command-line format other than text always wins.
      {"html", "json", Format::Html},
      {"json", std::nullopt, Format::Json},
      {"color", "diff", Format::Color},
      {"diff", "text", Format::Diff},
      {"sarif", "json", Format::Sarif},
      {"github", std::nullopt, Format::Github},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.config.value_or("<absent>") + " / " +
                 (c.command_line ? c.command_line : "<none>"));
    Config config;
    config.format = c.config;
    std::vector<const char*> words;
    // When command_line is null the words stay empty, so only the file and the defaults decide the
    // format.
    if (c.command_line) words = {"--format", c.command_line};
    EXPECT_EQ(command_line_run(config, words).format, c.expected);
  }
}

// The language server: its own defaults (careful), the same file and command line, then the
// client's initialization options and its later settings, each over the ones before.
TEST(ResolveSettings, ServerLayersComeAfterTheCommandLine) {
  // Each layer sets only the fields it names, so it overrides just those when resolved.
  SettingsLayer careful_off;
  careful_off.careful = false;
  SettingsLayer suggestions;
  suggestions.threshold = RuleSeverity::Suggestion;
  SettingsLayer gb;
  gb.variant = Variant::GB;
  SettingsLayer command_line;
  command_line.careful = true;
  command_line.variant = Variant::US;
  Config errors_only;
  errors_only.severity = "error";
  errors_only.careful = false;

  struct Case {
    const char* name;
    Config config;
    SettingsLayer command_line;
    // Later layers are applied in order, each over the ones before it.
    std::vector<SettingsLayer> later;
    bool careful;
    RuleSeverity threshold;
    Variant variant;
  };
  // server_defaults turns careful on, unlike Settings{}. In the last case the trailing empty
  // SettingsLayer changes nothing, so gb and careful_off still hold.
  const Case kCases[] = {
      {"the server's defaults", {}, {}, {}, true, RuleSeverity::Warning, Variant::Any},
      {"the file turns the careful run off",
       errors_only,
       {},
       {},
       false,
       RuleSeverity::Error,
       Variant::Any},
      {"the command line over the file",
       errors_only,
       command_line,
       {},
       true,
       RuleSeverity::Error,
       Variant::US},
      // A client may lower the threshold below the file's floor, and turn off what the
      // command line turned on.
      {"the client over both",
       errors_only,
       command_line,
       {careful_off, suggestions},
       false,
       RuleSeverity::Suggestion,
       Variant::US},
      {"later client settings over earlier ones",
       {},
       {},
       {gb, careful_off, SettingsLayer{}},
       false,
       RuleSeverity::Warning,
       Variant::GB},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Settings s = resolve_settings(server_defaults(), c.config, c.command_line, c.later);
    EXPECT_EQ(s.careful, c.careful);
    EXPECT_EQ(s.threshold, c.threshold);
    EXPECT_EQ(s.variant, c.variant);
  }
}

// A project configuration: relative paths from its folder, its rule levels, and the values
// the plain reading passes over reported with the file and line.
TEST(ResolveProjectSettings, PathsAndLevels) {
  testing::TempDir dir;
  const std::filesystem::path file = dir / ".mendwiserc";
  // Inside [rules], "off" and a severity name set per-rule levels. The word list and extra rules
  // are relative paths.
  testing::write_file(file,
                      "words = \"lists/words.txt\"\nextra_rules = \"own.toml\"\n"
                      "[rules]\nartifact-utilize = \"off\"\nspelling-misspelled = \"error\"\n");
  // read_project returns either a Config or an error whose message explains the failure.
  auto config = Config::read_project(file);
  ASSERT_TRUE(config) << config.error().message;
  // The word list need not be there yet: the first added word makes it.
  auto settings = resolve_project_settings(server_defaults(), *config, {});
  ASSERT_TRUE(settings) << settings.error().message;
  // Relative paths are resolved against the configuration file's folder: "lists/words.txt" becomes
  // dir/lists/words.txt.
  EXPECT_EQ(settings->word_list, dir / "lists" / "words.txt");
  EXPECT_EQ(settings->extra_rules, std::vector<std::filesystem::path>{dir / "own.toml"});
  // "off" becomes a rule level of nullopt, while "error" becomes RuleSeverity::Error.
  const RuleLevels levels = {{"artifact-utilize", std::nullopt},
                             {"spelling-misspelled", RuleSeverity::Error}};
  EXPECT_EQ(settings->rule_levels, levels);
  // The file does not mention careful, so it stays on from server_defaults.
  EXPECT_TRUE(settings->careful);
}

TEST(ResolveProjectSettings, BadValuesAndUnreadableWordLists) {
  struct Case {
    const char* name;
    std::string text;
    std::string word_file;  // written at "words.txt" when not empty
    bool word_folder;       // a folder at "words.txt"
    std::string error;      // after "<file>:"
  };
  const Case kCases[] = {
      {"severity", "severity = \"fatal\"\n", "", false,
       "1: 'severity' is \"fatal\"; it must be \"error\", \"warning\" or \"suggestion\""},
      {"format", "\nformat = \"JSON\"\n", "", false,
       "2: 'format' is \"JSON\"; it must be \"text\", \"color\", \"diff\", \"json\" or "
       "\"html\""},
      {"variant", "variant = \"en-XX\"\n", "", false,
       "1: 'variant' is \"en-XX\"; it must be an English variant such as \"en-US\" or "
       "\"en-GB\""},
      {"word list not UTF-8", "words = \"words.txt\"\n", "ok\n\xFF\n", false,
       "1: the word list {dir}/words.txt is not valid UTF-8"},
      {"word list a folder", "careful = true\nwords = \"words.txt\"\n", "", true,
       "2: cannot read the word list {dir}/words.txt: File '{dir}/words.txt' is not a "
       "regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::filesystem::path file = dir / ".mendwiserc";
    testing::write_file(file, c.text);
    if (!c.word_file.empty()) testing::write_file(dir / "words.txt", c.word_file);
    if (c.word_folder) std::filesystem::create_directories(dir / "words.txt");
    // Every file here reads successfully. The errors only appear when resolve_project_settings
    // checks the values and the word list.
    auto config = Config::read_project(file);
    ASSERT_TRUE(config) << config.error().message;
    auto settings = resolve_project_settings(server_defaults(), *config, {});
    ASSERT_FALSE(settings);
    std::string expected = file.string() + ":" + c.error;
    // Every "{dir}" placeholder is replaced with the temporary folder's path (5 is the length of
    // "{dir}"). Replacing from the start each time handles several occurrences in one message.
    for (std::size_t at; (at = expected.find("{dir}")) != std::string::npos;) {
      expected.replace(at, 5, dir.path().string());
    }
    EXPECT_EQ(settings.error().message, expected);
  }
}

}  // namespace
}  // namespace mendwise
