/*
 * Tests the command-line parser by passing word lists to parse_command_line and checking the
 * result. The result is either a filled Args or a ParserExit that carries a status, standard
 * output and standard error. Three tables drive most of it: kCases holds accepted command lines,
 * each compared against the defaults with a few fields changed. kErrors holds refusals, which must
 * exit with status 2 and the usage hint appended. kHelp holds help requests, which must print to
 * standard output with status 0. Further tests check the layout of the --help-all section, that
 * every option it lists parses, and when more_inputs_allowed lets several positional inputs
 * through.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace mendwise {

// gtest finds this overload by argument-dependent lookup in namespace mendwise, so a failed
// EXPECT_EQ on Args prints the fields listed here instead of raw bytes.
void PrintTo(const Args& a, std::ostream* os) {
  // A present value is printed in quotes and an absent one as a dash, so an empty string shows as
  // '' and stays distinct from an absent option.
  auto opt = [](const std::optional<std::string>& s) { return s ? "'" + *s + "'" : "-"; };
  *os << "{input=" << opt(a.input) << " output=" << opt(a.output) << " config=" << opt(a.config)
      << " original=" << opt(a.original) << " format=" << static_cast<int>(a.format)
      << " severity=" << static_cast<int>(a.severity) << " quiet=" << a.quiet << " ci=" << a.ci
      << " in_place=" << a.in_place << " no_backup=" << a.no_backup << " no_color=" << a.no_color
      << " batch=" << opt(a.batch) << " list_rules=" << a.list_rules
      << " ignore_words=" << opt(a.ignore_words) << " add_word=" << opt(a.add_word)
      << " interactive=" << a.interactive << " check_updates=" << a.check_updates
      << " verbose=" << a.verbose << " version=" << a.version << "}";
}

namespace {

// Puts the program name in front as argv[0], as a real command line has it; the pointers point
// into the caller's strings, so words must stay alive for the whole call.
std::variant<Args, ParserExit> parse(const std::vector<std::string>& words) {
  std::vector<const char*> argv{"mendwise"};
  for (const auto& w : words) argv.push_back(w.c_str());
  return parse_command_line(static_cast<int>(argv.size()), argv.data());
}

// Brackets each word so that empty words and inner spaces show in the trace; for example {"-o",
// ""} becomes "[-o][]".
std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += "[" + w + "]";
  return s;
}

/// Args with one change from the defaults.
template <typename F>
Args with(F change) {
  // Starts from a default-constructed Args, so the expected value differs from the defaults only
  // in what the lambda sets.
  Args a;
  change(a);
  return a;
}

struct Case {
  // The words after the program name, passed to parse.
  std::vector<std::string> args;
  // The Args that parse must return for these words, compared field by field with operator==.
  Args expected;
};

// Entries whose expected value is plain Args{}, such as "--format text" and "--severity warning",
// show which values are the defaults. Entries with "--" show that every later word is an input,
// even one that starts with a dash.
const Case kCases[] = {
    // Defaults.
    {{}, Args{}},
    // The positional argument, stored as typed.
    {{"a.md"}, with([](Args& a) { a.input = "a.md"; })},
    {{"./dir/../x y.txt"}, with([](Args& a) { a.input = "./dir/../x y.txt"; })},
    {{"-"}, with([](Args& a) { a.input = "-"; })},
    {{"--", "-q"}, with([](Args& a) { a.input = "-q"; })},
    {{"--", "--output="}, with([](Args& a) { a.input = "--output="; })},
    // Path options, long and short, separate and attached values.
    {{"-o", "out.txt"}, with([](Args& a) { a.output = "out.txt"; })},
    // The careful run's spelling variant.
    {{"--variant", "en-GB"}, with([](Args& a) { a.variant = "en-GB"; })},
    {{"--output", "out.txt"}, with([](Args& a) { a.output = "out.txt"; })},
    {{"--output=out.txt"}, with([](Args& a) { a.output = "out.txt"; })},
    {{"-oout.txt"}, with([](Args& a) { a.output = "out.txt"; })},
    {{"-c", "r.toml"}, with([](Args& a) { a.config = "r.toml"; })},
    {{"--config", "r.toml"}, with([](Args& a) { a.config = "r.toml"; })},
    {{"--original", "o.md"}, with([](Args& a) { a.original = "o.md"; })},
    {{"--batch", "./docs"}, with([](Args& a) { a.batch = "./docs"; })},
    {{"--batch", "docs/"}, with([](Args& a) { a.batch = "docs/"; })},
    {{"--lsp"}, with([](Args& a) { a.lsp = true; })},
    {{"--lsp", "--careful"}, with([](Args& a) { a.lsp = a.careful = true; })},
    {{"--lsp", "--lsp-max-body", "1048576"}, with([](Args& a) {
       // The body limit is accepted only together with --lsp; the refusal table shows that it is
       // refused without --lsp, and refused when it is 0.
       a.lsp = true;
       a.lsp_max_body = 1048576;
     })},
    // Every format and severity word.
    {{"--format", "text"}, Args{}},
    {{"--format", "color"}, with([](Args& a) { a.format = Format::Color; })},
    {{"--format", "diff"}, with([](Args& a) { a.format = Format::Diff; })},
    {{"--format", "json"}, with([](Args& a) { a.format = Format::Json; })},
    {{"--format=html"}, with([](Args& a) { a.format = Format::Html; })},
    // Accepted, though neither the help nor the usage error lists them.
    {{"--format", "sarif"}, with([](Args& a) { a.format = Format::Sarif; })},
    {{"--format=github"}, with([](Args& a) { a.format = Format::Github; })},
    {{"--severity", "error"}, with([](Args& a) { a.severity = RuleSeverity::Error; })},
    {{"--severity", "warning"}, Args{}},
    {{"--severity", "suggestion"}, with([](Args& a) { a.severity = RuleSeverity::Suggestion; })},
    // Flags, long and short, and short flags bundled.
    {{"-q"}, with([](Args& a) { a.quiet = true; })},
    {{"--quiet"}, with([](Args& a) { a.quiet = true; })},
    {{"--ci"}, with([](Args& a) { a.ci = true; })},
    {{"-i"}, with([](Args& a) { a.in_place = true; })},
    {{"--in-place"}, with([](Args& a) { a.in_place = true; })},
    {{"--no-backup"}, with([](Args& a) { a.no_backup = true; })},
    {{"--no-color"}, with([](Args& a) { a.no_color = true; })},
    {{"--list-rules"}, with([](Args& a) { a.list_rules = true; })},
    {{"--interactive"}, with([](Args& a) { a.interactive = true; })},
    {{"--check-updates"}, with([](Args& a) { a.check_updates = true; })},
    {{"-v"}, with([](Args& a) { a.verbose = true; })},
    {{"--verbose"}, with([](Args& a) { a.verbose = true; })},
    {{"--version"}, with([](Args& a) { a.version = true; })},
    {{"-qvi"}, with([](Args& a) { a.quiet = a.verbose = a.in_place = true; })},
    {{"-qo-x"}, with([](Args& a) {
       // In a bundle, -q is a flag and -o takes the rest of the word as its value, so "-qo-x" sets
       // the output to "-x".
       a.quiet = true;
       a.output = "-x";
     })},
    {{"-qo", "-"}, with([](Args& a) {
       // When -o ends the bundle, it takes the next word, and a lone "-" counts as a value. In
       // contrast, "-qo --ci" is refused because "--ci" looks like an option.
       a.quiet = true;
       a.output = "-";
     })},
    {{"--add-word=-x"}, with([](Args& a) { a.add_word = "-x"; })},
    {{"-q", "-q"}, with([](Args& a) { a.quiet = true; })},
    // Text options keep their value as typed, an empty one included.
    {{"--ignore-words", "Foo, bar"}, with([](Args& a) { a.ignore_words = "Foo, bar"; })},
    {{"--ignore-words", ""}, with([](Args& a) { a.ignore_words = ""; })},
    {{"--ignore-words="}, with([](Args& a) { a.ignore_words = ""; })},
    {{"--add-word", "Kubernetes"}, with([](Args& a) { a.add_word = "Kubernetes"; })},
    {{"--add-word", ""}, with([](Args& a) { a.add_word = ""; })},
    {{"--add-word="}, with([](Args& a) { a.add_word = ""; })},
    {{"--add-word", "[a,b]"}, with([](Args& a) { a.add_word = "[a,b]"; })},
    {{"--add-word", "{}"}, with([](Args& a) { a.add_word = "{}"; })},
    // Several inputs, where an option beyond the original set opted in to them; in order.
    {{"--careful", "a.md", "docs", "b.txt"}, with([](Args& a) {
       // --careful lets several inputs through: the first positional word becomes input and the
       // rest fill more_inputs in command-line order.
       a.careful = true;
       a.input = "a.md";
       a.more_inputs = {"docs", "b.txt"};
     })},
    {{"a.md", "--jobs", "2", "b.md"}, with([](Args& a) {
       // The opting option may come between the positional words; "b.md" still lands in
       // more_inputs.
       a.jobs = 2;
       a.input = "a.md";
       a.more_inputs = {"b.md"};
     })},
    {{"--format=github", "--", "-a.md", "-b.md"}, with([](Args& a) {
       // The github format also opts in, and after "--" the dashed words are inputs rather than
       // options.
       a.format = Format::Github;
       a.input = "-a.md";
       a.more_inputs = {"-b.md"};
     })},
    // One input with the same options is the run over one input.
    {{"--careful", "a.md"}, with([](Args& a) {
       // With only one positional word, more_inputs stays empty even though several inputs are
       // allowed.
       a.careful = true;
       a.input = "a.md";
     })},
    // Options and the positional argument in any order.
    {{"--ci", "a.md", "-o", "b.md", "--format", "json"}, with([](Args& a) {
       a.ci = true;
       a.input = "a.md";
       a.output = "b.md";
       a.format = Format::Json;
     })},
};

// Every case in kCases must give Args equal to its expected value.
TEST(ParseArgs, FillsArgs) {
  for (const Case& c : kCases) {
    // Labels any failure with the bracketed words of the case.
    SCOPED_TRACE(joined(c.args));
    auto parsed = parse(c.args);
    // gtest evaluates the streamed message only when the assertion fails, so std::get<ParserExit>
    // runs only when the variant really holds a ParserExit; the message shows the parser's error.
    ASSERT_TRUE(std::holds_alternative<Args>(parsed)) << std::get<ParserExit>(parsed).err;
    EXPECT_EQ(std::get<Args>(parsed), c.expected);
  }
}

// Appended after every refusal message on standard error; it follows a blank line.
constexpr const char* kHint =
    "\n\nUsage: mendwise [OPTIONS] [INPUT]\nTry 'mendwise --help' for more information.\n";

struct ErrorCase {
  // The words after the program name that the parser must refuse.
  std::vector<std::string> args;
  // The exact text of the refusal; the test appends kHint itself.
  std::string message;  // Standard error without the usage hint.
};

// Each entry pairs a command line with the message the parser must print. The entries show three
// things: a word starting with a dash is not taken as an option's value, a lone "-" is the
// exception, and an empty path value is refused while an empty text value is kept.
const ErrorCase kErrors[] = {
    {{"--variant", "en-NZ"},
     "error: --variant: invalid value 'en-NZ' [possible values: en-US, en-GB, en-CA, en-AU]"},
    // Unknown options, including abbreviations, other spellings and a short --version.
    {{"--bogus"}, "error: The following argument was not expected: --bogus"},
    {{"--out", "x"}, "error: The following argument was not expected: --out"},
    {{"--outp=x"}, "error: The following argument was not expected: --outp=x"},
    {{"--VERSION"}, "error: The following argument was not expected: --VERSION"},
    {{"--in_place"}, "error: The following argument was not expected: --in_place"},
    {{"-V"}, "error: The following argument was not expected: -V"},
    {{"-x"}, "error: The following argument was not expected: -x"},
    // A second positional argument, without an option that opts in to several.
    {{"a.md", "b.md"}, "error: The following argument was not expected: b.md"},
    {{"--ci", "-i", "--format", "json", "a.md", "b.md"},
     "error: The following argument was not expected: b.md"},
    {{"--", "--careful", "b.md"}, "error: The following arguments were not expected: b.md --"},
    {{"--ignore-words=--careful", "a.md", "b.md"},
     "error: The following argument was not expected: b.md"},
    // With several inputs allowed, an unknown option or an empty input is still an error.
    {{"--careful", "a.md", "--bogus", "b.md"},
     "error: The following argument was not expected: --bogus"},
    {{"--careful", "a.md", ""}, "error: INPUT: a value is required but none was supplied"},
    // Missing values.
    {{"-o"}, "error: --output: 1 required OUTPUT missing"},
    {{"--format"}, "error: --format: 1 required FORMAT missing"},
    {{"--add-word"}, "error: --add-word: 1 required ADD_WORD missing"},
    // The language server's limit on a message.
    {{"--lsp-max-body", "5"}, "error: --lsp-max-body requires --lsp"},
    {{"--lsp", "--lsp-max-body", "0"},
     "error: --lsp-max-body: Value 0 not in range 1 to 18446744073709551615"},
    // A word that looks like an option is not taken as a value.
    {{"--ignore-words", "-q"}, "error: --ignore-words: 1 required IGNORE_WORDS missing"},
    {{"-o", "-i", "a.md"}, "error: --output: 1 required OUTPUT missing"},
    {{"-qo", "--ci"}, "error: --output: 1 required OUTPUT missing"},
    {{"--add-word", "--"}, "error: --add-word: 1 required ADD_WORD missing"},
    {{"--format", "-h"}, "error: --format: 1 required FORMAT missing"},
    // Empty path values.
    {{""}, "error: INPUT: a value is required but none was supplied"},
    {{"-o", ""}, "error: --output: a value is required but none was supplied"},
    {{"--output="}, "error: --output: a value is required but none was supplied"},
    {{"-c", ""}, "error: --config: a value is required but none was supplied"},
    {{"--original", ""}, "error: --original: a value is required but none was supplied"},
    {{"--batch", ""}, "error: --batch: a value is required but none was supplied"},
    // Values outside the lists, which are lower case only.
    {{"--format", "JSON"},
     "error: --format: invalid value 'JSON' [possible values: text, color, diff, json, html]"},
    {{"--format", ""},
     "error: --format: invalid value '' [possible values: text, color, diff, json, html]"},
    {{"--format", "markdown"},
     "error: --format: invalid value 'markdown' [possible values: text, color, diff, json, "
     "html]"},
    {{"--format", "SARIF"},
     "error: --format: invalid value 'SARIF' [possible values: text, color, diff, json, html]"},
    {{"--format", "gitHub"},
     "error: --format: invalid value 'gitHub' [possible values: text, color, diff, json, html]"},
    {{"--severity", "Error"},
     "error: --severity: invalid value 'Error' [possible values: error, warning, suggestion]"},
    {{"--severity", "info"},
     "error: --severity: invalid value 'info' [possible values: error, warning, suggestion]"},
    // A value is checked even when help is asked for too.
    {{"-h", "--format", "JSON"},
     "error: --format: invalid value 'JSON' [possible values: text, color, diff, json, html]"},
    // Flags take no value.
    {{"--quiet=false"}, "error: quiet was given a disallowed flag override"},
    {{"--version=1"}, "error: version was given a disallowed flag override"},
    // An option given twice.
    {{"-o", "a", "-o", "b"}, "error: --output: At Most 1 required but received 2"},
};

// Every refusal must give status 2, nothing on standard output, and the message plus kHint on
// standard error.
TEST(ParseArgs, RefusesBadCommandLinesWithStatus2) {
  for (const ErrorCase& c : kErrors) {
    SCOPED_TRACE(joined(c.args));
    auto parsed = parse(c.args);
    // This assertion stops the case before std::get could throw when the parser accepted the
    // words.
    ASSERT_TRUE(std::holds_alternative<ParserExit>(parsed));
    const auto& exit = std::get<ParserExit>(parsed);
    EXPECT_EQ(exit.status, 2);
    EXPECT_EQ(exit.out, "");
    EXPECT_EQ(exit.err, c.message + kHint);
  }
}

// The short description; -h prints it, followed by kHelpBody.
constexpr const char* kAbout =
    "Fix grammar and wording ruined by AI humanizers — CLI tool for the AI content pipeline";

// The long description; --help and --help-all print it, followed by kHelpBody.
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

/// Everything after the description: the same for -h and --help.
constexpr const char* kHelpBody =
    "\n\n"
    "Usage: mendwise [OPTIONS] [INPUT]\n"
    "\n"
    "Arguments:\n"
    "  [INPUT]\n"
    "\n"
    "Options:\n"
    "  -o, --output <OUTPUT>                 Write output to file\n"
    "  -c, --config <CONFIG>                 Custom rules directory (TOML files)\n"
    "      --original <ORIGINAL>             Original text file for diff-based correction\n"
    "      --format <FORMAT>                 Output format [text, color, diff, json, html] "
    "[default: text]\n"
    "      --severity <SEVERITY>             Minimum severity to report [error, warning, "
    "suggestion] [default: warning]\n"
    "  -q, --quiet                           Suppress all non-error output\n"
    "      --ci                              CI mode: exit 1 if errors found, exit 2 if "
    "warnings\n"
    "  -i, --in-place                        Edit file in-place (creates .bak backup)\n"
    "      --no-backup                       Don't create .bak backup when using --in-place\n"
    "      --no-color                        Don't use colors in output\n"
    "      --batch <BATCH>                   Batch process all .txt/.md files in a directory\n"
    "      --list-rules                      List all available rules and exit\n"
    "      --ignore-words <IGNORE_WORDS>     Ignore specific words (comma-separated)\n"
    "      --add-word <ADD_WORD>             Add a word to personal dictionary\n"
    "      --interactive                     Review each change interactively before "
    "applying\n"
    "      --check-updates                   Check for updates\n"
    "  -v, --verbose                         Verbose output\n"
    "      --version                         Print version and exit\n"
    "  -h, --help                            Print help (see more with '--help')\n";

struct HelpCase {
  // The words after the program name that ask for help.
  std::vector<std::string> args;
  // The description expected before kHelpBody: kAbout for a short help request, kLongAbout for
  // --help.
  std::string description;
};

// These cases show that "h" inside a bundle such as "-qh" counts as -h, and that a help request
// wins over unknown options and over --version. In contrast, a bad value for a known option still
// gives an error, as kErrors shows.
const HelpCase kHelp[] = {
    {{"-h"}, kAbout},
    {{"--help"}, kLongAbout},
    // Help wins over the rest of the command line, unknown options included.
    {{"a.md", "--version", "-h"}, kAbout},
    {{"--bogus", "--help"}, kLongAbout},
    {{"-qh"}, kAbout},
};

// --help-all: the help of --help, then one more section in the same layout, listing options
// the parser takes.
TEST(ParseArgs, HelpAllAddsTheOtherOptionsInTheSameLayout) {
  // The second command line mixes unknown options and extra inputs with --help-all, to show that
  // --help-all wins over them as help does.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help-all"}, {"--bogus", "a", "b", "--help-all"}}) {
    SCOPED_TRACE(joined(args));
    auto parsed = parse(args);
    ASSERT_TRUE(std::holds_alternative<ParserExit>(parsed));
    const auto& exit = std::get<ParserExit>(parsed);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.err, "");
    // The output is the --help text followed by the section from extended_help.
    EXPECT_EQ(exit.out, std::string(kLongAbout) + kHelpBody + extended_help());
  }
  // The rest of the test checks the layout of the extra section line by line.
  const std::string section = extended_help();
  ASSERT_TRUE(section.starts_with("\nOptions beyond the original set:\n")) << section;
  int options = 0;
  // Moves past the header line, so start points at the first option line.
  std::size_t start = section.find(":\n") + 2;
  // Each pass reads one line between start and the next newline; the loop ends at the last newline
  // or at the blank line after the options.
  for (std::size_t end; (end = section.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = section.substr(start, end - start);
    if (line.empty()) break;  // the end of the option lines
    SCOPED_TRACE(line);
    ++options;
    // The option's names from the third column, its help from the fortieth, as in the help.
    ASSERT_TRUE(line.starts_with("      --"));
    // These checks match kHelpBody, where names are padded so that the help text starts at index
    // 40. For example, "  -o, --output <OUTPUT>" is 23 characters long, followed by 17 spaces.
    ASSERT_GT(line.size(), 40u);
    EXPECT_EQ(line[38], ' ');
    EXPECT_NE(line[40], ' ');
    // Takes the option name from index 6 up to the first space; for example, "--lsp-max-body".
    const std::string name = line.substr(6, line.find(' ', 6) - 6);
    // Every option listed is one the parser knows.
    if (name == "--help-all") continue;
    // The option takes a value if a placeholder such as " <N>" appears in the names column, before
    // index 38.
    const bool takes_value = line.find(" <", 6) < 38;
    std::vector<std::string> words{name};
    // "1" serves as a generic value; --format gets "sarif", which the parser accepts even though
    // the help list leaves it out.
    if (takes_value) words.push_back(name == "--format" ? "sarif" : "1");
    if (name == "--markup") words.back() = "text";
    if (name == "--variant") words.back() = "en-GB";
    // --lsp-max-body is refused without --lsp (see kErrors), so --lsp is put in front of it;
    // --jsonl-field gets --jsonl in front of it in the same way.
    if (name == "--lsp-max-body") words.insert(words.begin(), "--lsp");
    if (name == "--jsonl-field") words.insert(words.begin(), "--jsonl");
    auto option = parse(words);
    // Checks that the words parse to Args; on failure, the message shows the parser's error.
    EXPECT_TRUE(std::holds_alternative<Args>(option)) << std::get<ParserExit>(option).err;
  }
  // The section must list at least nine options.
  EXPECT_GE(options, 9);
}

// more_inputs_allowed looks only at the words: --careful, --jobs in either spelling, and --format
// with sarif or github allow several inputs. --format json, the original flags, words after "--"
// and an empty command line do not.
TEST(ParseArgs, SeveralInputsNeedAnOptionBeyondTheOriginalSet) {
  struct Case {
    std::vector<std::string> words;
    bool allowed;
  };
  const Case kAllowed[] = {
      {{"--careful"}, true},         {{"--jobs", "1"}, true},      {{"--jobs=4"}, true},
      {{"--format", "sarif"}, true}, {{"--format=github"}, true},  {{"--format", "json"}, false},
      {{"--ci", "-i", "-q"}, false}, {{"--", "--careful"}, false}, {{}, false},
  };
  for (const Case& c : kAllowed) {
    SCOPED_TRACE(joined(c.words));
    EXPECT_EQ(more_inputs_allowed(c.words), c.allowed);
  }
}

// Help must print the expected description followed by the shared body, on standard output only,
// with status 0.
TEST(ParseArgs, PrintsHelpOnStandardOutputWithStatus0) {
  for (const HelpCase& c : kHelp) {
    SCOPED_TRACE(joined(c.args));
    auto parsed = parse(c.args);
    ASSERT_TRUE(std::holds_alternative<ParserExit>(parsed));
    const auto& exit = std::get<ParserExit>(parsed);
    EXPECT_EQ(exit.status, 0);
    EXPECT_EQ(exit.err, "");
    EXPECT_EQ(exit.out, c.description + kHelpBody);
  }
}

}  // namespace
}  // namespace mendwise
