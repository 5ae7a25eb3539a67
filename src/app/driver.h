// Pieces of the run driver shared by its source files: the streams, reading the input,
// batch mode and the texts of the informational commands. Private to the app module.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "careful/careful.h"
#include "markup/markup.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"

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
/// pipe, a socket or a device other than a terminal, which could block or never end.
std::expected<std::string, Error> read_input(const std::optional<std::string>& path);

/// How a run corrects: the default way (no policy) or carefully, with the markup named on the
/// command line or, without one, the markup of each input's file name.
struct Careful {
  const CarefulPolicy* policy = nullptr;
  std::optional<Markup> markup;
};

/// One text corrected as `mode` says; `path` names the input ("" for standard input).
CorrectionResult correct(const Pipeline& pipeline, std::string_view text, const Careful& mode,
                         std::string_view path);

/// Corrects every supported file directly inside `folder` into "<name>.corrected" beside it,
/// `jobs` files at once; outputs, progress lines and failures come as with one.
/// A reader of the progress lines that goes away ends the lines, not the correction.
std::expected<void, Error> run_batch(const std::string& folder, std::vector<Rule> rules,
                                     bool quiet, const Careful& mode = {}, unsigned jobs = 1);

/// The texts of the informational commands, each with its final line feed.
std::string version_banner();
std::string update_notice();
std::string rule_list(const std::vector<Rule>& rules);
std::string usage_banner();

}  // namespace mendwise::driver
