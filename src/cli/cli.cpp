// The option table over CLI11, and the help layout.
//
// CLI11 is held to what the table says: no configuration file, no environment variables, no
// version flag of its own, no abbreviated long options, no values on flags ("--quiet=no"; CLI11
// lets "=true" through), and no option words taken as values ("-o -i" lacks its value).
// "-h" and "--help" are CLI11's help and help-all flags, so that each can show its own
// description; the help lists them as one line. Nothing is printed here: the caller gets the
// help or the usage error as text together with the status.
#include "cli/cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>

#include "common/error.h"

namespace mendwise {
namespace {

constexpr const char* kAbout =
    "Fix grammar and wording ruined by AI humanizers — CLI tool for the AI content pipeline";

constexpr const char* kLongAbout =
    "MendWise reverses the damage done by AI humanizer tools.\n"
    "It fixes awkward synonyms, broken grammar, robotic transitions,\n"
    "and unnatural phrasing — all locally, no internet needed.\n"
    "\n"
    "Typical pipeline: ChatGPT → Humanizer → mendwise → publish\n"
    "\n"
    "Examples:\n"
    "mendwise article.txt                  # fix a file\n"
    "echo \"bad text\" | mendwise            # fix from stdin\n"
    "mendwise -i article.md                 # fix in-place\n"
    "mendwise --ci article.md                # CI mode (exit 1 if errors)\n"
    "mendwise -i --batch ./docs              # batch fix all .txt files";

constexpr const char* kUsageHint =
    "Usage: mendwise [OPTIONS] [INPUT]\n"
    "Try 'mendwise --help' for more information.\n";

// The formats and the severities by name (settings/settings.h); sarif and github are accepted
// but not listed: the help and the error message keep the five formats that callers rely on
// byte for byte, and the README describes the other two.
const std::array<std::pair<std::string_view, RuleSeverity>, 3> kSeverityNames = [] {
  std::array<std::pair<std::string_view, RuleSeverity>, 3> names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = {to_string(kSeverities[i]), kSeverities[i]};
  }
  return names;
}();

constexpr std::array<std::pair<const char*, bool>, 2> kMarkups{
    {{"text", false}, {"markdown", true}}};
constexpr std::array<std::pair<const char*, bool>, 4> kVariants{
    {{"en-US", true}, {"en-GB", true}, {"en-CA", true}, {"en-AU", true}}};
/// A validator that accepts exactly the table's words (case-sensitive); its error message
/// names the first `listed` of them. Its description is empty so that CLI11 adds nothing to
/// the value name in the help.
template <typename Table>
CLI::Validator one_of(const Table& table, std::size_t listed = std::tuple_size_v<Table>) {
  return CLI::Validator(
      [&table, listed](std::string& value) -> std::string {
        std::string list;
        for (std::size_t i = 0; i < table.size(); ++i) {
          const std::string_view word = table[i].first;
          if (value == word) return {};
          if (i >= listed) continue;
          list += list.empty() ? "" : ", ";
          list += word;
        }
        return "invalid value '" + value + "' [possible values: " + list + "]";
      },
      "");
}

template <typename Table>
auto lookup(const Table& table, const std::string& value) {
  for (const auto& [word, level] : table) {
    if (value == word) return level;
  }
  return table.front().second;  // Unreachable: the validator accepted the value.
}

const CLI::Validator kNotEmpty(
    [](std::string& value) -> std::string {
      return value.empty() ? "a value is required but none was supplied" : std::string();
    },
    "");

/// The help layout: description, usage, the positional argument, then the options in table
/// order, each option's names as "-o, --output <OUTPUT>".
class HelpFormatter : public CLI::Formatter {
 public:
  HelpFormatter() {
    label("Positionals", "Arguments");
    column_width(40);
  }

  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    return app->get_description() + "\n\n" + make_usage(app, std::move(name)) +
           make_positionals(app) + make_groups(app, mode);
  }

  std::string make_option(const CLI::Option* opt, bool is_positional) const override {
    if (is_positional) return "  [" + opt->get_name(true, false) + "]\n";
    // "--help" is listed together with "-h".
    if (!is_positional && opt->get_lnames() == std::vector<std::string>{"help"} &&
        opt->get_snames().empty()) {
      return {};
    }
    // Options without a description are not listed (the careful run's, see below).
    if (opt->get_description().empty()) return {};
    return CLI::Formatter::make_option(opt, is_positional);
  }

  std::string make_option_name(const CLI::Option* opt, bool is_positional) const override {
    if (is_positional) return opt->get_name(true, false);
    std::string names;
    for (const auto& s : opt->get_snames()) names += "-" + s + ", ";
    if (names.empty()) names = "    ";
    for (const auto& l : opt->get_lnames()) names += "--" + l + ", ";
    if (opt->get_lnames().empty()) names += "--help, ";  // The "-h" flag.
    names.resize(names.size() - 2);
    return names;
  }

  std::string make_option_opts(const CLI::Option* opt) const override {
    // Flags have no value name; every option with a value has one.
    if (opt->get_positional() || opt->get_type_name().empty()) return {};
    return " <" + opt->get_type_name() + ">";
  }

  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string desc = opt->get_description();
    if (!opt->get_default_str().empty()) desc += " [default: " + opt->get_default_str() + "]";
    return desc;
  }
};

/// CLI11 hands an option the next word as its value even when that word is an option
/// ("-o -i a.md" would write a file named "-i"). Such a value counts as missing instead.
void refuse_options_as_values(const CLI::App& app, const std::vector<std::string>& words) {
  auto takes_value = [](const CLI::Option* opt) {
    return opt != nullptr && !opt->get_positional() && !opt->get_type_name().empty();
  };
  auto check_next = [&](const CLI::Option* opt, std::size_t i) {
    if (i + 1 < words.size() && words[i + 1].size() > 1 && words[i + 1].front() == '-') {
      throw CLI::ArgumentMismatch::TypedAtLeast(opt->get_name(), 1, opt->get_type_name());
    }
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == "--") return;
    if (word.starts_with("--")) {
      const CLI::Option* opt = app.get_option_no_throw(word);
      if (takes_value(opt)) {
        check_next(opt, i);
        ++i;  // The value itself is not an option.
      }
    } else if (word.size() > 1 && word.front() == '-') {
      // A bundle of short options: flags, then perhaps one option that takes a value,
      // either the rest of the word or the next word.
      for (std::size_t k = 1; k < word.size(); ++k) {
        const CLI::Option* opt = app.get_option_no_throw(std::string("-") + word[k]);
        if (opt == nullptr) break;
        if (takes_value(opt)) {
          if (k + 1 == word.size()) {
            check_next(opt, i);
            ++i;
          }
          break;
        }
      }
    }
  }
}

/// The parse of one command line. With `many`, INPUT takes any number of words; without, a
/// second one is a usage error.
std::variant<Args, ParserExit> parse_in_mode(int argc, const char* const* argv, bool many) {
  Args args;
  std::vector<std::string> inputs;
  std::string input, output, config, original, batch, ignore_words, add_word, markup, variant;
  std::string format = "text", severity = "warning";

  CLI::App app(kAbout, "mendwise");
  app.formatter(std::make_shared<HelpFormatter>());
  // A flag takes no value: "--quiet=false" is an error rather than a way to switch it off.
  app.option_defaults()->disable_flag_override();

  auto path = [&](const char* names, std::string& value, const char* value_name, const char* help) {
    return app.add_option(names, value, help)->type_name(value_name)->check(kNotEmpty);
  };
  auto text = [&](const char* names, std::string& value, const char* value_name, const char* help) {
    return app.add_option(names, value, help)->type_name(value_name);
  };
  auto flag = [&](const char* names, bool& value, const char* help) {
    return app.add_flag(names, value, help);
  };

  CLI::Option* input_opt = many ? app.add_option("INPUT", inputs, "")
                                      ->type_name("INPUT")
                                      ->check(kNotEmpty)
                                      ->expected(0, -1)
                                : path("INPUT", input, "INPUT", "");
  CLI::Option* output_opt = path("-o,--output", output, "OUTPUT", "Write output to file");
  CLI::Option* config_opt =
      path("-c,--config", config, "CONFIG", "Custom rules directory (TOML files)");
  CLI::Option* original_opt =
      path("--original", original, "ORIGINAL", "Original text file for diff-based correction");
  text("--format", format, "FORMAT", "Output format [text, color, diff, json, html]")
      ->check(one_of(kFormats, kListedFormats))
      ->default_str("text");
  text("--severity", severity, "SEVERITY",
       "Minimum severity to report [error, warning, suggestion]")
      ->check(one_of(kSeverityNames))
      ->default_str("warning");
  flag("-q,--quiet", args.quiet, "Suppress all non-error output");
  flag("--ci", args.ci, "CI mode: exit 1 if errors found, exit 2 if warnings");
  flag("-i,--in-place", args.in_place, "Edit file in-place (creates .bak backup)");
  flag("--no-backup", args.no_backup, "Don't create .bak backup when using --in-place");
  flag("--no-color", args.no_color, "Don't use colors in output");
  CLI::Option* batch_opt =
      path("--batch", batch, "BATCH", "Batch process all .txt/.md files in a directory");
  flag("--list-rules", args.list_rules, "List all available rules and exit");
  CLI::Option* ignore_opt = text("--ignore-words", ignore_words, "IGNORE_WORDS",
                                 "Ignore specific words (comma-separated)");
  CLI::Option* add_word_opt =
      text("--add-word", add_word, "ADD_WORD", "Add a word to personal dictionary");
  flag("--interactive", args.interactive, "Review each change interactively before applying");
  flag("--check-updates", args.check_updates, "Check for updates");
  flag("-v,--verbose", args.verbose, "Verbose output");
  flag("--version", args.version, "Print version and exit");
  // The careful run's options stay out of the help, whose text callers rely on byte for byte;
  // the manual page and the README describe them.
  flag("--careful", args.careful, "");
  CLI::Option* markup_opt = text("--markup", markup, "MARKUP", "")->check(one_of(kMarkups));
  CLI::Option* variant_opt = text("--variant", variant, "VARIANT", "")->check(one_of(kVariants));
  CLI::Option* lsp_opt = flag("--lsp", args.lsp, "");
  // The language server's limit on one message, out of the help like the server's flag.
  std::size_t lsp_max_body = 0;
  CLI::Option* lsp_max_body_opt = app.add_option("--lsp-max-body", lsp_max_body, "")
                                      ->type_name("BYTES")
                                      ->check(CLI::Range(std::size_t{1}, SIZE_MAX))
                                      ->needs(lsp_opt);
  // The record mode's options stay out of the help as well. Its output replaces the report
  // and the file edits, and it reads no original text.
  CLI::Option* jsonl_opt = flag("--jsonl", args.jsonl, "");
  text("--jsonl-field", args.jsonl_field, "JSONL_FIELD", "")->needs(jsonl_opt);
  for (const char* other : {"--in-place", "--batch", "--original", "--interactive"}) {
    jsonl_opt->excludes(other);
  }
  // The number of threads of batch mode and of a run over several inputs, also out of the help.
  app.add_option("--jobs", args.jobs, "")->type_name("JOBS")->check(CLI::Range(1u, 1024u));
  // The help with the options above: out of the help itself, and, like it, it wins over the
  // rest of the command line.
  bool extended = false;
  app.add_flag_callback(
         "--help-all",
         [&extended] {
           extended = true;
           throw CLI::CallForAllHelp();
         },
         "")
      ->trigger_on_parse();
  // Declared last so that the help lists them after the table.
  app.set_help_flag("-h", "Print help (see more with '--help')");
  app.set_help_all_flag("--help", "Print help");

  // CLI11 reads "--add-word=" as an option without its value; here it means the empty value,
  // as "--add-word ''" does, which text options accept and path options refuse.
  std::vector<std::string> words;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    options_ended = options_ended || arg == "--";
    if (!options_ended && arg.size() > 3 && arg.starts_with("--") && arg.ends_with('=')) {
      const std::string name(arg.substr(0, arg.size() - 1));
      const CLI::Option* opt = app.get_option_no_throw(name);
      if (opt != nullptr && !opt->get_type_name().empty()) {
        words.push_back(name);
        words.emplace_back();
        continue;
      }
    }
    words.emplace_back(arg);
  }
  try {
    refuse_options_as_values(app, words);
    std::ranges::reverse(words);  // CLI11 takes the arguments from the back.
    app.parse(words);
  } catch (const CLI::CallForHelp&) {
    return ParserExit{0, app.help(), ""};
  } catch (const CLI::CallForAllHelp&) {
    app.description(kLongAbout);
    return ParserExit{0, extended ? app.help() + extended_help() : app.help(), ""};
  } catch (const CLI::ExtrasError& e) {
    // A second input where the command line opted in to several: parse again, taking them.
    if (!many && input_opt->count() > 0 && more_inputs_allowed({argv + 1, argv + argc})) {
      return parse_in_mode(argc, argv, true);
    }
    return ParserExit{2, "", std::string("error: ") + e.what() + "\n\n" + kUsageHint};
  } catch (const CLI::ParseError& e) {
    return ParserExit{2, "", std::string("error: ") + e.what() + "\n\n" + kUsageHint};
  }

  auto take = [](const CLI::Option* opt, std::string& value, std::optional<std::string>& field) {
    if (opt->count() > 0) field = std::move(value);
  };
  // CLI11 checks no empty word of a list; an empty path is refused as for one input.
  if (std::ranges::find(inputs, std::string()) != inputs.end()) {
    return ParserExit{
        2, "",
        "error: INPUT: a value is required but none was supplied\n\n" + std::string(kUsageHint)};
  }
  if (many && !inputs.empty()) {
    args.input = std::move(inputs.front());
    args.more_inputs.assign(std::make_move_iterator(inputs.begin() + 1),
                            std::make_move_iterator(inputs.end()));
  }
  if (!many) take(input_opt, input, args.input);
  take(output_opt, output, args.output);
  take(config_opt, config, args.config);
  take(original_opt, original, args.original);
  take(batch_opt, batch, args.batch);
  take(ignore_opt, ignore_words, args.ignore_words);
  take(add_word_opt, add_word, args.add_word);
  take(markup_opt, markup, args.markup);
  take(variant_opt, variant, args.variant);
  if (lsp_max_body_opt->count() > 0) args.lsp_max_body = lsp_max_body;
  args.format = lookup(kFormats, format);
  args.severity = lookup(kSeverityNames, severity);
  return args;
}

}  // namespace

std::variant<Args, ParserExit> parse_command_line(int argc, const char* const* argv) {
  return parse_in_mode(argc, argv, false);
}

bool more_inputs_allowed(const std::vector<std::string>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == "--") break;
    if (word == "--careful" || word == "--jobs" || word.starts_with("--jobs=")) return true;
    std::string_view format;
    if (word == "--format" && i + 1 < words.size()) format = words[i + 1];
    if (word.starts_with("--format=")) format = word.substr(9);
    if (format == "sarif" || format == "github") return true;
  }
  return false;
}

std::string extended_help() {
  struct Line {
    const char* names;
    const char* help;
  };
  // Laid out as the help lays out its options: names from the third column, help from the
  // fortieth.
  static constexpr Line kLines[] = {
      {"    --careful", "Only confident corrections; code, links, names and markup untouched"},
      {"    --markup <MARKUP>", "How --careful reads the input [text, markdown]"},
      {"    --variant <VARIANT>", "English spelling to expect [en-US, en-GB, en-CA, en-AU]"},
      {"    --format <FORMAT>",
       "Also sarif or github: reports for code scanning, one over all inputs"},
      {"    --jobs <JOBS>",
       "Files corrected at once by --batch and several inputs [default: cores]"},
      {"    --lsp", "Serve the Language Server Protocol on standard input and output"},
      {"    --lsp-max-body <BYTES>", "Largest message the language server reads"},
      {"    --jsonl", "Correct the records of JSON Lines input, one per line"},
      {"    --jsonl-field <JSONL_FIELD>", "Member that holds a record's text [default: text]"},
      {"    --help-all", "Print this help"},
  };
  std::string text =
      "\n"
      "Options beyond the original set:\n";
  for (const Line& line : kLines) {
    std::string names = std::string("  ") + line.names;
    names.resize(std::max<std::size_t>(names.size() + 1, 40), ' ');
    text += names + line.help + "\n";
  }
  text +=
      "\n"
      "Several inputs, with --careful, --jobs, or --format sarif or github:\n"
      "mendwise --careful -i docs/*.md          # fix every file in-place\n"
      "mendwise --format github --ci docs README.md # one CI report over a folder and a file\n"
      "Folders are searched for .md, .txt, .htm, .html, .json and .csv files (in a git work\n"
      "tree, as git lists them: .gitignore is honoured). Each file gets its own report, headed\n"
      "by its name; the exit status is the worst of all files.\n";
  return text;
}

SettingsLayer command_line_settings(const Args& args) {
  SettingsLayer layer;
  layer.rule_file = args.config;
  if (args.format != Format::Text) layer.format = args.format;
  layer.threshold = args.severity;
  auto flag = [](bool given) { return given ? std::optional<bool>(true) : std::nullopt; };
  layer.quiet = flag(args.quiet);
  layer.verbose = flag(args.verbose);
  layer.ci = flag(args.ci);
  layer.no_backup = flag(args.no_backup);
  layer.no_color = flag(args.no_color);
  layer.careful = flag(args.careful);
  // The option table checked the names of the variant and the markup.
  if (args.variant) layer.variant = parse_variant(*args.variant);
  if (args.markup) layer.markup = *args.markup == "markdown" ? Markup::Markdown : Markup::Text;
  if (args.ignore_words) layer.ignore_words = split_word_list(*args.ignore_words);
  return layer;
}

ParseOutcome parse_args(int argc, const char* const* argv) {
  auto parsed = parse_command_line(argc, argv);
  if (auto* args = std::get_if<Args>(&parsed)) return std::move(*args);
  const ParserExit& exit = std::get<ParserExit>(parsed);
  std::FILE* stream = exit.status == 0 ? stdout : stderr;
  const std::string& text = exit.status == 0 ? exit.out : exit.err;
  std::fwrite(text.data(), 1, text.size(), stream);
  if (std::fflush(stream) != 0 && exit.status == 0) {
    // A reader that went away ends the run quietly, as it does for every other output.
    if (errno == EPIPE) return kClosedOutputStatus;
    // The help could not be written (a full device): a failed run.
    const std::string message = std::string("Error: ") + std::strerror(errno) + "\n";
    std::fputs(message.c_str(), stderr);
    return 1;
  }
  return exit.status;
}

}  // namespace mendwise
