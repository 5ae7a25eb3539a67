// The protocol's state machine: the lifecycle (initialize, shutdown, exit), the open documents
// and their changes, diagnostics, code actions and the word commands.
//
// Each document is checked as the configuration of its project says: the nearest
// ".mendwiserc" from the document's folder up (else the user's file), as a careful run of the
// command line finds it, looked up once per folder; a document whose folder is not on disk
// takes the workspace folder's. A project's pipeline holds the rules of the run it performs:
// the careful run's own rules beside the others when it runs carefully (as `mendwise
// --careful` loads them), without them when the configuration or the client turns the careful
// run off; projects that load the same rules share one. A document is checked only when its
// diagnostics are due (publish_pending) or a code action needs its findings, so a burst of
// changes costs one check. Words ignored or added during the session are dropped from the
// findings after the check; the pipeline stays as it was built.
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <utility>

#include "careful/careful.h"
#include "config/config.h"
#include "document/document.h"
#include "lsp/lsp.h"
#include "markup/markup.h"
#include "personal_dictionary/personal_dictionary.h"
#include "pipeline/check.h"
#include "pipeline/pipeline.h"
#include "settings/settings.h"
#include "text/text.h"

namespace mendwise::lsp {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::json;

// JSON-RPC's and the protocol's error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
constexpr int kServerNotInitialized = -32002;

constexpr const char* kAddWordCommand = "mendwise.addToDictionary";
constexpr const char* kIgnoreWordCommand = "mendwise.ignoreInWorkspace";
constexpr const char* kFixAllKind = "source.fixAll.mendwise";

/// A client's text is valid UTF-8, but a message is never lost over a bad byte.
std::string dump(const json& message) {
  return message.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string result_message(const json& id, json result) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

std::string error_message(const json& id, int code, std::string_view message) {
  return dump({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

std::string notification(std::string_view method, json params) {
  return dump({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

/// The member at `keys` below `value`, or null when any step is missing or not an object.
const json& member(const json& value, std::initializer_list<const char*> keys) {
  static const json kNull;
  const json* at = &value;
  for (const char* key : keys) {
    if (!at->is_object()) return kNull;
    auto it = at->find(key);
    if (it == at->end()) return kNull;
    at = &*it;
  }
  return *at;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

/// The path of a file: URI, percent-decoded; none for other schemes.
std::optional<fs::path> uri_path(std::string_view uri) {
  constexpr std::string_view kScheme = "file://";
  if (!uri.starts_with(kScheme)) return std::nullopt;
  uri.remove_prefix(kScheme.size());
  std::string path;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size() && hex_value(uri[i + 1]) >= 0 &&
        hex_value(uri[i + 2]) >= 0) {
      path += static_cast<char>(hex_value(uri[i + 1]) * 16 + hex_value(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  return fs::path(path);
}

bool ends_with_ignoring_case(std::string_view s, std::string_view suffix) {
  if (s.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), s.end() - suffix.size(), [](char a, char b) {
    return a == std::tolower(static_cast<unsigned char>(b));
  });
}

/// Plain text and the markups, by language or by file name; a git commit message is plain text.
bool supported(std::string_view language, std::string_view uri) {
  return language == "plaintext" || markup_for_language(language) || language == "text" ||
         markup_for_path(uri) != Markup::Text || language == "git-commit" ||
         language == "gitcommit" || ends_with_ignoring_case(uri, ".txt") ||
         uri.ends_with("/COMMIT_EDITMSG");
}

Markup markup_of(std::string_view language, std::string_view uri) {
  return markup_for_language(language).value_or(markup_for_path(uri));
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The one edit that turns `text` into `fixed`: the bytes between their common prefix and
/// common suffix, widened to whole characters and whole CR LF pairs.
struct Splice {
  std::size_t begin = 0, end = 0;  // in `text`
  std::string replacement;
};

Splice splice(std::string_view text, std::string_view fixed) {
  const std::size_t most = std::min(text.size(), fixed.size());
  std::size_t prefix = 0;
  while (prefix < most && text[prefix] == fixed[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < most - prefix &&
         text[text.size() - 1 - suffix] == fixed[fixed.size() - 1 - suffix]) {
    ++suffix;
  }
  auto inside = [](std::string_view s, std::size_t at) {
    return at < s.size() &&
           (is_continuation(s[at]) || (at > 0 && s[at - 1] == '\r' && s[at] == '\n'));
  };
  while (prefix > 0 && (inside(text, prefix) || inside(fixed, prefix))) --prefix;
  while (suffix > 0 &&
         (inside(text, text.size() - suffix) || inside(fixed, fixed.size() - suffix))) {
    --suffix;
  }
  return {prefix, text.size() - suffix,
          std::string(fixed.substr(prefix, fixed.size() - suffix - prefix))};
}

/// A finding as a diagnostic, with its lines counted from the first line of its part: a part
/// starts a line, so only the lines move with the part.
struct Shown {
  std::string head;  // the JSON object's members before its range, with the opening brace
  std::size_t start_line = 0, start_character = 0, end_line = 0, end_character = 0;
};

/// One part of a document as checked on its own: its findings at offsets within it, before
/// the filters, and what it adds to the facts of the whole document.
struct CheckedPart {
  std::vector<Finding> findings;
  std::vector<Shown> shown;  // of each finding
  DocumentFacts facts;
  std::optional<double> density;     // the document density it was checked with
  std::vector<ByteSpan> protected_;  // Markdown only: its protected text, checked alone
};

/// Hashes a part's text for the lookup of its findings.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using PartCache =
    std::unordered_map<std::string, std::shared_ptr<const CheckedPart>, TextHash, std::equal_to<>>;

/// Two neighbouring parts, by the hashes and lengths of their texts.
struct Cut {
  std::size_t before, after, before_size, after_size;
  bool operator==(const Cut&) const = default;
};

struct CutHash {
  std::size_t operator()(const Cut& c) const { return c.before * 31 + c.after; }
};

using CutCache = std::unordered_map<Cut, bool, CutHash>;

/// An edit of a document's text: [begin, old_end) of the text before became [begin, new_end).
/// `blank`: a line it touched was blank or became blank.
struct PlainEdit {
  std::size_t begin = 0, old_end = 0, new_end = 0;
  bool blank = false;
};

/// The starts of the text before `edit` in the text after it, or none when one is inside the
/// replaced bytes.
std::optional<std::vector<std::size_t>> moved(const std::vector<std::size_t>& starts,
                                              const PlainEdit& edit) {
  std::vector<std::size_t> out;
  out.reserve(starts.size());
  for (std::size_t at : starts) {
    if (at <= edit.begin) {
      out.push_back(at);
    } else if (at >= edit.old_end) {
      out.push_back(at - edit.old_end + edit.new_end);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

/// The whole lines of `text` around [begin, end).
std::string_view lines_around(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t nl = begin == 0 ? std::string_view::npos : text.rfind('\n', begin - 1);
  const std::size_t from = nl == std::string_view::npos ? 0 : nl + 1;
  const std::size_t next = text.find('\n', end);
  return text.substr(from, (next == std::string_view::npos ? text.size() : next) - from);
}

/// Whether lines of Markdown leave the structure that reaches across blank lines as it is,
/// whatever they become: none is the text's first or holds a character of fences, HTML,
/// reference definitions or links.
bool plain_lines(std::string_view text, std::string_view lines) {
  if (lines.data() == text.data()) return false;  // the first line: front matter
  return lines.find_first_of("`~<>[]") == std::string_view::npos;
}

bool has_blank_line(std::string_view lines) {
  for (std::size_t at = 0; at <= lines.size();) {
    std::size_t nl = lines.find('\n', at);
    if (nl == std::string_view::npos) nl = lines.size();
    const std::string_view line = lines.substr(at, nl - at);
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return true;
    at = nl + 1;
  }
  return false;
}

struct Part {
  std::size_t begin = 0, end = 0;
  std::shared_ptr<const CheckedPart> checked;
};

/// What one project configuration gives the documents under it.
struct Profile {
  Config config;
  Settings settings = server_defaults();
  std::shared_ptr<const Pipeline> pipeline;
  std::string pipeline_key;  // the rules and ignored words it was built with
  std::optional<CarefulPolicy> policy;
  PersonalDictionary dictionary;  // where the word commands put a word
};

struct Document {
  std::string text;
  Profile* profile = nullptr;  // of its project
  LineIndex lines{""};         // of `text`: rebound before each use, since the text moves
  json version;                // the client's number, or null
  Markup markup = Markup::Text;
  bool dirty = true;       // to be checked again
  bool published = false;  // its diagnostics were sent since it changed
  // Those reported: after the severity and word filters, once a code action asks for them.
  std::optional<std::vector<Finding>> findings;
  std::optional<std::string> fixed;  // the text with every fix of the run applied, once asked
  // The parts of the last check, and their findings by text: a change checks only the parts
  // whose text is not among them.
  std::vector<Part> parts;
  PartCache cache;
  // Over all parts: how often each unknown word is written, and in how many parts each word
  // stands inside protected text.
  std::unordered_map<std::string, int> unknown_words, protected_words;
  // Whether the rules find the same in two neighbouring parts as in each alone.
  CutCache cuts;
  // The part starts of the last check as the text gives them, and as it cut the text in the
  // end (Markdown in a careful run), with the edits since: when the one edit since could not
  // change what Markdown reaches across blank lines, the text is cut where it was.
  std::vector<std::size_t> raw_starts, final_starts;
  std::size_t edits = 0;
  std::optional<PlainEdit> plain;
};

int severity_code(RuleSeverity severity) {
  switch (severity) {
    case RuleSeverity::Error:
      return 1;
    case RuleSeverity::Warning:
      return 2;
    case RuleSeverity::Suggestion:
      break;
  }
  return 3;
}

/// What a client's options say: `careful`, `severity` and `variant`, in a "mendwise" object
/// or at the top; a value of the wrong type or an unknown name says nothing.
SettingsLayer client_layer(const json& given) {
  SettingsLayer layer;
  const json& own = member(given, {"mendwise"});
  const json& settings = own.is_object() ? own : given;
  if (!settings.is_object()) return layer;
  if (const json& c = member(settings, {"careful"}); c.is_boolean()) layer.careful = c.get<bool>();
  if (const json& named = member(settings, {"severity"}); named.is_string()) {
    layer.threshold = parse_severity(named.get_ref<const std::string&>());
  }
  if (const json& named = member(settings, {"variant"}); named.is_string()) {
    layer.variant = parse_variant(named.get_ref<const std::string&>());
  }
  return layer;
}

/// Whether a code action of `kind` was asked for: no `only`, or an entry equal to the kind
/// or one of its parents ("source" and "source.fixAll" for "source.fixAll.mendwise").
bool wanted(const json& only, std::string_view kind) {
  if (!only.is_array()) return true;
  for (const json& entry : only) {
    if (!entry.is_string()) continue;
    const std::string& want = entry.get_ref<const std::string&>();
    if (kind == want ||
        (kind.starts_with(want) && kind.size() > want.size() && kind[want.size()] == '.')) {
      return true;
    }
  }
  return false;
}

}  // namespace

struct Server::State {
  explicit State(ServerOptions o) : options(std::move(o)) {}

  ServerOptions options;
  enum class Phase : std::uint8_t { Uninitialized, Running, ShutDown } phase = Phase::Uninitialized;
  std::optional<int> exit_status;
  Encoding encoding = Encoding::Utf16;
  json init_options, client_settings;
  // The projects by their configuration file ("" where there is none), the file of each
  // document folder met, and the workspace folder's.
  std::map<std::string, Profile, std::less<>> profiles;
  std::map<fs::path, std::string> folder_projects;
  std::string workspace_project;
  // The pipelines by the rules and ignored words they were built with, shared by projects.
  std::map<std::string, std::shared_ptr<const Pipeline>, std::less<>> pipelines;
  // The project of the document being checked (see activate).
  const Profile* active = nullptr;
  Settings settings = server_defaults();
  const Pipeline* pipeline = nullptr;
  const CarefulPolicy* policy = nullptr;
  std::set<std::string> session_words;  // lower-cased: ignored or added in this session
  std::map<std::string, Document, std::less<>> documents;
  std::vector<std::string> left_out_rules;   // reports of the rules left out at `initialize`
  std::vector<std::string> config_problems;  // what the project configurations get wrong
  std::size_t problems_shown = 0;            // of config_problems

  void problem(std::string message) {
    if (std::find(config_problems.begin(), config_problems.end(), message) ==
        config_problems.end()) {
      config_problems.push_back(std::move(message));
    }
  }

  /// Marks every document for a check; with `forget`, one from scratch (the checks changed).
  void mark_all(bool forget = true) {
    for (auto& [uri, document] : documents) {
      document.dirty = true;
      document.published = false;
      if (forget) forget_parts(document);
    }
  }

  static void forget_parts(Document& document) {
    document.final_starts.clear();
    document.parts.clear();
    document.cache.clear();
    document.unknown_words.clear();
    document.protected_words.clear();
    document.cuts.clear();
  }

  // Settings: the command line and the project's configuration, then the client's options.
  void settle(Profile& p) {
    active = nullptr;
    const SettingsLayer clients[] = {client_layer(init_options), client_layer(client_settings)};
    // A project configuration that gets a value wrong is shown, and read as the command-line
    // run reads a configuration instead.
    auto project =
        resolve_project_settings(server_defaults(), p.config, options.command_line, clients);
    if (!project) problem(project.error().message);
    p.settings = project
                     ? *std::move(project)
                     : resolve_settings(server_defaults(), p.config, options.command_line, clients);
    if (p.dictionary.target() != p.settings.word_list.value_or(p.dictionary.word_file())) {
      p.dictionary = PersonalDictionary(p.settings.word_list);
      p.policy.reset();
    }
    if (p.settings.careful && (!p.policy || p.policy->variant() != p.settings.variant)) {
      p.policy.emplace(p.dictionary.words(), p.settings.variant);
    }
    build_pipeline(p);
    for (const auto& [id, level] : p.settings.rule_levels) {
      if (!p.pipeline->knows_rule(id)) {
        problem(p.config.where("rules." + id) + ": no rule has the id '" + id + "'");
      }
    }
  }

  /// Settles every project again (the client's options changed).
  void settle_all() {
    for (auto& [file, profile] : profiles) settle(profile);
    mark_all();
  }

  /// Gives the project the pipeline of its rules: one another project built with the same
  /// rules and ignored words, else a new one, built after the pipelines no project uses any
  /// more are gone.
  void build_pipeline(Profile& p) {
    const Settings& s = p.settings;
    std::string key = s.careful ? "careful" : "plain";
    for (const fs::path& file : s.extra_rules) key += '\0' + file.string();
    key += '\1';
    for (const std::string& word : s.ignore_words) key += '\0' + word;
    if (p.pipeline && p.pipeline_key == key) return;
    p.pipeline.reset();
    std::erase_if(pipelines, [](const auto& entry) { return entry.second.use_count() == 1; });
    p.pipeline_key = key;
    if (auto known = pipelines.find(key); known != pipelines.end()) {
      p.pipeline = known->second;
      return;
    }
    std::vector<Rule> rules = options.rules;
    if (s.careful) {
      rules.insert(rules.end(), options.careful_rules.begin(), options.careful_rules.end());
    }
    for (const fs::path& file : s.extra_rules) {
      auto more = load_rules(file);
      if (!more) {
        problem(p.config.where("extra_rules") + ": rule file " + file.string() + ": " +
                more.error().message);
        continue;
      }
      rules.insert(rules.end(), more->begin(), more->end());
    }
    p.pipeline = std::make_shared<const Pipeline>(std::move(rules), s.ignore_words);
    pipelines.emplace(key, p.pipeline);
  }

  /// The project of a configuration file ("" for none), read and settled when first asked
  /// for. One that cannot be read is shown, and the plain reading used instead.
  Profile& project(const std::string& file) {
    if (auto known = profiles.find(file); known != profiles.end()) return known->second;
    Profile& p = profiles[file];
    if (!file.empty()) {
      auto read = Config::read_project(file);
      if (!read) problem(read.error().message);
      p.config = read ? *std::move(read) : Config::parse_file(file).value_or(Config{});
    }
    settle(p);
    return p;
  }

  /// The project of the document at `uri`: that of its folder, whose configuration file is
  /// looked for once; the workspace's for a document whose folder is not on disk.
  Profile& project_of(std::string_view uri) {
    const std::optional<fs::path> path = uri_path(uri);
    std::error_code ec;
    if (!path || !fs::is_directory(path->parent_path(), ec)) return project(workspace_project);
    const fs::path folder = path->parent_path().lexically_normal();
    auto known = folder_projects.find(folder);
    if (known == folder_projects.end()) {
      const std::optional<fs::path> file = Config::project_file(folder);
      known = folder_projects.emplace(folder, file ? file->string() : std::string()).first;
    }
    return project(known->second);
  }

  /// Makes `p` the project whose settings and pipeline the checks use.
  void activate(const Profile& p) {
    if (active == &p) return;
    active = &p;
    settings = p.settings;
    pipeline = p.pipeline.get();
    policy = p.policy ? &*p.policy : nullptr;
  }

  /// Shows the problems of the configurations not shown yet.
  void show_problems(Output& out) {
    for (; problems_shown < config_problems.size(); ++problems_shown) {
      constexpr int kError = 1;
      const std::string& report = config_problems[problems_shown];
      out.messages.push_back(notification("window/showMessage",
                                          {{"type", kError}, {"message", "mendwise: " + report}}));
      out.log.push_back("mendwise: " + report);
    }
  }

  /// Checks one part of a document as a text of its own.
  std::shared_ptr<const CheckedPart> check_part(std::string_view text, Markup markup,
                                                std::optional<double> density) const {
    auto part = std::make_shared<CheckedPart>();
    CorrectionResult result;
    if (settings.careful) {
      part->facts.document_density = density;
      result = pipeline->run(text, *policy, markup, settings.rule_levels, &part->facts);
      part->density = density ? *density
                              : RewritingEvidence::density(part->facts.evidence_weights,
                                                           part->facts.evidence_words);
      if (markup == Markup::Markdown) part->protected_ = protected_spans(text, markup);
    } else {
      result = pipeline->run(text);
    }
    // The findings are kept beyond the text they were made from.
    own_texts(result.matches);
    part->findings = std::move(result.matches);
    const LineIndex index(text);
    part->shown.reserve(part->findings.size());
    for (const Finding& m : part->findings) {
      std::string head = dump({{"code", m.rule_id.view()}, {"message", m.description.view()}});
      head.pop_back();  // the closing brace: the range and the rest follow
      const Position start = index.position(m.offset, encoding);
      const Position end = index.position(m.offset + m.length, encoding);
      part->shown.push_back(
          {std::move(head), start.line, start.character, end.line, end.character});
    }
    return part;
  }

  /// Checks a document part by part: a part whose text is unchanged keeps its findings, and
  /// those that hang on the whole document (its rewriting density, the unknown words it writes
  /// more than once) are settled over all parts, so the findings are those of a check of the
  /// whole text.
  void check(Document& document) {
    activate(*document.profile);
    const std::string_view text = document.text;
    const bool markdown_reaches = settings.careful && document.markup == Markup::Markdown &&
                                  has_markdown_reaching_past_blank_lines(text);
    std::vector<std::size_t> starts = part_starts(text);
    // A suppression comment reaches past blank lines (to its "enable", or the end of the text),
    // so a text that has one is checked whole.
    if (settings.careful && text.find("mendwise-") != std::string_view::npos) {
      const Suppressions suppressions = find_suppressions(text, document.markup);
      if (!suppressions.spans.empty() || !suppressions.named.empty()) starts.assign(1, 0);
    }
    const std::vector<std::size_t> raw = starts;
    // After one plain edit the parts protect what the whole text protects where they did
    // before it: the text is cut where it was, unless the rules now reach across a cut.
    std::optional<std::vector<std::size_t>> kept;
    if (markdown_reaches && document.edits == 1 && document.plain &&
        !document.final_starts.empty() && !has_reference_definitions(text)) {
      kept = cut_as_before(document, raw);
      if (kept) starts = *kept;
    }
    std::optional<std::vector<ByteSpan>> whole;  // what the whole text protects
    // The parts and cuts of the last check; those met again are kept, in every round.
    PartCache old = std::move(document.cache);
    CutCache old_cuts = std::move(document.cuts);
    document.cache.clear();
    document.cuts.clear();
    for (;;) {
      starts = rule_cuts(document, std::move(starts), old_cuts);
      update_parts(document, starts, old);
      if (!markdown_reaches || starts.size() == 1 || starts == kept) break;
      if (!whole) whole = protected_spans(text, document.markup);
      std::vector<std::size_t> joined = join_where_protection_differs(document, *whole, starts);
      if (joined == starts) break;
      starts = std::move(joined);
    }
    if (settings.careful) settle_density(document);
    document.raw_starts = std::move(raw);
    document.final_starts = std::move(starts);
    document.edits = 0;
    document.plain.reset();
    document.findings.reset();
    document.fixed.reset();
    document.dirty = false;
  }

  /// The findings reported in a document, checked.
  const std::vector<Finding>& reported_findings(Document& document) const {
    if (!document.findings) {
      std::vector<Finding>& findings = document.findings.emplace();
      // A fix the careful run held back stays with its finding: it is offered, but not
      // preferred, and "fix all" (document.fixed) leaves it out.
      each_finding(document, [&](const Part& part, std::size_t i) {
        const Finding& m = part.checked->findings[i];
        if (!reported(m.severity, settings.threshold)) return;
        Finding& placed = findings.emplace_back(m);
        placed.offset += part.begin;
      });
    }
    return *document.findings;
  }

  /// Where a document is cut after one plain edit, from the cuts of the last check: where it
  /// was when the edit left the starts of the parts as they were; else, when the edit made or
  /// removed parts between two cuts with no Markdown reaching across blank lines between them,
  /// there at the starts the text now gives. None when neither holds.
  static std::optional<std::vector<std::size_t>> cut_as_before(
      const Document& document, const std::vector<std::size_t>& raw) {
    const std::string_view text = document.text;
    const PlainEdit& edit = *document.plain;
    auto was_raw = moved(document.raw_starts, edit);
    auto was_final = moved(document.final_starts, edit);
    if (!was_raw || !was_final) return std::nullopt;
    if (*was_raw == raw && !edit.blank) return was_final;  // Markdown reaches as it did
    // A part may start or stop starting only on the lines the edit touched and the line after.
    const std::string_view touched = lines_around(text, edit.begin, edit.new_end);
    const std::size_t from = static_cast<std::size_t>(touched.data() - text.data());
    const std::size_t to = from + touched.size() + 1;  // the start of the line after
    const auto outside = [&](const std::vector<std::size_t>& starts) {
      std::vector<std::size_t> out;
      std::copy_if(starts.begin(), starts.end(), std::back_inserter(out),
                   [&](std::size_t at) { return at < from || at > to; });
      return out;
    };
    if (outside(*was_raw) != outside(raw)) return std::nullopt;
    // The cuts around the touched lines, and the text between them.
    const auto after = std::upper_bound(was_final->begin(), was_final->end(), to);
    const std::size_t begin = *std::prev(std::upper_bound(was_final->begin(), after, from));
    const std::size_t end = after == was_final->end() ? text.size() : *after;
    if (has_markdown_reaching_past_blank_lines(text.substr(begin, end - begin))) {
      return std::nullopt;
    }
    std::vector<std::size_t> cuts(was_final->begin(),
                                  std::upper_bound(was_final->begin(), after, begin));
    for (std::size_t at : raw) {
      if (at > begin && at < end) cuts.push_back(at);
    }
    cuts.insert(cuts.end(), after, was_final->end());
    return cuts;
  }

  /// The rule findings of a text as a check of it makes them.
  std::vector<Finding> rule_findings(std::string_view text, Markup markup) const {
    std::vector<Finding> findings;
    const RuleCheck rules(pipeline->rule_engine());
    if (settings.careful) {
      rules.run(mendwise::Document(text, markup), findings);
    } else {
      rules.run(mendwise::Document(text), findings);
    }
    return findings;
  }

  /// Leaves out of `starts` the cuts that a rule reaches across: a match that runs over the
  /// blank lines, or one that the start of the text makes or unmakes.
  std::vector<std::size_t> rule_cuts(Document& document, std::vector<std::size_t> starts,
                                     CutCache& old) {
    // A cut left out makes a part longer: its neighbours are compared again with it.
    for (std::size_t before = 0; before != starts.size();) {
      before = starts.size();
      starts = kept_cuts(document, starts, old);
    }
    return starts;
  }

  std::vector<std::size_t> kept_cuts(Document& document, const std::vector<std::size_t>& starts,
                                     const CutCache& old) const {
    const std::string_view text = document.text;
    std::vector<std::size_t> kept = {0};
    const std::hash<std::string_view> hash;
    // The part before, when it was the last `after`: its hash, and its rule findings when the
    // rules were run on it.
    std::size_t last_after = 0;
    std::optional<std::vector<Finding>> after_findings;
    for (std::size_t i = 1; i < starts.size(); ++i) {
      const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
      const std::string_view before = text.substr(kept.back(), starts[i] - kept.back());
      const std::string_view after = text.substr(starts[i], end - starts[i]);
      const bool again = i > 1 && kept.back() == starts[i - 1];
      const std::size_t before_hash = again ? last_after : hash(before);
      std::optional<std::vector<Finding>> before_findings = std::move(after_findings);
      after_findings.reset();
      if (!again) before_findings.reset();
      last_after = hash(after);
      const Cut cut{before_hash, last_after, before.size(), after.size()};
      bool clean = false;
      if (auto in = document.cuts.find(cut); in != document.cuts.end()) {
        clean = in->second;
      } else if (auto was = old.find(cut); was != old.end()) {
        clean = was->second;
        document.cuts.emplace(cut, clean);
      } else {
        if (!before_findings) before_findings = rule_findings(before, document.markup);
        after_findings = rule_findings(after, document.markup);
        clean = rules_agree(before, *before_findings, after, *after_findings, document.markup);
        document.cuts.emplace(cut, clean);
      }
      if (clean) kept.push_back(starts[i]);
    }
    return kept;
  }

  /// Whether the rules find in `before` and `after` together what they find in each alone
  /// (`before_findings`, `after_findings`).
  bool rules_agree(std::string_view before, const std::vector<Finding>& before_findings,
                   std::string_view after, const std::vector<Finding>& after_findings,
                   Markup markup) const {
    const auto key = [](const Finding& m) {
      return std::tuple(m.offset, m.length, m.rule_id.view(), m.suggestion);
    };
    const std::string both = std::string(before) + std::string(after);
    std::vector<Finding> apart = before_findings;
    for (const Finding& m : after_findings) {
      apart.emplace_back(m).offset += before.size();
    }
    std::vector<Finding> together = rule_findings(both, markup);
    if (apart.size() != together.size()) return false;
    const auto by_key = [&](const Finding& a, const Finding& b) { return key(a) < key(b); };
    std::sort(apart.begin(), apart.end(), by_key);
    std::sort(together.begin(), together.end(), by_key);
    return std::equal(apart.begin(), apart.end(), together.begin(),
                      [&](const Finding& a, const Finding& b) { return key(a) == key(b); });
  }

  /// Cuts the document at `starts`, checks the parts not checked before and settles the
  /// document density.
  void update_parts(Document& document, const std::vector<std::size_t>& starts, PartCache& old) {
    const std::string_view text = document.text;
    std::vector<Part> parts;
    parts.reserve(starts.size());
    const std::optional<double> density = document_density(document.parts);
    for (std::size_t i = 0; i < starts.size(); ++i) {
      Part part{starts[i], i + 1 < starts.size() ? starts[i + 1] : text.size(), nullptr};
      const std::string_view piece = text.substr(part.begin, part.end - part.begin);
      if (auto in = document.cache.find(piece); in != document.cache.end()) {
        part.checked = in->second;
      } else if (auto was = old.find(piece); was != old.end()) {
        part.checked = was->second;
        document.cache.insert(old.extract(was));
      } else {
        part.checked = check_part(piece, document.markup, density);
        document.cache.emplace(piece, part.checked);
      }
      parts.push_back(std::move(part));
    }
    if (settings.careful) count_words(document, parts);
    document.parts = std::move(parts);
  }

  /// Checks again the parts judged by a document density that decides or reads otherwise than
  /// the document's; checking them does not change it.
  void settle_density(Document& document) {
    const std::string_view text = document.text;
    const std::optional<double> now = document_density(document.parts);
    if (!now) return;
    std::vector<Part> parts = document.parts;
    for (Part& part : parts) {
      const CheckedPart& checked = *part.checked;
      if (!checked.facts.density_used ||
          RewritingEvidence::same_judgement(*checked.density, *now)) {
        continue;
      }
      const std::string_view piece = text.substr(part.begin, part.end - part.begin);
      auto in = document.cache.find(piece);
      if (!RewritingEvidence::same_judgement(*in->second->density, *now)) {
        in->second = check_part(piece, document.markup, now);
      }
      part.checked = in->second;
    }
    count_words(document, parts);
    document.parts = std::move(parts);
  }

  static std::optional<double> document_density(const std::vector<Part>& parts) {
    if (parts.empty()) return std::nullopt;
    std::vector<double> weights;
    std::size_t words = 0;
    for (const Part& part : parts) {
      const DocumentFacts& facts = part.checked->facts;
      weights.insert(weights.end(), facts.evidence_weights.begin(), facts.evidence_weights.end());
      words += facts.evidence_words;
    }
    return RewritingEvidence::density(weights, words);
  }

  /// Brings the document's word counts from its old parts to `parts`.
  static void count_words(Document& document, const std::vector<Part>& parts) {
    // Only the parts between those the two have in common at their ends differ.
    const std::vector<Part>& was = document.parts;
    const std::size_t most = std::min(was.size(), parts.size());
    std::size_t head = 0, tail = 0;
    while (head < most && was[head].checked == parts[head].checked) ++head;
    while (tail < most - head &&
           was[was.size() - 1 - tail].checked == parts[parts.size() - 1 - tail].checked) {
      ++tail;
    }
    std::unordered_map<const CheckedPart*, int> change;
    for (std::size_t i = head; i + tail < was.size(); ++i) --change[was[i].checked.get()];
    for (std::size_t i = head; i + tail < parts.size(); ++i) ++change[parts[i].checked.get()];
    for (const auto& [checked, times] : change) {
      if (times == 0) continue;
      for (const auto& [word, n] : checked->facts.unknown_words) {
        add_count(document.unknown_words, word, n * times);
      }
      for (const std::string& word : checked->facts.protected_words) {
        add_count(document.protected_words, word, times);
      }
    }
  }

  static void add_count(std::unordered_map<std::string, int>& counts, const std::string& word,
                        int n) {
    auto [it, added] = counts.try_emplace(word, 0);
    it->second += n;
    if (it->second == 0) counts.erase(it);
  }

  /// Whether the parts, checked alone, protect what the whole text protects.
  /// `starts` without the cuts around each place where the parts, checked alone, protect other
  /// text than the whole text does (a fence or an HTML block reaching over blank lines): those
  /// from the part where it begins to the end of what is protected there. The same `starts`
  /// when they protect the same.
  static std::vector<std::size_t> join_where_protection_differs(
      const Document& document, const std::vector<ByteSpan>& whole,
      const std::vector<std::size_t>& starts) {
    std::vector<ByteSpan> joined;
    for (const Part& part : document.parts) {
      for (const ByteSpan& span : part.checked->protected_) {
        joined.push_back({span.begin + part.begin, span.end + part.begin});
      }
    }
    if (joined == whole) return starts;
    // Every place where the two differ, in one sweep: a span of one that the other lacks.
    std::vector<bool> cut_out(starts.size(), false);
    auto join = [&](std::size_t from, std::size_t to) {
      // The part that holds `from`: its own cut goes, and those up to `to`.
      const std::size_t holder =
          static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), from) -
                                   starts.begin()) -
          1;
      for (std::size_t k = std::max<std::size_t>(holder, 1); k < starts.size() && starts[k] <= to;
           ++k) {
        cut_out[k] = true;
      }
    };
    std::size_t i = 0, j = 0;
    while (i < joined.size() || j < whole.size()) {
      if (i < joined.size() && j < whole.size() && joined[i] == whole[j]) {
        ++i;
        ++j;
      } else if (j == whole.size() || (i < joined.size() && joined[i].begin < whole[j].begin)) {
        join(joined[i].begin, joined[i].end);
        ++i;
      } else if (i == joined.size() || whole[j].begin < joined[i].begin) {
        join(whole[j].begin, whole[j].end);
        ++j;
      } else {
        join(whole[j].begin, std::max(whole[j].end, joined[i].end));
        ++i;
        ++j;
      }
    }
    std::vector<std::size_t> kept;
    for (std::size_t k = 0; k < starts.size(); ++k) {
      if (!cut_out[k]) kept.push_back(starts[k]);
    }
    if (kept.size() == starts.size()) return {0};
    return kept;
  }

  /// The findings of all parts at their places in the document, without the words ignored in
  /// this session and, in a careful run, the unknown words that are terms of the document.
  std::vector<Finding> compose(const Document& document) const {
    std::vector<Finding> all;
    each_finding(document, [&](const Part& part, std::size_t i) {
      Finding& placed = all.emplace_back(part.checked->findings[i]);
      placed.offset += part.begin;
    });
    return all;
  }

  /// Calls `use(part, i)` for each finding of the parts that `compose` keeps, in order.
  template <class Use>
  void each_finding(const Document& document, Use&& use) const {
    for (const Part& part : document.parts) {
      const CheckedPart& checked = *part.checked;
      // A word reported in the part is a term when written elsewhere or protected anywhere.
      std::vector<std::size_t> terms;
      for (const auto& [at, word] : checked.facts.reported_words) {
        const auto written = document.unknown_words.find(word);
        const int here = checked.facts.unknown_words.at(word);
        if ((written != document.unknown_words.end() && written->second > here) ||
            document.protected_words.contains(word)) {
          terms.push_back(at);
        }
      }
      for (std::size_t i = 0; i < checked.findings.size(); ++i) {
        const Finding& m = checked.findings[i];
        if (m.category == RuleCategory::Spelling) {
          if (!terms.empty() && std::binary_search(terms.begin(), terms.end(), m.offset)) continue;
          if (!session_words.empty() && session_words.contains(text::to_lower(m.original))) {
            continue;
          }
        }
        use(part, i);
      }
    }
  }

  json range(const LineIndex& index, std::size_t begin, std::size_t end) const {
    const Position a = index.position(begin, encoding);
    const Position b = index.position(end, encoding);
    return {{"start", {{"line", a.line}, {"character", a.character}}},
            {"end", {{"line", b.line}, {"character", b.character}}}};
  }

  std::size_t offset(const LineIndex& index, const json& position) const {
    return index.offset(
        {position.at("line").get<std::size_t>(), position.at("character").get<std::size_t>()},
        encoding);
  }

  json diagnostic(const LineIndex& index, const Finding& m) const {
    return {{"range", range(index, m.offset, m.offset + m.length)},
            {"severity", severity_code(m.severity)},
            {"code", m.rule_id.view()},
            {"source", "mendwise"},
            {"message", m.description.view()}};
  }

  /// The publishDiagnostics notification of a checked document, as `notification` writes it
  /// (members in order of name), from the parts' diagnostics with their lines moved.
  std::string diagnostics(const std::string& uri, Document& document) const {
    document.lines.rebind(document.text);
    std::string out =
        R"({"jsonrpc":"2.0","method":"textDocument/publishDiagnostics","params":{"diagnostics":[)";
    const Part* last = nullptr;
    std::size_t first_line = 0;
    bool first = true;
    each_finding(document, [&](const Part& part, std::size_t i) {
      const Finding& m = part.checked->findings[i];
      if (!reported(m.severity, settings.threshold)) return;
      if (&part != last) {
        last = &part;
        first_line = document.lines.line(part.begin);
      }
      const Shown& shown = part.checked->shown[i];
      if (!first) out += ',';
      first = false;
      out += shown.head;
      out += R"(,"range":{"end":{"character":)";
      out += std::to_string(shown.end_character);
      out += R"(,"line":)";
      out += std::to_string(first_line + shown.end_line);
      out += R"(},"start":{"character":)";
      out += std::to_string(shown.start_character);
      out += R"(,"line":)";
      out += std::to_string(first_line + shown.start_line);
      out += R"(}},"severity":)";
      out += std::to_string(severity_code(m.severity));
      out += R"(,"source":"mendwise"})";
    });
    out += R"(],"uri":)";
    out += dump(uri);
    if (document.version.is_number_integer()) {
      out += R"(,"version":)";
      out += dump(document.version);
    }
    out += "}}";
    return out;
  }

  json initialize(const json& params) {
    const json& offered = member(params, {"capabilities", "general", "positionEncodings"});
    encoding = Encoding::Utf16;
    if (offered.is_array() && std::find(offered.begin(), offered.end(), "utf-8") != offered.end()) {
      encoding = Encoding::Utf8;
    }
    std::optional<fs::path> root;
    const json& folders = member(params, {"workspaceFolders"});
    if (folders.is_array() && !folders.empty() && member(folders[0], {"uri"}).is_string()) {
      root = uri_path(folders[0]["uri"].get<std::string>());
    } else if (const json& uri = member(params, {"rootUri"}); uri.is_string()) {
      root = uri_path(uri.get<std::string>());
    } else if (const json& path = member(params, {"rootPath"}); path.is_string()) {
      root = fs::path(path.get<std::string>());
    }
    if (const auto& rule_file = options.command_line.rule_file) {
      left_out_rules = leave_out_problem_rules(options.rules, *rule_file);
    }
    init_options = member(params, {"initializationOptions"});
    // The workspace's project configuration: the nearest ".mendwiserc" from the workspace
    // folder up, else the user's file. One that cannot be read is shown, and the plain reading
    // used instead.
    std::error_code ec;
    const fs::path folder = root ? *root : fs::current_path(ec);
    const std::optional<fs::path> file = Config::project_file(folder);
    workspace_project = file ? file->string() : std::string();
    Profile& workspace = profiles[workspace_project];
    auto read = Config::find_project(folder);
    if (!read) problem(read.error().message);
    workspace.config = read ? *std::move(read) : root ? Config::load(*root) : Config::load();
    settle(workspace);
    phase = Phase::Running;

    json server_info = {{"name", "mendwise"}};
    if (!options.version.empty()) server_info["version"] = options.version;
    return {{"capabilities",
             {{"positionEncoding", encoding == Encoding::Utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync",
               {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
              {"codeActionProvider", {{"codeActionKinds", {"quickfix", kFixAllKind}}}},
              {"executeCommandProvider", {{"commands", {kAddWordCommand, kIgnoreWordCommand}}}}}},
            {"serverInfo", std::move(server_info)}};
  }

  void open(const json& params) {
    const json& item = params.at("textDocument");
    const std::string uri = item.at("uri").get<std::string>();
    const std::string language = item.value("languageId", "");
    if (!supported(language, uri)) return;
    Document& document = documents[uri];
    document = Document{};
    document.text = item.at("text").get<std::string>();
    document.lines = LineIndex(document.text);
    document.version = member(item, {"version"});
    document.markup = markup_of(language, uri);
    document.profile = &project_of(uri);
  }

  void change(const json& params) {
    const json& item = params.at("textDocument");
    auto found = documents.find(item.at("uri").get<std::string>());
    if (found == documents.end()) return;
    Document& document = found->second;
    for (const json& change : params.at("contentChanges")) {
      if (const json& range = member(change, {"range"}); range.is_object()) {
        LineIndex& index = document.lines;
        index.rebind(document.text);
        const std::size_t begin = offset(index, range.at("start"));
        const std::size_t end = std::max(begin, offset(index, range.at("end")));
        const std::string inserted = change.at("text").get<std::string>();
        const std::string_view before = lines_around(document.text, begin, end);
        const bool plain = plain_lines(document.text, before);
        const bool blank = has_blank_line(before);
        document.text.replace(begin, end - begin, inserted);
        index.replace(document.text, begin, end, begin + inserted.size());
        const std::string_view after = lines_around(document.text, begin, begin + inserted.size());
        const PlainEdit edit{begin, end, begin + inserted.size(), blank || has_blank_line(after)};
        if (plain && plain_lines(document.text, after)) {
          document.plain = edit;
        } else {
          document.plain.reset();
        }
        ++document.edits;
      } else {
        document.text = change.at("text").get<std::string>();
        document.lines = LineIndex(document.text);
        document.plain.reset();
        ++document.edits;
      }
    }
    document.version = member(item, {"version"});
    document.dirty = true;
    document.published = false;
  }

  json code_actions(const json& params) {
    const std::string uri = params.at("textDocument").at("uri").get<std::string>();
    json actions = json::array();
    auto found = documents.find(uri);
    if (found == documents.end()) return actions;
    Document& document = found->second;
    if (document.dirty) check(document);
    activate(*document.profile);
    document.lines.rebind(document.text);
    const LineIndex& index = document.lines;
    const std::size_t begin = offset(index, params.at("range").at("start"));
    const std::size_t end = offset(index, params.at("range").at("end"));
    const json& only = member(params, {"context", "only"});

    for (const Finding& m : reported_findings(document)) {
      if (m.offset > end || m.offset + m.length < begin) continue;
      if (!wanted(only, "quickfix")) break;
      const json diagnostics = json::array({diagnostic(index, m)});
      if (m.suggestion) {
        // A fix the careful run was not sure of is offered apart: never preferred, so that an
        // editor's "fix all preferred" does not apply it.
        const bool held = m.applied == Applied::Held;
        const std::string title =
            (m.suggestion->empty() ? "Remove '" + std::string(m.original) + "'"
                                   : "Replace with '" + *m.suggestion + "'") +
            (held ? " (not certain)" : "");
        json edit = {{"range", range(index, m.offset, m.offset + m.length)},
                     {"newText", *m.suggestion}};
        actions.push_back({{"title", title},
                           {"kind", "quickfix"},
                           {"diagnostics", diagnostics},
                           {"isPreferred", !held},
                           {"edit", {{"changes", {{uri, json::array({std::move(edit)})}}}}}});
      }
      if (m.category == RuleCategory::Spelling) {
        const std::pair<const char*, std::string> commands[] = {
            {kAddWordCommand,
             "Add '" + std::string(m.original) + "' to the " +
                 (settings.word_list ? "project word list" : "personal dictionary")},
            // Both commands keep the word in the same file: the title says which.
            {kIgnoreWordCommand,
             "Ignore '" + std::string(m.original) + "' " +
                 (settings.word_list ? "in this project" : "everywhere (personal dictionary)")}};
        for (const auto& [command, title] : commands) {
          actions.push_back({{"title", title},
                             {"kind", "quickfix"},
                             {"diagnostics", diagnostics},
                             {"command",
                              {{"title", title},
                               {"command", command},
                               {"arguments", {m.original.view(), uri}}}}});
        }
      }
    }
    if (!document.fixed) document.fixed = apply_fixes(document.text, compose(document));
    if (wanted(only, kFixAllKind) && *document.fixed != document.text) {
      const Splice edit = splice(document.text, *document.fixed);
      actions.push_back({{"title", "Fix all mendwise findings"},
                         {"kind", kFixAllKind},
                         {"edit",
                          {{"changes",
                            {{uri, json::array({{{"range", range(index, edit.begin, edit.end)},
                                                 {"newText", edit.replacement}}})}}}}}});
    }
    return actions;
  }

  /// Returns an error message for a command it does not know or a word it refuses.
  std::optional<std::string> execute(const json& params) {
    const std::string command = params.at("command").get<std::string>();
    if (command != kAddWordCommand && command != kIgnoreWordCommand) {
      return "unknown command '" + command + "'";
    }
    const std::string word = params.at("arguments").at(0).get<std::string>();
    // A line break would make two entries of the word file, an empty word an empty one.
    if (auto refused = word_refusal(word)) {
      return (command == kAddWordCommand ? "cannot add the word to the personal dictionary: "
                                         : "cannot ignore the word: ") +
             *refused;
    }
    // Both are kept for later sessions: in the project word list of the document's project
    // (the document's URI follows the word), else the personal word file.
    const json& arguments = params.at("arguments");
    Profile& target = arguments.size() > 1 && arguments[1].is_string()
                          ? project_of(arguments[1].get<std::string>())
                          : project(workspace_project);
    target.dictionary.add_word(word);
    session_words.insert(text::to_lower(word));
    // The words are dropped after the check: the parts' findings stand.
    mark_all(false);
    return std::nullopt;
  }

  void request(const json& id, const std::string& method, const json& params, Output& out) {
    if (method == "initialize") {
      if (phase != Phase::Uninitialized) {
        out.messages.push_back(error_message(id, kInvalidRequest, "already initialized"));
        return;
      }
      out.messages.push_back(result_message(id, initialize(params)));
      // After the answer: the client may only be told things once it has it.
      constexpr int kWarning = 2;
      for (const std::string& report : left_out_rules) {
        out.messages.push_back(
            notification("window/logMessage", {{"type", kWarning}, {"message", report}}));
        out.log.push_back("mendwise: " + report);
      }
      show_problems(out);
      if (!left_out_rules.empty()) {
        const std::size_t n = left_out_rules.size();
        out.messages.push_back(notification(
            "window/showMessage",
            {{"type", kWarning},
             {"message", "mendwise: " + std::to_string(n) + (n == 1 ? " rule" : " rules") + " of " +
                             *options.command_line.rule_file + " left out, see the log for why"}}));
      }
      return;
    }
    if (phase == Phase::Uninitialized) {
      out.messages.push_back(error_message(id, kServerNotInitialized, "not initialized"));
      return;
    }
    if (phase == Phase::ShutDown) {
      out.messages.push_back(error_message(id, kInvalidRequest, "the server is shutting down"));
      return;
    }
    if (method == "shutdown") {
      phase = Phase::ShutDown;
      out.messages.push_back(result_message(id, nullptr));
    } else if (method == "textDocument/codeAction") {
      out.messages.push_back(result_message(id, code_actions(params)));
    } else if (method == "workspace/executeCommand") {
      if (auto failed = execute(params)) {
        out.messages.push_back(error_message(id, kInvalidParams, *failed));
      } else {
        out.messages.push_back(result_message(id, nullptr));
      }
    } else {
      out.messages.push_back(error_message(id, kMethodNotFound, "unknown method '" + method + "'"));
    }
  }

  void notify(const std::string& method, const json& params, Output& out) {
    if (phase != Phase::Running) return;  // dropped, as the protocol says
    if (method == "textDocument/didOpen") {
      open(params);
    } else if (method == "textDocument/didChange") {
      change(params);
    } else if (method == "textDocument/didSave") {
      auto found = documents.find(params.at("textDocument").at("uri").get<std::string>());
      if (found == documents.end()) return;
      if (const json& text = member(params, {"text"}); text.is_string()) {
        found->second.text = text.get<std::string>();
        found->second.lines = LineIndex(found->second.text);
        found->second.plain.reset();
        ++found->second.edits;
      }
      found->second.dirty = true;
      found->second.published = false;
    } else if (method == "textDocument/didClose") {
      const std::string uri = params.at("textDocument").at("uri").get<std::string>();
      if (documents.erase(uri) > 0) {
        out.messages.push_back(notification("textDocument/publishDiagnostics",
                                            {{"uri", uri}, {"diagnostics", json::array()}}));
      }
    } else if (method == "workspace/didChangeConfiguration") {
      client_settings = member(params, {"settings"});
      settle_all();
    }
  }
};

Server::Server(ServerOptions options) : state_(std::make_unique<State>(std::move(options))) {}
Server::~Server() = default;

void Server::handle(std::string_view body, Output& out) {
  State& s = *state_;
  const json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    out.messages.push_back(error_message(nullptr, kParseError, "the message is not JSON"));
    out.log.push_back("mendwise: a message that is not JSON");
    return;
  }
  const json& method = member(message, {"method"});
  const json& id = member(message, {"id"});
  const bool has_id = message.is_object() && message.contains("id");
  if (!method.is_string()) {
    // A response to a request of ours (the server sends none) needs no answer.
    if (message.is_object() && has_id &&
        (message.contains("result") || message.contains("error"))) {
      return;
    }
    out.messages.push_back(error_message(id.is_number_integer() || id.is_string() ? id : json(),
                                         kInvalidRequest, "not a request or notification"));
    return;
  }
  if (has_id && !id.is_number_integer() && !id.is_string()) {
    out.messages.push_back(error_message(nullptr, kInvalidRequest, "the id is not valid"));
    return;
  }
  const std::string& name = method.get_ref<const std::string&>();
  if (name == "exit") {
    s.exit_status = s.phase == State::Phase::ShutDown ? 0 : 1;
    return;
  }
  const json& params = member(message, {"params"});
  try {
    if (has_id) {
      s.request(id, name, params, out);
    } else {
      s.notify(name, params, out);
    }
  } catch (const json::exception& e) {
    if (has_id) out.messages.push_back(error_message(id, kInvalidParams, e.what()));
    out.log.push_back("mendwise: " + name + ": " + e.what());
  } catch (const std::exception& e) {
    if (has_id) out.messages.push_back(error_message(id, kInternalError, e.what()));
    out.log.push_back("mendwise: " + name + ": " + e.what());
  }
  // A document of another project may have brought the problems of its configuration.
  if (s.phase != State::Phase::Uninitialized) s.show_problems(out);
}

void Server::handle(const Frame& frame, Output& out) {
  switch (frame.kind) {
    case Frame::Kind::Body:
      return handle(frame.body, out);
    case Frame::Kind::BadHeader:
      out.messages.push_back(
          error_message(nullptr, kParseError, "the message header has no valid Content-Length"));
      out.log.push_back("mendwise: a message header without a valid Content-Length");
      return;
    case Frame::Kind::TooLarge: {
      const std::string what = "the message of " + std::to_string(frame.length) +
                               " bytes is larger than the limit of " +
                               std::to_string(state_->options.max_body) + " bytes";
      out.messages.push_back(error_message(nullptr, kInvalidRequest, what));
      out.log.push_back("mendwise: " + what + "; skipped");
      return;
    }
  }
}

void Server::publish_pending(Output& out) {
  State& s = *state_;
  for (auto& [uri, document] : s.documents) {
    if (document.published) continue;
    if (document.dirty) s.check(document);
    document.published = true;
    out.messages.push_back(s.diagnostics(uri, document));
  }
}

std::optional<int> Server::exit_status() const { return state_->exit_status; }

int Server::status_at_end_of_input() const {
  return state_->phase == State::Phase::ShutDown ? 0 : 1;
}

}  // namespace mendwise::lsp
