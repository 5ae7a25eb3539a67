// The built program as a client sees it: `mendwise --lsp` behind two pipes, driven by a
// script, every message it sends checked in order.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "client.h"

namespace mendwise::lsp::test {
namespace {

class Process {
 public:
  explicit Process(const ScratchHome& home) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      if (chdir((home.dir() / "work").c_str()) != 0) _exit(127);
      execl(MENDWISE_BIN, MENDWISE_BIN, "--lsp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    signal(SIGPIPE, SIG_IGN);
  }
  ~Process() {
    if (in_ >= 0) close(in_);
    close(out_);
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void write_raw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  static std::string frame(const json& message) {
    const std::string body = message.dump();
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  void send(const json& message) { write_raw(frame(message)); }
  void close_input() {
    close(in_);
    in_ = -1;
  }

  /// The next message, or null when nothing comes for thirty seconds or the output ends.
  json receive() {
    for (;;) {
      const std::size_t end = buffer_.find("\r\n\r\n");
      if (end != std::string::npos) {
        const std::string header = buffer_.substr(0, end);
        EXPECT_EQ(header.rfind("Content-Length: ", 0), 0u) << header;
        const std::size_t length = std::stoul(header.substr(16));
        if (buffer_.size() >= end + 4 + length) {
          json message = json::parse(buffer_.substr(end + 4, length));
          buffer_.erase(0, end + 4 + length);
          return message;
        }
      }
      if (!fill()) return nullptr;
    }
  }

  /// Whether the output ended (after everything sent was read).
  bool output_ended() { return buffer_.empty() && !fill(); }

  /// The exit status, waiting up to ten seconds.
  std::optional<int> wait() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      usleep(10000);
    }
    return std::nullopt;
  }

 private:
  bool fill() {
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) return false;
    char chunk[65536];
    const ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

json request(int id, const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
json notification(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}
json result(int id, const json& value) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", value}};
}
json error(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}
json range(std::size_t l1, std::size_t c1, std::size_t l2, std::size_t c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}
json diagnostic(const json& r, int severity, const std::string& code, const std::string& message) {
  return {{"range", r},
          {"severity", severity},
          {"code", code},
          {"source", "mendwise"},
          {"message", message}};
}
json published(const std::string& uri, int version, const json& diagnostics) {
  return notification("textDocument/publishDiagnostics",
                      {{"uri", uri}, {"version", version}, {"diagnostics", diagnostics}});
}

TEST(Protocol, ScriptedSession) {
  ScratchHome home;
  Process server(home);
  const std::string uri = home.work_uri() + "/notes.md";

  server.send(request(1, "textDocument/codeAction", json::object()));
  EXPECT_EQ(server.receive(), error(1, -32002, "not initialized"));

  server.send(
      request(2, "initialize",
              {{"processId", nullptr},
               {"rootUri", home.work_uri()},
               {"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}}));
  EXPECT_EQ(
      server.receive(),
      result(
          2,
          {{"capabilities",
            {{"positionEncoding", "utf-8"},
             {"textDocumentSync",
              {{"openClose", true}, {"change", 2}, {"save", {{"includeText", false}}}}},
             {"codeActionProvider", {{"codeActionKinds", {"quickfix", "source.fixAll.mendwise"}}}},
             {"executeCommandProvider",
              {{"commands", {"mendwise.addToDictionary", "mendwise.ignoreInWorkspace"}}}}}},
           {"serverInfo", {{"name", "mendwise"}, {"version", "0.1.0"}}}}));
  server.send(notification("initialized", json::object()));

  // Positions count UTF-8 bytes: "é" is two.
  server.send(notification("textDocument/didOpen",
                           {{"textDocument",
                             {{"uri", uri},
                              {"languageId", "markdown"},
                              {"version", 1},
                              {"text", "Caf\xC3\xA9 notes.\r\nIt could of been worse.\r\n"}}}}));
  EXPECT_EQ(server.receive(),
            published(uri, 1,
                      json::array({diagnostic(range(1, 3, 1, 11), 1, "grammar-preposition-could-of",
                                              "'Could of' should be 'could have'")})));

  // A burst of changes in one write: one check, of the last text.
  std::string burst;
  for (int version = 2; version <= 6; ++version) {
    burst += Process::frame(notification(
        "textDocument/didChange",
        {{"textDocument", {{"uri", uri}, {"version", version}}},
         {"contentChanges",
          {{{"range", range(0, 0, 0, 0)}, {"text", version == 6 ? "I recieve " : "x"}}}}}));
  }
  server.write_raw(burst);
  // The text is now "I recieve xxxxCafé notes.\r\nIt could of been worse.\r\n" (a word with
  // an inner capital is not reported in the careful run).
  EXPECT_EQ(server.receive(),
            published(uri, 6,
                      {diagnostic(range(0, 2, 0, 9), 2, "spelling-misspelled",
                                  "Possible misspelling: 'recieve'"),
                       diagnostic(range(1, 3, 1, 11), 1, "grammar-preposition-could-of",
                                  "'Could of' should be 'could have'")}));

  const json spelling =
      diagnostic(range(0, 2, 0, 9), 2, "spelling-misspelled", "Possible misspelling: 'recieve'");
  server.send(request(3, "textDocument/codeAction",
                      {{"textDocument", {{"uri", uri}}},
                       {"range", range(0, 4, 0, 4)},
                       {"context", {{"diagnostics", {spelling}}}}}));
  const std::string add = "Add 'recieve' to the personal dictionary";
  const std::string ignore = "Ignore 'recieve' in this workspace";
  EXPECT_EQ(
      server.receive(),
      result(3,
             {{{"title", "Replace with 'receive'"},
               {"kind", "quickfix"},
               {"diagnostics", json::array({spelling})},
               {"isPreferred", true},
               {"edit",
                {{"changes", {{uri, {{{"range", range(0, 2, 0, 9)}, {"newText", "receive"}}}}}}}}},
              {{"title", add},
               {"kind", "quickfix"},
               {"diagnostics", json::array({spelling})},
               {"command",
                {{"title", add},
                 {"command", "mendwise.addToDictionary"},
                 {"arguments", {"recieve"}}}}},
              {{"title", ignore},
               {"kind", "quickfix"},
               {"diagnostics", json::array({spelling})},
               {"command",
                {{"title", ignore},
                 {"command", "mendwise.ignoreInWorkspace"},
                 {"arguments", {"recieve"}}}}},
              {{"title", "Fix all mendwise findings"},
               {"kind", "source.fixAll.mendwise"},
               {"edit",
                {{"changes",
                  {{uri,
                    {{{"range", range(0, 5, 1, 11)},
                      {"newText", "eive xxxxCaf\xC3\xA9 notes.\r\nIt could have"}}}}}}}}}}));

  server.send(request(4, "workspace/executeCommand",
                      {{"command", "mendwise.addToDictionary"}, {"arguments", {"recieve"}}}));
  EXPECT_EQ(server.receive(), result(4, nullptr));
  EXPECT_EQ(server.receive(),
            published(uri, 6,
                      json::array({diagnostic(range(1, 3, 1, 11), 1, "grammar-preposition-could-of",
                                              "'Could of' should be 'could have'")})));
  EXPECT_EQ(mendwise::testing::read_file(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"),
            "recieve");

  // Broken frames and unknown methods are answered; the session goes on.
  server.write_raw("Content-Length: 6\r\n\r\n{bad:}");
  EXPECT_EQ(server.receive(), error(nullptr, -32700, "the message is not JSON"));
  server.write_raw("Content-Type: x\r\n\r\n");
  EXPECT_EQ(server.receive(), error(nullptr, -32700, "the message is not JSON"));
  server.send(request(5, "textDocument/hover", json::object()));
  EXPECT_EQ(server.receive(), error(5, -32601, "unknown method 'textDocument/hover'"));

  server.send(request(6, "shutdown", nullptr));
  EXPECT_EQ(server.receive(), result(6, nullptr));
  server.send(notification("exit", nullptr));
  EXPECT_TRUE(server.output_ended());
  EXPECT_EQ(server.wait(), 0);
}

TEST(Protocol, ExitStatusWithoutShutdown) {
  for (const bool send_exit : {true, false}) {
    SCOPED_TRACE(send_exit ? "exit without shutdown" : "input closed");
    ScratchHome home;
    Process server(home);
    server.send(request(1, "initialize", {{"capabilities", json::object()}}));
    EXPECT_EQ(server.receive()["id"], 1);
    if (send_exit) {
      server.send(notification("exit", nullptr));
    } else {
      server.close_input();
    }
    EXPECT_EQ(server.wait(), 1);
  }
}

TEST(Protocol, ShutdownThenInputClosed) {
  ScratchHome home;
  Process server(home);
  server.send(request(1, "initialize", {{"capabilities", json::object()}}));
  EXPECT_EQ(server.receive()["id"], 1);
  server.send(request(2, "shutdown", nullptr));
  EXPECT_EQ(server.receive(), result(2, nullptr));
  server.close_input();
  EXPECT_EQ(server.wait(), 0);
}

// A large document arrives split over many reads and is checked whole.
TEST(Protocol, LargeDocument) {
  ScratchHome home;
  Process server(home);
  server.send(request(1, "initialize", {{"capabilities", json::object()}}));
  EXPECT_EQ(server.receive()["id"], 1);
  std::string text;
  while (text.size() < 2'000'000) text += "A plain sentence about the weather and the sea.\n";
  const std::size_t lines = text.size() / 48;
  text += "It could of been.\n";
  const std::string uri = home.work_uri() + "/big.txt";
  server.send(notification(
      "textDocument/didOpen",
      {{"textDocument",
        {{"uri", uri}, {"languageId", "plaintext"}, {"version", 1}, {"text", text}}}}));
  EXPECT_EQ(server.receive(),
            published(uri, 1,
                      json::array(
                          {diagnostic(range(lines, 3, lines, 11), 1, "grammar-preposition-could-of",
                                      "'Could of' should be 'could have'")})));
  server.send(request(2, "shutdown", nullptr));
  EXPECT_EQ(server.receive(), result(2, nullptr));
  server.send(notification("exit", nullptr));
  EXPECT_EQ(server.wait(), 0);
}

}  // namespace
}  // namespace mendwise::lsp::test
