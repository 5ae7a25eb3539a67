// The command line: Args and the option table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "settings/settings.h"

namespace mendwise {

struct Args {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::optional<std::string> config;
  std::optional<std::string> original;
  Format format = Format::Text;
  RuleSeverity severity = RuleSeverity::Warning;
  bool quiet = false;
  bool ci = false;
  bool in_place = false;
  bool no_backup = false;
  bool no_color = false;
  std::optional<std::string> batch;
  bool list_rules = false;
  std::optional<std::string> ignore_words;
  std::optional<std::string> add_word;
  bool interactive = false;
  bool check_updates = false;
  bool verbose = false;
  bool version = false;
  /// Only confident corrections; protected text untouched.
  bool careful = false;
  /// "text" or "markdown": how a careful run finds protected text (default: by file name).
  std::optional<std::string> markup;
  /// "en-US", "en-GB", "en-CA" or "en-AU": the spelling a careful run expects (default: any).
  std::optional<std::string> variant;
  /// Serve the Language Server Protocol on standard input and output.
  bool lsp = false;
  /// The language server's largest message body in bytes (default: the server's own limit).
  std::optional<std::size_t> lsp_max_body;
  /// Record mode: JSON Lines in and out, the text in the member named `jsonl_field`.
  bool jsonl = false;
  std::string jsonl_field = "text";
  /// The inputs after the first, for a run that opted in to several (see `more_inputs_allowed`).
  std::vector<std::string> more_inputs;
  /// How many files batch mode and a run over several inputs correct at once (the order of
  /// the outputs and progress lines does not change); 0: as many as the machine has cores.
  unsigned jobs = 0;
  friend bool operator==(const Args&, const Args&) = default;
};

/// What parsing decided: the Args to run with, or an exit status after the parser itself
/// printed help (status 0, standard output) or a usage error (status 2, standard error).
using ParseOutcome = std::variant<Args, int>;

/// The run settings the command line gives. The default format and a flag left out give
/// nothing, so that the configuration file's setting stands.
SettingsLayer command_line_settings(const Args& args);

ParseOutcome parse_args(int argc, const char* const* argv);

/// Whether a command line may name several inputs: only with an option beyond the original
/// set (--careful, --jobs, or a report format for code-scanning tools), so that a plain run
/// with two words still gets the usage error it always got. `words` are the arguments
/// without the program name.
bool more_inputs_allowed(const std::vector<std::string>& words);

/// The section that --help-all adds after the help: the options beyond the original set,
/// in the help's layout.
std::string extended_help();

/// The end of a call that parsing alone decides: help (status 0, text for standard output)
/// or a command-line error with a usage hint (status 2, text for standard error).
struct ParserExit {
  int status = 0;
  std::string out;
  std::string err;
};

/// parse_args without printing; argv[0] is the program name.
std::variant<Args, ParserExit> parse_command_line(int argc, const char* const* argv);

}  // namespace mendwise
