// The run driver: parse the command line, load the configuration, settle the run settings,
// load the rules, take the informational and batch branches, read and correct the input,
// filter the findings, and deliver the result to a file or to standard output.
//
// The report of an input is written while it is made (see ReportStream), so that a large
// input's report is never held whole; the other outputs are built whole before they are
// written. Errors travel up as values to run_main,
// the one place that writes "Error: " lines. Files are written through replace_file (a new
// file renamed over the old one), so a failed write never leaves the user's text truncated.
#include "app/app.h"

#include <unistd.h>

#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "app/driver.h"
#include "app/review.h"
#include "cli/cli.h"
#include "config/config.h"
#include "diff_correct/diff_correct.h"
#include "file_handler/file_handler.h"
#include "lsp/lsp.h"
#include "output/output.h"
#include "personal_dictionary/personal_dictionary.h"
#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise {
using driver::write_err;
using driver::write_out;

namespace {

/// The command line merged with the configuration file.
struct Settings {
  bool quiet = false;
  bool ci = false;
  bool no_backup = false;
  bool no_color = false;
  bool careful = false;
  Variant variant = Variant::Any;
  std::vector<std::string> ignore_words;
  Format format = Format::Text;
  SeverityLevel min_severity = SeverityLevel::Warning;
};

Settings settle(const Args& args, const Config& config) {
  Settings s;
  s.quiet = args.quiet || config.quiet.value_or(false);
  s.ci = args.ci || config.ci.value_or(false);
  s.no_backup = args.no_backup || config.no_backup.value_or(false);
  s.no_color = args.no_color || config.no_color.value_or(false);
  s.careful = args.careful || config.careful.value_or(false);
  // The command line's variant is checked by the option table; one the configuration file
  // names wrongly is passed over like its other unreadable settings.
  if (const auto& named = args.variant ? args.variant : config.variant) {
    s.variant = parse_variant(*named).value_or(Variant::Any);
  }
  if (args.ignore_words) {
    s.ignore_words = split_word_list(*args.ignore_words);
  } else if (config.ignore_words) {
    s.ignore_words = *config.ignore_words;
  }
  s.format = resolve_format(args.format, config);
  s.min_severity = resolve_severity(args.severity, config);
  return s;
}

/// Severity levels and rule severities share one order, from the most severe down.
bool passes(RuleSeverity severity, SeverityLevel minimum) {
  return static_cast<int>(severity) <= static_cast<int>(minimum);
}

std::vector<Finding> filter(std::vector<Finding> matches, SeverityLevel minimum) {
  std::erase_if(matches, [&](const Finding& m) { return !passes(m.severity, minimum); });
  return matches;
}

std::optional<CarefulPolicy> careful_policy(const Settings& settings,
                                           const PersonalDictionary& dictionary) {
  if (!settings.careful) return std::nullopt;
  const std::vector<std::string> words = dictionary.words();
  return std::optional<CarefulPolicy>(std::in_place, words, settings.variant);
}

/// The markup named on the command line; none lets each input's file name decide.
std::optional<Markup> markup_choice(const Args& args) {
  if (!args.markup) return std::nullopt;
  return *args.markup == "markdown" ? Markup::Markdown : Markup::Text;
}

int ci_status(const std::vector<Finding>& findings) {
  int status = 0;
  for (const Finding& m : findings) {
    if (m.severity == RuleSeverity::Error) return 1;
    if (m.severity == RuleSeverity::Warning) status = 2;
  }
  return status;
}

/// The reports for code-scanning tools place findings by line and column of their input.
bool annotation_format(Format format) { return format == Format::Sarif || format == Format::Github; }

/// In a careful run a fix that was held back is no change: the reports that list changes (and
/// the review, which offers them) show the finding without it. Only the JSON report keeps it,
/// beside "applied": false.
void hide_held_fixes(std::vector<Finding>& findings) {
  for (Finding& m : findings) {
    if (m.applied == Applied::Held) m.suggestion.reset();
  }
}

/// The report of one input, written to `out` while it is made.
void report(ReportStream& out, Format format, bool no_color, std::string_view input,
            std::string_view corrected, const std::vector<Finding>& findings) {
  if (format == Format::Color && no_color) format = Format::Text;
  switch (format) {
    case Format::Color:
      return OutputFormatter::format_color(out, input, corrected, findings);
    case Format::Diff:
      return OutputFormatter::format_diff(out, input, corrected, findings);
    case Format::Json:
      return OutputFormatter::format_json(out, input, corrected, findings);
    case Format::Html:
      return OutputFormatter::format_html(out, input, corrected, findings);
    case Format::Text:
    case Format::Sarif:  // Built from the input's path and the rules: see annotation_report.
    case Format::Github:
      break;
  }
  OutputFormatter::format_text(out, input, corrected, findings);
}

/// A SARIF log or the GitHub workflow commands of one input, with its final line feed (the
/// commands end in their own; no finding gives no line).
void annotation_report(ReportStream& out, Format format, std::span<const Rule> rules,
                       const AnnotatedInput& input) {
  if (format == Format::Github) return format_github(out, input);
  SarifReport sarif(rules);
  sarif.write_one(out, input);
  out += '\n';
}

/// The diff corrector numbers the rewritten text's sentences; a report by line and column
/// needs the sentence's place in that text.
void place_sentences(std::vector<Finding>& findings, std::string_view input) {
  const std::vector<SentenceSpan> spans = DiffCorrector::sentence_spans(input);
  for (Finding& m : findings) {
    if (m.offset >= spans.size()) continue;
    m.length = spans[m.offset].length;
    m.offset = spans[m.offset].offset;
  }
}

/// Batch mode with a code-scanning report: every file is corrected as usual, and standard
/// output carries one report over all of them instead of the progress lines. The findings
/// pass the minimum severity, and --ci takes its status from all the files' findings.
std::expected<int, Error> annotated_batch(const std::string& folder, std::vector<Rule> rules,
                                          const Settings& settings, const driver::Careful& mode) {
  SarifReport sarif(rules);
  std::string github;
  int status = 0;
  auto sink = [&](const std::string& path, std::string_view text, std::vector<Finding> all) {
    std::vector<Finding> findings = filter(std::move(all), settings.min_severity);
    if (mode.policy) hide_held_fixes(findings);
    const int file_status = ci_status(findings);
    if (status != 1 && file_status != 0) status = file_status;
    const AnnotatedInput input{path, text, findings};
    if (settings.format == Format::Github) {
      github += format_github(input);
    } else {
      sarif.add(input);
    }
  };
  auto done = driver::run_batch(folder, std::move(rules), settings.quiet, mode, 1, sink);
  if (!done) return std::unexpected(done.error());
  if (!settings.quiet) {
    ReportStream out(write_out);
    if (settings.format == Format::Github) {
      out += github;
    } else {
      sarif.finish(out);
      out += '\n';
    }
    if (auto w = out.finish(); !w) return std::unexpected(w.error());
  }
  return settings.ci ? status : 0;
}

/// The record mode: every line of JSON Lines input corrected as a text of its own, with the
/// run's rules, words to ignore, careful policy and severity filter. The status is 1 when any
/// line failed; otherwise, with ci, the CI status over the findings of every record.
std::expected<int, Error> run_records(const Args& args, const Settings& settings,
                                      std::vector<Rule> rules,
                                      const PersonalDictionary& dictionary) {
  const Pipeline pipeline(std::move(rules), settings.ignore_words);
  const std::optional<CarefulPolicy> careful = careful_policy(settings, dictionary);
  const driver::Careful mode{careful ? &*careful : nullptr, markup_choice(args)};
  int ci = 0;
  driver::JsonlRun run{args.input, args.output, args.jsonl_field, settings.quiet, {}};
  run.correct = [&](std::string_view text) {
    CorrectionResult result = driver::correct(pipeline, text, mode, "");
    result.matches = filter(std::move(result.matches), settings.min_severity);
    const int status = ci_status(result.matches);
    if (status == 1 || ci == 0) ci = status;  // An error outranks a warning.
    return result;
  };
  auto summary = driver::run_jsonl(run);
  if (!summary) return std::unexpected(summary.error());
  if (args.verbose && !settings.quiet) {
    write_err("[mendwise] " + std::to_string(summary->records) + " records, " +
              std::to_string(summary->failed) + " failed\n");
  }
  if (summary->failed > 0) return 1;
  return settings.ci ? ci : 0;
}

/// One run after the command line was parsed; returns the exit status or the run's error.
std::expected<int, Error> run(const Args& args) {
  const Config config = Config::load();

  if (args.version) {
    if (auto w = write_out(driver::version_banner()); !w) return std::unexpected(w.error());
    return 0;
  }
  if (args.check_updates) {
    if (auto w = write_out(driver::update_notice()); !w) return std::unexpected(w.error());
    return 0;
  }

  const Settings settings = settle(args, config);
  PersonalDictionary dictionary;

  std::vector<Rule> rules;
  // A careful run adds its own rules after the built-in ones; a rule file replaces both.
  std::vector<Rule> careful_rules;
  if (args.config) {
    auto loaded = load_rules(*args.config);
    if (!loaded) return std::unexpected(loaded.error());
    rules = std::move(*loaded);
  } else {
    rules = load_embedded_rules();
    // The server decides at `initialize` whether it runs carefully (it does unless told
    // otherwise), so it gets the careful rules apart.
    if (settings.careful || args.lsp) careful_rules = load_careful_rules();
  }

  if (args.lsp) {
    // The server reads the workspace's configuration itself, at `initialize`, and leaves out
    // the rule file's rules that it cannot trust then.
    std::optional<Variant> variant;
    if (args.variant) variant = parse_variant(*args.variant);
    lsp::ServerOptions options;
    options.rules = std::move(rules);
    options.careful_rules = std::move(careful_rules);
    options.ignore_words = args.ignore_words;
    options.careful = args.careful;
    options.severity = args.severity;
    options.version = "0.1.0";
    if (args.lsp_max_body) options.max_body = *args.lsp_max_body;
    options.variant = variant;
    options.rule_file = args.config;
    return lsp::serve(std::move(options), 0, 1);
  }
  rules.insert(rules.end(), std::make_move_iterator(careful_rules.begin()),
               std::make_move_iterator(careful_rules.end()));
  if (args.list_rules) {
    if (auto w = write_out(driver::rule_list(rules)); !w) return std::unexpected(w.error());
    // The list stays as it always was; the rules of a rule file that a careful run would leave
    // out are named on standard error (the built-in rules have none: a test sees to it).
    if (args.config) {
      const std::vector<RuleProblem> problems = find_rule_problems(rules);
      for (const RuleProblem& p : problems) {
        write_err("[mendwise] " + describe_rule_problem(*args.config, rules[p.index], p) + "\n");
      }
    }
    return 0;
  }
  // A careful run leaves out the rules of a rule file that it cannot trust, and says which;
  // the default run keeps them, silently, as it always has. Done where a run corrects text.
  const auto leave_out_untrusted = [&] {
    if (!settings.careful || !args.config) return;
    for (const std::string& report : leave_out_problem_rules(rules, *args.config)) {
      if (!settings.quiet) write_err("[mendwise] " + report + "\n");
    }
  };
  if (args.batch) {
    leave_out_untrusted();
    const std::optional<CarefulPolicy> careful = careful_policy(settings, dictionary);
    const driver::Careful mode{careful ? &*careful : nullptr, markup_choice(args)};
    if (annotation_format(settings.format)) {
      return annotated_batch(*args.batch, std::move(rules), settings, mode);
    }
    auto done = driver::run_batch(*args.batch, std::move(rules), settings.quiet, mode, args.jobs);
    if (!done) return std::unexpected(done.error());
    return 0;
  }
  if (args.add_word) {
    dictionary.add_word(*args.add_word);
    if (!settings.quiet) {
      write_err("Added '" + *args.add_word + "' to personal dictionary\n");
    }
    return 0;
  }
  if (args.jsonl) {
    leave_out_untrusted();
    return run_records(args, settings, std::move(rules), dictionary);
  }
  const bool terminal = ::isatty(0) == 1;
  if (!args.input && !args.output && terminal) {
    if (!settings.quiet) {
      if (auto w = write_out(driver::usage_banner()); !w) return std::unexpected(w.error());
    }
    return 0;
  }

  FileStamp read_stamp;  // of the input file, for an in-place edit
  auto read = driver::read_input(args.input, &read_stamp);
  if (!read) {
    if (read.error().kind == ErrorKind::NotUtf8) {
      return make_error("Input is not valid UTF-8. MendWise only supports text files.");
    }
    return make_error("Cannot read input: " + read.error().message);
  }
  const std::string& input = *read;
  if (input.empty()) {
    if (!settings.quiet) write_err("Empty input — nothing to do.\n");
    return 0;
  }

  std::optional<std::string> original;
  if (args.original) {
    auto read_original = driver::read_input(args.original);
    if (!read_original) return std::unexpected(read_original.error());
    original = std::move(*read_original);
  }

  leave_out_untrusted();
  // The code-scanning reports list the loaded rules; the pipeline takes them over.
  std::vector<Rule> listed_rules;
  if (annotation_format(settings.format)) listed_rules = rules;
  const Pipeline pipeline(std::move(rules), settings.ignore_words);
  const std::optional<CarefulPolicy> careful = careful_policy(settings, dictionary);
  CorrectionResult result;
  if (original) {
    if (args.verbose && !settings.quiet) {
      write_err("[mendwise] Running diff corrector (original vs humanized)\n");
    }
    DiffResult compared =
        DiffCorrector::compare(*original, input, pipeline, careful ? &*careful : nullptr);
    result.corrected = std::move(compared.corrected);
    result.matches = regression_findings(compared.regressions, careful.has_value());
  } else if (careful) {
    const driver::Careful mode{&*careful, markup_choice(args)};
    result = driver::correct(pipeline, input, mode, args.input.value_or(""));
  } else {
    result = pipeline.run(input);
  }
  std::vector<Finding> findings = filter(std::move(result.matches), settings.min_severity);
  const bool json_report = settings.format == Format::Json && !(args.interactive && terminal);
  if (careful && !json_report) hide_held_fixes(findings);

  if (args.interactive && terminal) {
    // The diff corrector's findings name sentences, not byte ranges, so a run with an
    // original text is reviewed sentence by sentence.
    std::string text;
    if (original) {
      auto reviewed = review_diff_findings(*original, input, findings, args.verbose);
      if (!reviewed) return std::unexpected(reviewed.error());
      text = std::move(*reviewed);
    } else {
      auto accepted = interactive_review(input, findings, args.verbose);
      if (!accepted) return std::unexpected(accepted.error());
      text = apply_selected(input, *accepted);
    }
    if (!settings.quiet) {
      if (auto w = write_out(text + "\n"); !w) return std::unexpected(w.error());
    }
    return 0;
  }

  if (args.in_place) {
    if (args.input) {
      auto edited = driver::edit_in_place({*args.input, input, result.corrected, read_stamp,
                                           settings.no_backup, settings.quiet, args.verbose});
      if (!edited) return std::unexpected(edited.error());
    }
  } else if (args.output) {
    if (auto written = replace_file(*args.output, result.corrected); !written) {
      return std::unexpected(written.error());
    }
    if (args.verbose && !settings.quiet) write_err("[mendwise] Written to " + *args.output + "\n");
  } else if (!settings.quiet && annotation_format(settings.format)) {
    std::vector<Finding> placed;
    if (original) {
      placed = findings;
      place_sentences(placed, input);
    }
    const AnnotatedInput annotated{args.input, input, original ? placed : findings};
    ReportStream out(write_out);
    annotation_report(out, settings.format, listed_rules, annotated);
    if (auto w = out.finish(); !w) return std::unexpected(w.error());
  } else if (!settings.quiet) {
    ReportStream out(write_out);
    report(out, settings.format, settings.no_color, input, result.corrected, findings);
    out += '\n';
    if (auto w = out.finish(); !w) return std::unexpected(w.error());
  }

  if (args.verbose && !settings.quiet) {
    write_err("[mendwise] " + std::to_string(findings.size()) + " issues found\n");
  }
  return settings.ci ? ci_status(findings) : 0;
}

}  // namespace

int run_main(int argc, const char* const* argv) {
  // A reader that goes away (`mendwise a.md | head -1`) makes writes fail with EPIPE instead
  // of killing the process, so that batch mode can finish its files and the other runs end
  // on their own terms below.
  std::signal(SIGPIPE, SIG_IGN);

  ParseOutcome parsed = parse_args(argc, argv);
  if (const int* status = std::get_if<int>(&parsed)) return *status;

  auto status = run(std::get<Args>(parsed));
  // The user quit the pager or head: nothing to report, and the status says the output was
  // cut short, as it would for cat. A ci status is not claimed for a report nobody read.
  if (!status && status.error().kind == ErrorKind::ClosedOutput) return kClosedOutputStatus;
  if (!status) {
    write_err("Error: " + status.error().message + "\n");
    return 1;
  }
  return *status;
}

}  // namespace mendwise
