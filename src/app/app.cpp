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

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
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
#include "settings/settings.h"

namespace mendwise {
using driver::write_err;
using driver::write_out;

namespace {

std::vector<Finding> filter(std::vector<Finding> matches, RuleSeverity minimum) {
  std::erase_if(matches, [&](const Finding& m) { return !reported(m.severity, minimum); });
  return matches;
}

std::optional<CarefulPolicy> careful_policy(const Settings& settings,
                                            const PersonalDictionary& dictionary) {
  if (!settings.careful) return std::nullopt;
  const std::vector<std::string> words = dictionary.words();
  return std::optional<CarefulPolicy>(std::in_place, words, settings.variant);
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
bool annotation_format(Format format) {
  return format == Format::Sarif || format == Format::Github;
}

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

/// The one code-scanning report over several files: the SARIF log, or the GitHub commands.
std::expected<void, Error> write_annotations(Format format, const SarifReport& sarif,
                                             const std::string& github) {
  ReportStream out(write_out);
  if (format == Format::Github) {
    out += github;
  } else {
    sarif.finish(out);
    out += '\n';
  }
  return out.finish();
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
    std::vector<Finding> findings = filter(std::move(all), settings.threshold);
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
  auto done = driver::run_batch(folder, std::move(rules), settings, mode, 1, sink);
  if (!done) return std::unexpected(done.error());
  if (!settings.quiet) {
    if (auto w = write_annotations(settings.format, sarif, github); !w) {
      return std::unexpected(w.error());
    }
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
  const driver::Careful mode{careful ? &*careful : nullptr, settings.markup, &settings.rule_levels};
  int ci = 0;
  driver::JsonlRun run{args.input, args.output, args.jsonl_field, settings.quiet, {}};
  run.correct = [&](std::string_view text) {
    CorrectionResult result = driver::correct(pipeline, text, mode, "");
    result.matches = filter(std::move(result.matches), settings.threshold);
    const int status = ci_status(result.matches);
    if (status == 1 || ci == 0) ci = status;  // An error outranks a warning.
    return result;
  };
  auto summary = driver::run_jsonl(run);
  if (!summary) return std::unexpected(summary.error());
  if (settings.verbose && !settings.quiet) {
    write_err("[mendwise] " + std::to_string(summary->records) + " records, " +
              std::to_string(summary->failed) + " failed\n");
  }
  if (summary->failed > 0) return 1;
  return settings.ci ? ci : 0;
}

/// The rules of the run: a rule file's, or the built-in ones and, apart, the careful run's own.
struct LoadedRules {
  std::vector<Rule> rules;
  /// Added after `rules` by a careful run; none when a rule file replaces the built-in rules.
  std::vector<Rule> careful;
};

/// Load the rules. The language server decides at `initialize` whether it runs carefully (it
/// does unless told otherwise), so it gets the careful rules apart.
std::expected<LoadedRules, Error> load_run_rules(const Settings& settings, bool server) {
  LoadedRules loaded;
  if (settings.rule_file) {
    auto from_file = load_rules(*settings.rule_file);
    if (!from_file) return std::unexpected(from_file.error());
    loaded.rules = std::move(*from_file);
    return loaded;
  }
  loaded.rules = load_embedded_rules();
  if (settings.careful || server) loaded.careful = load_careful_rules();
  return loaded;
}

/// A project's own rule files, added to the rules of the run, and the check that each rule its
/// [rules] table names is one. Errors name the configuration file and line.
std::expected<void, Error> add_project_rules(const Settings& settings, const Config& project,
                                             std::vector<Rule>& rules) {
  for (const std::filesystem::path& file : settings.extra_rules) {
    auto more = load_rules(file);
    if (!more) {
      return make_error(project.where("extra_rules") + ": rule file " + file.string() + ": " +
                        more.error().message);
    }
    rules.insert(rules.end(), std::make_move_iterator(more->begin()),
                 std::make_move_iterator(more->end()));
  }
  for (const auto& [id, level] : settings.rule_levels) {
    if (made_by_a_check(id) ||
        std::any_of(rules.begin(), rules.end(), [&](const Rule& r) { return r.id == id; })) {
      continue;
    }
    return make_error(project.where("rules." + id) + ": no rule has the id '" + id + "'");
  }
  return {};
}

/// The folder a run's project configuration is looked for from: the input file's, the batch
/// folder, an input folder itself, else the current folder.
std::filesystem::path project_folder(const Args& args) {
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  if (args.batch) return here / *args.batch;
  if (args.input && std::filesystem::is_directory(*args.input, ec)) return here / *args.input;
  if (args.input) return (here / *args.input).parent_path();
  return here;
}

/// The settings of a run whose project configuration is `file` (the nearest one from the
/// input's folder up, if any), read as settle says; `project` gets what a careful run read.
std::expected<Settings, Error> settle_with(const Args& args, const Config& config,
                                           const std::optional<std::filesystem::path>& file,
                                           Config& project) {
  const SettingsLayer command_line = command_line_settings(args);
  Settings settings = resolve_settings(Settings{}, config, command_line);
  if (!settings.careful) {
    // A project file asks for the careful run by its `careful` key, whatever else it says.
    const std::optional<Config> asked = file ? Config::parse_file(*file) : std::nullopt;
    if (!asked || !asked->careful.value_or(false)) return settings;
  }
  std::expected<Config, Error> found = Config{};
  if (file) found = Config::read_project(*file);
  if (!found) return std::unexpected(found.error());
  project = std::move(*found);
  auto careful = resolve_project_settings(Settings{}, project, command_line);
  if (!careful) return std::unexpected(careful.error());
  careful->careful = true;
  return careful;
}

/// The settings of the run. The default run reads the configuration as it always has. A
/// careful run, and a run that the project configuration asks to be careful, read the
/// project configuration (the nearest ".mendwiserc" from the input's folder up, else the
/// user's file) strictly instead: what it gets wrong is an error of the run.
std::expected<Settings, Error> settle(const Args& args, const Config& config, Config& project) {
  if (args.lsp || args.list_rules || (args.add_word && !args.batch)) {
    return resolve_settings(Settings{}, config, command_line_settings(args));
  }
  return settle_with(args, config, Config::project_file(project_folder(args)), project);
}

/// --add-word: into the project word list of the current folder's project when it names one,
/// else into the personal word file.
std::expected<int, Error> add_word(const Settings& settings, std::string_view word) {
  std::optional<std::filesystem::path> list;
  std::error_code ec;
  if (auto found = Config::find_project(std::filesystem::current_path(ec)); found && found->words) {
    list = found->folder() / *found->words;
  }
  PersonalDictionary dictionary(list);
  dictionary.add_word(word);
  if (!settings.quiet) {
    write_err(list ? "Added '" + std::string(word) + "' to the project word list " +
                         list->string() + "\n"
                   : "Added '" + std::string(word) + "' to personal dictionary\n");
  }
  return 0;
}

/// Serve the language server. It reads the workspace's configuration itself, at
/// `initialize`, so it gets the command line's settings unmerged, and leaves out the rule
/// file's rules that it cannot trust then.
int serve_language(const Args& args, LoadedRules loaded) {
  lsp::ServerOptions options;
  options.rules = std::move(loaded.rules);
  options.careful_rules = std::move(loaded.careful);
  options.command_line = command_line_settings(args);
  if (args.lsp_max_body) options.max_body = *args.lsp_max_body;
  return lsp::serve(std::move(options), 0, 1);
}

/// List the rules. The list stays as it always was; the rules of a rule file that a careful
/// run would leave out are named on standard error (the built-in rules have none: a test sees
/// to it).
std::expected<int, Error> list_rules(const Settings& settings, const std::vector<Rule>& rules) {
  if (auto w = write_out(driver::rule_list(rules)); !w) return std::unexpected(w.error());
  if (settings.rule_file) {
    for (const RuleProblem& p : find_rule_problems(rules)) {
      write_err("[mendwise] " + describe_rule_problem(*settings.rule_file, rules[p.index], p) +
                "\n");
    }
  }
  return 0;
}

/// A careful run leaves out the rules of a rule file that it cannot trust, and says which;
/// the default run keeps them, silently, as it always has. Done where a run corrects text.
void leave_out_untrusted(const Settings& settings, std::vector<Rule>& rules) {
  if (!settings.careful || !settings.rule_file) return;
  for (const std::string& report : leave_out_problem_rules(rules, *settings.rule_file)) {
    if (!settings.quiet) write_err("[mendwise] " + report + "\n");
  }
}

/// The texts of a run over one input.
struct Texts {
  std::string input;
  std::optional<std::string> original;  // --original
  FileStamp stamp;                      // of the input file, for an in-place edit
};

/// Read the input (a file or standard input) and the original text, if any. An empty input
/// gives no texts and a notice: there is nothing to do.
std::expected<std::optional<Texts>, Error> read_texts(const Args& args, const Settings& settings) {
  Texts texts;
  auto read = driver::read_input(args.input, &texts.stamp);
  if (!read) {
    if (read.error().kind == ErrorKind::NotUtf8) {
      return make_error("Input is not valid UTF-8. MendWise only supports text files.");
    }
    return make_error("Cannot read input: " + read.error().message);
  }
  texts.input = std::move(*read);
  if (texts.input.empty()) {
    if (!settings.quiet) write_err("Empty input — nothing to do.\n");
    return std::nullopt;
  }
  if (args.original) {
    auto read_original = driver::read_input(args.original);
    if (!read_original) return std::unexpected(read_original.error());
    texts.original = std::move(*read_original);
  }
  return texts;
}

/// Correct the input: against the original text, carefully, or the default way.
CorrectionResult correct(const Args& args, const Settings& settings, const Pipeline& pipeline,
                         const CarefulPolicy* careful, const Texts& texts) {
  if (texts.original) {
    if (settings.verbose && !settings.quiet) {
      write_err("[mendwise] Running diff corrector (original vs humanized)\n");
    }
    DiffResult compared = DiffCorrector::compare(*texts.original, texts.input, pipeline, careful);
    CorrectionResult result;
    result.corrected = std::move(compared.corrected);
    result.matches = regression_findings(compared.regressions, careful != nullptr);
    return result;
  }
  if (careful) {
    const driver::Careful mode{careful, settings.markup, &settings.rule_levels};
    return driver::correct(pipeline, texts.input, mode, args.input.value_or(""));
  }
  return pipeline.run(texts.input);
}

/// Review the findings on the terminal and write the text with the accepted ones. The diff
/// corrector's findings name sentences, not byte ranges, so a run with an original text is
/// reviewed sentence by sentence.
std::expected<int, Error> review(const Settings& settings, const Texts& texts,
                                 const std::vector<Finding>& findings) {
  std::string text;
  if (texts.original) {
    auto reviewed = review_diff_findings(*texts.original, texts.input, findings, settings.verbose);
    if (!reviewed) return std::unexpected(reviewed.error());
    text = std::move(*reviewed);
  } else {
    auto accepted = interactive_review(texts.input, findings, settings.verbose);
    if (!accepted) return std::unexpected(accepted.error());
    text = apply_selected(texts.input, *accepted);
  }
  if (!settings.quiet) {
    if (auto w = write_out(text + "\n"); !w) return std::unexpected(w.error());
  }
  return 0;
}

/// Deliver the result: the corrected text into the input file or the output file, or else the
/// report on standard output.
std::expected<void, Error> deliver(const Args& args, const Settings& settings, const Texts& texts,
                                   std::string_view corrected, const std::vector<Finding>& findings,
                                   std::span<const Rule> listed_rules) {
  if (args.in_place) {
    if (!args.input) return {};
    return driver::edit_in_place({*args.input, texts.input, corrected, texts.stamp,
                                  settings.no_backup, settings.quiet, settings.verbose});
  }
  if (args.output) {
    if (auto written = replace_file(*args.output, corrected); !written) return written;
    if (settings.verbose && !settings.quiet) {
      write_err("[mendwise] Written to " + *args.output + "\n");
    }
    return {};
  }
  if (settings.quiet) return {};
  ReportStream out(write_out);
  if (annotation_format(settings.format)) {
    std::vector<Finding> placed;
    if (texts.original) {
      placed = findings;
      place_sentences(placed, texts.input);
    }
    const AnnotatedInput annotated{args.input, texts.input, texts.original ? placed : findings};
    annotation_report(out, settings.format, listed_rules, annotated);
  } else {
    report(out, settings.format, settings.no_color, texts.input, corrected, findings);
    out += '\n';
  }
  return out.finish();
}

/// One run over one input, after the branches that do not read it: read, make the pipeline,
/// correct, filter, then review or deliver.
std::expected<int, Error> run_one(const Args& args, const Settings& settings,
                                  std::vector<Rule> rules, const PersonalDictionary& dictionary,
                                  bool terminal) {
  auto texts = read_texts(args, settings);
  if (!texts) return std::unexpected(texts.error());
  if (!*texts) return 0;

  leave_out_untrusted(settings, rules);
  // The code-scanning reports list the loaded rules; the pipeline takes them over.
  std::vector<Rule> listed_rules;
  if (annotation_format(settings.format)) listed_rules = rules;
  const Pipeline pipeline(std::move(rules), settings.ignore_words);
  const std::optional<CarefulPolicy> careful = careful_policy(settings, dictionary);
  CorrectionResult result =
      correct(args, settings, pipeline, careful ? &*careful : nullptr, **texts);

  std::vector<Finding> findings = filter(std::move(result.matches), settings.threshold);
  const bool reviewing = args.interactive && terminal;
  const bool json_report = settings.format == Format::Json && !reviewing;
  if (careful && !json_report) hide_held_fixes(findings);
  if (reviewing) return review(settings, **texts, findings);

  if (auto done = deliver(args, settings, **texts, result.corrected, findings, listed_rules);
      !done) {
    return std::unexpected(done.error());
  }
  if (settings.verbose && !settings.quiet) {
    write_err("[mendwise] " + std::to_string(findings.size()) + " issues found\n");
  }
  return settings.ci ? ci_status(findings) : 0;
}

/// A run over several inputs goes where the command line opted in to it: with more than one
/// input, or with one folder.
bool several_inputs(const Args& args) {
  if (!args.more_inputs.empty()) return true;
  const bool opted_in = args.careful || args.jobs != 0 || annotation_format(args.format);
  std::error_code ec;
  return opted_in && args.input && std::filesystem::is_directory(*args.input, ec);
}

/// The report of one of several inputs, headed by the file's name: a line "==> path <==" and
/// the report, or for JSON one line {"file": path, "report": the report}.
void report_of_file(ReportStream& out, const Settings& settings, const driver::InputFile& file,
                    const std::vector<Finding>& findings) {
  const bool json = settings.format == Format::Json;
  if (json) {
    out += "{\"file\":";
    out += nlohmann::json(file.path).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ",\"report\":";
  } else {
    out += "==> " + file.path + " <==\n";
  }
  report(out, settings.format, settings.no_color, *file.text, file.result.corrected, findings);
  out += json ? "}\n" : "\n";
}

/// One configuration of a run over several inputs: the settings a project configuration
/// gives, the rules they load and the careful run's policy, shared by the files that resolve
/// to it.
struct Configured {
  Settings settings;
  std::vector<Rule> rules;
  std::optional<CarefulPolicy> careful;
};

/// A configuration of `settings` with `rules` loaded: a careful run leaves out the untrusted
/// rules of a rule file, saying so once for the run (`reported` holds what was said).
std::unique_ptr<Configured> configured(Settings settings, std::vector<Rule> rules,
                                       std::set<std::string>& reported) {
  if (settings.careful && settings.rule_file) {
    for (const std::string& report : leave_out_problem_rules(rules, *settings.rule_file)) {
      if (!settings.quiet && reported.insert(report).second) {
        write_err("[mendwise] " + report + "\n");
      }
    }
  }
  auto made = std::make_unique<Configured>();
  made->careful = careful_policy(settings, PersonalDictionary(settings.word_list));
  made->settings = std::move(settings);
  made->rules = std::move(rules);
  return made;
}

/// The configurations of a run over several inputs, the first being the run's own, and which
/// one each file takes: the one resolved from the file's folder, looked up once per folder.
/// Files whose projects give the same settings share one. An error in a configuration is an
/// error of the run.
struct Configurations {
  std::vector<std::unique_ptr<Configured>> all;
  std::vector<std::size_t> chosen;  // for each file
};

std::expected<Configurations, Error> configure_files(const Args& args, const Config& config,
                                                     std::unique_ptr<Configured> first,
                                                     const std::vector<std::string>& files,
                                                     std::set<std::string>& reported) {
  namespace fs = std::filesystem;
  Configurations made;
  made.all.push_back(std::move(first));
  std::map<std::optional<fs::path>, std::size_t> by_project;
  by_project.emplace(Config::project_file(project_folder(args)), 0);
  std::map<fs::path, std::size_t> by_folder;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  for (const std::string& file : files) {
    const fs::path folder = (here / file).lexically_normal().parent_path();
    auto at = by_folder.find(folder);
    if (at == by_folder.end()) {
      std::optional<fs::path> project_file = Config::project_file(folder);
      auto known = by_project.find(project_file);
      if (known == by_project.end()) {
        Config project;
        auto settings = settle_with(args, config, project_file, project);
        if (!settings) return std::unexpected(settings.error());
        auto same =
            std::ranges::find_if(made.all, [&](const auto& c) { return c->settings == *settings; });
        std::size_t index = static_cast<std::size_t>(same - made.all.begin());
        if (same == made.all.end()) {
          auto loaded = load_run_rules(*settings, false);
          if (!loaded) return std::unexpected(loaded.error());
          std::vector<Rule> rules = std::move(loaded->rules);
          rules.insert(rules.end(), std::make_move_iterator(loaded->careful.begin()),
                       std::make_move_iterator(loaded->careful.end()));
          if (auto added = add_project_rules(*settings, project, rules); !added) {
            return std::unexpected(added.error());
          }
          made.all.push_back(configured(std::move(*settings), std::move(rules), reported));
        }
        known = by_project.emplace(std::move(project_file), index).first;
      }
      at = by_folder.emplace(folder, known->second).first;
    }
    made.chosen.push_back(at->second);
  }
  return made;
}

/// A run over several inputs: each file read, corrected with the configuration of its own
/// project, filtered and then edited in place or reported on its own, in the order the
/// command line names them, with `--jobs` files corrected at once. The report's format and
/// the other settings of the run as a whole are those of the first input's project. A file
/// that cannot be read or written is reported and the run goes on with the next; the status
/// is then 1, else the worst CI status of all files with --ci.
std::expected<int, Error> run_many(const Args& args, const Config& config, const Settings& settings,
                                   std::vector<Rule> rules) {
  if (args.output || args.original || args.interactive) {
    return make_error("--output, --original and --interactive take one input file, not several");
  }
  std::vector<std::string> inputs{*args.input};
  inputs.insert(inputs.end(), args.more_inputs.begin(), args.more_inputs.end());
  std::set<std::string> reported;
  std::unique_ptr<Configured> first = configured(settings, std::move(rules), reported);
  const std::vector<std::string> files = driver::list_inputs(inputs, settings.quiet);
  auto configurations = configure_files(args, config, std::move(first), files, reported);
  if (!configurations) return std::unexpected(configurations.error());
  const std::vector<std::unique_ptr<Configured>>& all = configurations->all;
  std::vector<driver::Correction> corrections;
  for (const std::unique_ptr<Configured>& c : all) {
    const driver::Careful mode{c->careful ? &*c->careful : nullptr, c->settings.markup,
                               &c->settings.rule_levels};
    corrections.push_back({&c->rules, &c->settings.ignore_words, mode});
  }
  // The code-scanning report lists the rules of every configuration, each id once.
  const bool annotated = annotation_format(settings.format);
  std::vector<Rule> listed;
  if (annotated) listed = all.front()->rules;
  for (std::size_t c = 1; annotated && c < all.size(); ++c) {
    for (const Rule& rule : all[c]->rules) {
      if (std::ranges::none_of(listed, [&](const Rule& r) { return r.id == rule.id; })) {
        listed.push_back(rule);
      }
    }
  }

  SarifReport sarif(listed);
  std::string github;
  int ci = 0;
  bool failed = false;
  std::size_t issues = 0;
  std::optional<Error> stopped;  // a report that could not be written
  std::size_t taken = 0;         // files taken so far
  auto take = [&](driver::InputFile&& file) {
    auto fail = [&](const std::string& message) {
      write_err("Error: " + message + "\n");
      failed = true;
      return true;
    };
    if (file.error) {
      if (file.error->kind == ErrorKind::NotUtf8) {
        return fail("Input '" + file.path +
                    "' is not valid UTF-8. MendWise only supports text files.");
      }
      return fail("Cannot read input '" + file.path + "': " + file.error->message);
    }
    if (file.text->empty()) {
      if (!settings.quiet) write_err(file.path + ": Empty input — nothing to do.\n");
      return true;
    }
    const Configured& own = *all[configurations->chosen[taken++]];
    std::vector<Finding> findings = filter(std::move(file.result.matches), own.settings.threshold);
    if (own.careful && (settings.format != Format::Json || args.in_place)) {
      hide_held_fixes(findings);
    }
    issues += findings.size();
    const int status = ci_status(findings);
    if (status == 1 || ci == 0) ci = status;  // An error outranks a warning.
    if (args.in_place) {
      auto edited = driver::edit_in_place({file.path, *file.text, file.result.corrected, file.stamp,
                                           settings.no_backup, settings.quiet, settings.verbose});
      return edited ? true : fail(file.path + ": " + edited.error().message);
    }
    if (settings.quiet) return true;
    if (annotated) {
      const AnnotatedInput input{file.path, *file.text, findings};
      if (settings.format == Format::Github) {
        github += format_github(input);
      } else {
        sarif.add(input);
      }
      return true;
    }
    ReportStream out(write_out);
    report_of_file(out, settings, file, findings);
    if (auto w = out.finish(); !w) {
      stopped = w.error();
      return false;
    }
    return true;
  };
  driver::correct_in_order(files, corrections, configurations->chosen,
                           driver::effective_jobs(args.jobs), take);
  if (stopped) return std::unexpected(*stopped);
  if (annotated && !settings.quiet && !args.in_place) {
    if (auto w = write_annotations(settings.format, sarif, github); !w) {
      return std::unexpected(w.error());
    }
  }
  if (settings.verbose && !settings.quiet) {
    write_err("[mendwise] " + std::to_string(issues) + " issues found in " +
              std::to_string(files.size()) + " files\n");
  }
  if (failed) return 1;
  return settings.ci ? ci : 0;
}

/// One run after the command line was parsed: settle the settings, take the informational
/// branches, load the rules, then serve, list, run a batch or records, add a word, or run over
/// one input. Returns the exit status or the run's error.
std::expected<int, Error> run(const Args& args) {
  const Config config = Config::load();
  if (args.version || args.check_updates) {
    const std::string text = args.version ? driver::version_banner() : driver::update_notice();
    if (auto w = write_out(text); !w) return std::unexpected(w.error());
    return 0;
  }

  Config project;
  auto settled = settle(args, config, project);
  if (!settled) return std::unexpected(settled.error());
  const Settings& settings = *settled;
  auto loaded = load_run_rules(settings, args.lsp);
  if (!loaded) return std::unexpected(loaded.error());
  if (args.lsp) return serve_language(args, std::move(*loaded));

  std::vector<Rule> rules = std::move(loaded->rules);
  rules.insert(rules.end(), std::make_move_iterator(loaded->careful.begin()),
               std::make_move_iterator(loaded->careful.end()));
  if (args.list_rules) return list_rules(settings, rules);
  if (auto added = add_project_rules(settings, project, rules); !added) {
    return std::unexpected(added.error());
  }

  PersonalDictionary dictionary(settings.word_list);
  if (args.batch) {
    leave_out_untrusted(settings, rules);
    const std::optional<CarefulPolicy> careful = careful_policy(settings, dictionary);
    const driver::Careful mode{careful ? &*careful : nullptr, settings.markup,
                               &settings.rule_levels};
    if (annotation_format(settings.format)) {
      return annotated_batch(*args.batch, std::move(rules), settings, mode);
    }
    auto done = driver::run_batch(*args.batch, std::move(rules), settings, mode,
                                  driver::effective_jobs(args.jobs));
    if (!done) return std::unexpected(done.error());
    return 0;
  }
  if (args.add_word) return add_word(settings, *args.add_word);
  if (args.jsonl) {
    leave_out_untrusted(settings, rules);
    return run_records(args, settings, std::move(rules), dictionary);
  }
  if (several_inputs(args)) return run_many(args, config, settings, std::move(rules));
  const bool terminal = ::isatty(0) == 1;
  if (!args.input && !args.output && terminal) {
    if (!settings.quiet) {
      if (auto w = write_out(driver::usage_banner()); !w) return std::unexpected(w.error());
    }
    return 0;
  }
  return run_one(args, settings, std::move(rules), dictionary, terminal);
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
