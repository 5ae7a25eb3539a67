// The protocol's state machine: the lifecycle (initialize, shutdown, exit), the open documents
// and their changes, diagnostics, code actions and the word commands.
//
// The pipeline is built at `initialize`, when the workspace folder and so its configuration
// are known, with the rules of the run the server performs: the careful run's own rules
// beside the others when it runs carefully (as `mendwise --careful` loads them), without
// them when the configuration or the client turns the careful run off. It is kept until
// that setting changes. A document is checked only when its
// diagnostics are due (publish_pending) or a code action needs its findings, so a burst of
// changes costs one check. Words ignored or added during the session are dropped from the
// findings after the check; the pipeline stays as it was built.
#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "careful/careful.h"
#include "config/config.h"
#include "lsp/lsp.h"
#include "markup/markup.h"
#include "personal_dictionary/personal_dictionary.h"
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

struct Document {
  std::string text;
  json version;  // the client's number, or null
  Markup markup = Markup::Text;
  bool dirty = true;              // to be checked again
  bool published = false;         // its diagnostics were sent since it changed
  std::vector<Finding> findings;  // those reported: after the severity and word filters
  std::string fixed;              // the text with every fix of the run applied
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
  Config config;
  json init_options, client_settings;
  Settings settings = server_defaults();
  std::optional<Pipeline> pipeline;
  bool pipeline_careful = false;  // whether `pipeline` holds the careful run's rules
  std::optional<CarefulPolicy> policy;
  PersonalDictionary dictionary;
  std::set<std::string> session_words;  // lower-cased: ignored or added in this session
  std::map<std::string, Document, std::less<>> documents;
  std::vector<std::string> left_out_rules;   // reports of the rules left out at `initialize`
  std::vector<std::string> config_problems;  // what the project configuration gets wrong

  void problem(std::string message) {
    if (std::find(config_problems.begin(), config_problems.end(), message) ==
        config_problems.end()) {
      config_problems.push_back(std::move(message));
    }
  }

  void mark_all() {
    for (auto& [uri, document] : documents) {
      document.dirty = true;
      document.published = false;
    }
  }

  // Settings: the command line and the configuration file, then the client's options.
  void settle() {
    const SettingsLayer clients[] = {client_layer(init_options), client_layer(client_settings)};
    // A project configuration that gets a value wrong is shown, and read as the command-line
    // run reads a configuration instead.
    auto project =
        resolve_project_settings(server_defaults(), config, options.command_line, clients);
    if (!project) problem(project.error().message);
    settings = project ? *std::move(project)
                       : resolve_settings(server_defaults(), config, options.command_line, clients);
    if (dictionary.target() != settings.word_list.value_or(dictionary.word_file())) {
      dictionary = PersonalDictionary(settings.word_list);
      policy.reset();
    }
    const bool careful = settings.careful;
    if (careful && (!policy || policy->variant() != settings.variant)) {
      policy.emplace(dictionary.words(), settings.variant);
    }
    if (!pipeline || pipeline_careful != careful) {
      std::vector<Rule> rules = options.rules;
      if (careful) {
        rules.insert(rules.end(), options.careful_rules.begin(), options.careful_rules.end());
      }
      for (const fs::path& file : settings.extra_rules) {
        auto more = load_rules(file);
        if (!more) {
          problem(config.where("extra_rules") + ": rule file " + file.string() + ": " +
                  more.error().message);
          continue;
        }
        rules.insert(rules.end(), more->begin(), more->end());
      }
      pipeline.reset();  // one pipeline at a time
      pipeline.emplace(std::move(rules), settings.ignore_words);
      pipeline_careful = careful;
    }
    for (const auto& [id, level] : settings.rule_levels) {
      if (!pipeline->knows_rule(id)) {
        problem(config.where("rules." + id) + ": no rule has the id '" + id + "'");
      }
    }
    mark_all();
  }

  void check(Document& document) {
    CorrectionResult result =
        settings.careful
            ? pipeline->run(document.text, *policy, document.markup, settings.rule_levels)
            : pipeline->run(document.text);
    const std::size_t before = result.matches.size();
    std::erase_if(result.matches, [&](const Finding& m) {
      return m.category == RuleCategory::Spelling &&
             session_words.contains(text::to_lower(m.original));
    });
    document.fixed = result.matches.size() == before ? std::move(result.corrected)
                                                     : apply_fixes(document.text, result.matches);
    std::erase_if(result.matches,
                  [&](const Finding& m) { return !reported(m.severity, settings.threshold); });
    // A fix the careful run held back stays with its finding: it is offered, but not
    // preferred, and "fix all" (document.fixed) leaves it out.
    // The findings are kept until the next check, beyond the text they were made from.
    own_texts(result.matches);
    document.findings = std::move(result.matches);
    document.dirty = false;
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

  std::string diagnostics(const std::string& uri, const Document& document) const {
    const LineIndex index(document.text);
    json list = json::array();
    for (const Finding& m : document.findings) list.push_back(diagnostic(index, m));
    json params = {{"uri", uri}, {"diagnostics", std::move(list)}};
    if (document.version.is_number_integer()) params["version"] = document.version;
    return notification("textDocument/publishDiagnostics", std::move(params));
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
    // The project configuration: the nearest ".mendwiserc" from the workspace folder up, else
    // the user's file. One that cannot be read is shown, and the plain reading used instead.
    std::error_code ec;
    auto project = Config::find_project(root ? *root : fs::current_path(ec));
    if (!project) problem(project.error().message);
    config = project ? *std::move(project) : root ? Config::load(*root) : Config::load();
    if (const auto& rule_file = options.command_line.rule_file) {
      left_out_rules = leave_out_problem_rules(options.rules, *rule_file);
    }
    init_options = member(params, {"initializationOptions"});
    settle();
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
    document.version = member(item, {"version"});
    document.markup = markup_of(language, uri);
  }

  void change(const json& params) {
    const json& item = params.at("textDocument");
    auto found = documents.find(item.at("uri").get<std::string>());
    if (found == documents.end()) return;
    Document& document = found->second;
    for (const json& change : params.at("contentChanges")) {
      if (const json& range = member(change, {"range"}); range.is_object()) {
        const LineIndex index(document.text);
        const std::size_t begin = offset(index, range.at("start"));
        const std::size_t end = std::max(begin, offset(index, range.at("end")));
        document.text.replace(begin, end - begin, change.at("text").get<std::string>());
      } else {
        document.text = change.at("text").get<std::string>();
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
    const LineIndex index(document.text);
    const std::size_t begin = offset(index, params.at("range").at("start"));
    const std::size_t end = offset(index, params.at("range").at("end"));
    const json& only = member(params, {"context", "only"});

    for (const Finding& m : document.findings) {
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
            {kIgnoreWordCommand, "Ignore '" + std::string(m.original) + "' in this workspace"}};
        for (const auto& [command, title] : commands) {
          actions.push_back(
              {{"title", title},
               {"kind", "quickfix"},
               {"diagnostics", diagnostics},
               {"command",
                {{"title", title}, {"command", command}, {"arguments", {m.original.view()}}}}});
        }
      }
    }
    if (wanted(only, kFixAllKind) && document.fixed != document.text) {
      const Splice edit = splice(document.text, document.fixed);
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
    // Both are kept for later sessions: in the project word list, else the personal word file.
    dictionary.add_word(word);
    session_words.insert(text::to_lower(word));
    mark_all();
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
      for (const std::string& report : config_problems) {
        constexpr int kError = 1;
        out.messages.push_back(notification(
            "window/showMessage", {{"type", kError}, {"message", "mendwise: " + report}}));
        out.log.push_back("mendwise: " + report);
      }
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
      settle();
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
