// Pieces of the run driver shared by its source files: the streams, reading the input,
// batch mode and the texts of the informational commands. Private to the app module.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "careful/careful.h"
#include "common/error.h"
#include "file_handler/file_handler.h"
#include "markup/markup.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"
#include "settings/settings.h"

namespace mendwise::driver {

/// Writes all of `text` to standard output. A failed write (a closed pipe, a full device)
/// is an error of the run, with the system's message; a reader that went away gives an error
/// of kind ClosedOutput.
std::expected<void, Error> write_out(std::string_view text);

/// Writes all of `text` to standard error; a failure there has nowhere to be reported.
void write_err(std::string_view text);

/// The input text: the whole file at `path`, or all of standard input without one. Errors:
/// the system's message; "File '<path>' is not valid UTF-8" for a file and "stream did not
/// contain valid UTF-8" for standard input, both of kind NotUtf8; "File '<path>' is not a
/// regular file" for a named
/// pipe, a socket or a device other than a terminal, which could block or never end. With
/// `stamp` and a path, it gets the file's stamp as it was when the read began.
std::expected<std::string, Error> read_input(const std::optional<std::string>& path,
                                             FileStamp* stamp = nullptr);

/// The in-place edit of the input file `input`: a backup copy
/// of `text` unless `no_backup`, then `corrected` into the input file, and the messages.
/// `read` is the input file's stamp when `text` was read from it: a file changed since is
/// left as it is, and the run fails with an error that names it.
struct InPlaceEdit {
  const std::string& input;
  std::string_view text;
  std::string_view corrected;
  const FileStamp& read;
  bool no_backup = false;
  bool quiet = false;
  bool verbose = false;
};
std::expected<void, Error> edit_in_place(const InPlaceEdit& edit);

/// How a run corrects: the default way (no policy) or carefully, with the markup named on the
/// command line or, without one, the markup of each input's file name.
struct Careful {
  const CarefulPolicy* policy = nullptr;
  std::optional<Markup> markup;
  /// The project's rules switched off or given another severity.
  const RuleLevels* levels = nullptr;
};

/// One text corrected as `mode` says; `path` names the input ("" for standard input).
CorrectionResult correct(const Pipeline& pipeline, std::string_view text, const Careful& mode,
                         std::string_view path);

/// Receives each corrected file of batch mode: its path, its text and the run's findings.
using BatchSink =
    std::function<void(const std::string& path, std::string_view text, std::vector<Finding>)>;

/// Corrects every supported file directly inside `folder` into "<name>.corrected" beside it,
/// `jobs` files at once; outputs, progress lines and failures come as with one.
/// A reader of the progress lines that goes away ends the lines, not the correction, and
/// `settings.quiet` leaves them out. With a sink, each file goes to the sink instead of a
/// progress line, one file at a time.
std::expected<void, Error> run_batch(const std::string& folder, std::vector<Rule> rules,
                                     const Settings& settings, const Careful& mode = {},
                                     unsigned jobs = 1, const BatchSink& sink = {});

/// The files of a run over several inputs, in the order the command line names them: a file
/// as named, a folder as its supported files at any depth (as git lists them in a git work
/// tree, so .gitignore is honoured), each path once. A folder without one gets the batch
/// mode's message on standard error unless `quiet`.
std::vector<std::string> list_inputs(const std::vector<std::string>& inputs, bool quiet);

/// One input of a run over several, read and corrected; or the error that reading it gave.
struct InputFile {
  std::string path;
  /// Held apart so that its characters stay in place while the findings borrow them.
  std::unique_ptr<const std::string> text;
  FileStamp stamp;
  std::optional<Error> error;
  /// Nothing for an empty text.
  CorrectionResult result;
};

/// What files of a run over several inputs are corrected with: the rules and ignored words a
/// pipeline is made of, and how it corrects. Each file's project configuration gives one.
struct Correction {
  const std::vector<Rule>* rules = nullptr;
  const std::vector<std::string>* ignore_words = nullptr;
  Careful mode;
};

/// Reads and corrects `files` on `jobs` threads and hands each to `take` on this thread, in
/// the order of `files`, until `take` answers false. File i is corrected as
/// `corrections[chosen[i]]` says; each thread makes a pipeline of each correction it uses.
void correct_in_order(const std::vector<std::string>& files,
                      const std::vector<Correction>& corrections,
                      const std::vector<std::size_t>& chosen, unsigned jobs,
                      const std::function<bool(InputFile&&)>& take);

/// The same, with one correction for every file.
void correct_in_order(const std::vector<std::string>& files, const std::vector<Rule>& rules,
                      const std::vector<std::string>& ignore_words, const Careful& mode,
                      unsigned jobs, const std::function<bool(InputFile&&)>& take);

/// The number of jobs to run: `jobs`, or the machine's number of cores for 0.
unsigned effective_jobs(unsigned jobs);

/// The record mode: JSON Lines from `input` (standard input without one) to `output`
/// (standard output without one). `correct` gives a text's corrected text and its reported
/// findings. With quiet and no output file the records are corrected but nothing is written.
struct JsonlRun {
  std::optional<std::string> input;
  std::optional<std::string> output;
  std::string field;
  bool quiet = false;
  std::function<CorrectionResult(std::string_view)> correct;
};

struct JsonlSummary {
  std::size_t records = 0;
  /// Lines that gave an "error" member instead of a correction.
  std::size_t failed = 0;
};

/// Streams every input line to one output line; fails only when reading or writing does.
std::expected<JsonlSummary, Error> run_jsonl(const JsonlRun& run);

/// The texts of the informational commands, each with its final line feed.
std::string version_banner();
std::string update_notice();
std::string rule_list(const std::vector<Rule>& rules);
std::string usage_banner();

}  // namespace mendwise::driver
