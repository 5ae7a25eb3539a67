// A scripted client for the server core: messages in as JSON, replies out as JSON, in a
// scratch folder with its own HOME and XDG_CONFIG_HOME (the personal word file lands there).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "file_handler/test_util.h"
#include "lsp/lsp.h"

namespace mendwise::lsp::test {

using json = nlohmann::json;

/// Points HOME and XDG_CONFIG_HOME into a scratch folder while it lives.
class ScratchHome {
 public:
  ScratchHome() {
    save("HOME", (dir_ / "home").string());
    save("XDG_CONFIG_HOME", (dir_ / "xdg").string());
    std::filesystem::create_directories(dir_ / "home");
    std::filesystem::create_directories(dir_ / "xdg");
    std::filesystem::create_directories(dir_ / "work");
  }
  ~ScratchHome() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  const mendwise::testing::TempDir& dir() const { return dir_; }
  std::string work_uri() const { return "file://" + (dir_ / "work").string(); }

 private:
  void save(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  mendwise::testing::TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline ServerOptions default_options() {
  ServerOptions options;
  options.rules = load_embedded_rules();
  options.version = "test";
  return options;
}

class Client {
 public:
  explicit Client(ServerOptions options = default_options()) : server_(std::move(options)) {}

  std::vector<json> raw(std::string_view body) {
    Output out;
    server_.handle(body, out);
    return parse(out);
  }
  std::vector<json> send(const json& message) { return raw(message.dump()); }

  /// A request's one reply.
  json request(const std::string& method, const json& params) {
    const int id = ++last_id_;
    std::vector<json> replies =
        send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}});
    EXPECT_EQ(replies.size(), 1u) << method;
    if (replies.empty()) return {};
    EXPECT_EQ(replies[0]["id"], id);
    return replies[0];
  }
  std::vector<json> notify(const std::string& method, const json& params) {
    return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  /// The messages the server sends when no further message is waiting.
  std::vector<json> idle() {
    Output out;
    server_.publish_pending(out);
    return parse(out);
  }

  json initialize(json params = json::object()) {
    if (!params.contains("capabilities")) params["capabilities"] = json::object();
    json reply = request("initialize", params);
    notify("initialized", json::object());
    return reply;
  }
  void open(const std::string& uri, const std::string& text,
            const std::string& language = "markdown", int version = 1) {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", language}, {"version", version}, {"text", text}}}});
  }
  /// The diagnostics of the one document published now.
  json diagnostics() {
    std::vector<json> sent = idle();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.empty()) return {};
    EXPECT_EQ(sent[0]["method"], "textDocument/publishDiagnostics");
    return sent[0]["params"];
  }

  Server& server() { return server_; }

 private:
  static std::vector<json> parse(const Output& out) {
    std::vector<json> messages;
    for (const std::string& body : out.messages) {
      messages.push_back(json::parse(body));
      // Every message is written in one form: members in order of name, no spaces.
      EXPECT_EQ(body, messages.back().dump(-1, ' ', false, json::error_handler_t::replace));
    }
    return messages;
  }
  Server server_;
  int last_id_ = 0;
};

/// `text` with the edits of one document (non-overlapping, any order) applied, positions in
/// `encoding`.
inline std::string apply_edits(std::string text, const json& edits, Encoding encoding) {
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> spans;
  const LineIndex index(text);
  auto offset = [&](const json& p) {
    return index.offset({p["line"].get<std::size_t>(), p["character"].get<std::size_t>()},
                        encoding);
  };
  for (const json& edit : edits) {
    spans.emplace_back(offset(edit["range"]["start"]), offset(edit["range"]["end"]),
                       edit["newText"].get<std::string>());
  }
  std::sort(spans.begin(), spans.end(),
            [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
  for (const auto& [begin, end, replacement] : spans) text.replace(begin, end - begin, replacement);
  return text;
}

}  // namespace mendwise::lsp::test
