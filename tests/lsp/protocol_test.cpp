// The built program as a client sees it: `mendwise --lsp` behind two pipes, driven by a
// script, every message it sends checked in order.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>

#include "client.h"
#include "version.h"

namespace mendwise::lsp::test {
namespace {

// Runs the built program as a child process behind two pipes: the test writes framed messages to
// its standard input and reads its standard output, putting frames back together in buffer_. Every
// read waits at most thirty seconds, and the child is killed on destruction unless wait() has
// already collected its exit status.
class Process {
 public:
  // The child starts in the scratch home's "work" folder, so a configuration or word file relative
  // to the workspace is looked up there. A failed chdir or execv ends the child with status 127,
  // which wait() then reports.
  explicit Process(const ScratchHome& home, std::vector<std::string> args = {"--lsp"}) {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
      // The child's standard input becomes the read end of to_child and its standard output the
      // write end of from_child. The ends the parent keeps are closed in the child.
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      close(to_child[1]);
      close(from_child[0]);
      if (chdir((home.dir() / "work").c_str()) != 0) _exit(127);
      // execv needs a null-terminated array of mutable char pointers. args is a by-value
      // parameter, so pointing into its strings holds until execv replaces the process image.
      std::vector<char*> argv{const_cast<char*>(MENDWISE_BIN)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(MENDWISE_BIN, argv.data());
      _exit(127);
    }
    // The parent closes the child's ends. This way, closing in_ later gives the child end of file,
    // and the child's exit gives end of file on out_.
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
    // With SIGPIPE ignored, a write to a child that has already exited fails with an error instead
    // of ending the test process, so write_raw's assertion reports it.
    signal(SIGPIPE, SIG_IGN);
  }
  // in_ is already -1 after close_input(). The kill and waitpid run only when wait() never saw the
  // exit, so a test that stops early does not leave the child running.
  ~Process() {
    if (in_ >= 0) close(in_);
    close(out_);
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // A pipe write may take only part of the bytes, so the loop resumes from what is left. A failed
  // or zero-length write stops the test through ASSERT_GT, which returns from this function.
  void write_raw(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(in_, bytes.data(), bytes.size());
      ASSERT_GT(n, 0);
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // The length counts the body's bytes, not its characters: {} becomes "Content-Length:
  // 2\r\n\r\n{}". It is static so tests can join several frames into one write.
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
    // Parses from buffer_ first and reads more only when no whole frame is there, so frames that
    // arrived together come back one per call. The header must be the single Content-Length field,
    // and 16 is the length of "Content-Length: ". For "Content-Length: 2\r\n\r\n{}" the blank line
    // is found at 17, so the frame is taken once 17 + 4 + 2 = 23 bytes are buffered. Those bytes
    // are erased, and any that follow stay for the next call.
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
      // fill() fails on end of output or after thirty silent seconds; either way the caller gets a
      // null message.
      if (!fill()) return nullptr;
    }
  }

  /// The most memory the process has held so far (its peak resident set), in bytes.
  std::size_t peak_memory() const {
    // Linux gives VmHWM in kB, as in "VmHWM:    5120 kB". stoul skips the spaces and stops at "
    // kB", so 5120 becomes 5242880 bytes. Without that line, or without the file, the result is 0.
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
  }

  /// Whether the output ended (after everything sent was read).
  bool output_ended() { return buffer_.empty() && !fill(); }

  /// The exit status, waiting up to ten seconds.
  std::optional<int> wait() {
    // Polls a thousand times with 10 ms sleeps, ten seconds in all. A process ended by a signal
    // reports 128 plus the signal number, as shells do: SIGKILL (9) gives 137. Storing the status
    // also tells the destructor not to kill the process.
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
  // Waits up to thirty seconds for output, then takes at most 64 KiB per call. A read of 0 bytes
  // is end of file and fails like an error or a timeout.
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
  // in_ is set to -1 by close_input(), and the destructor checks for that before closing it again.
  int in_ = -1, out_ = -1;
  std::string buffer_;
  std::optional<int> status_;
};

// A request carries an id and expects an answer, while a notification has none and gets no direct
// answer.
json request(int id, const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
json notification(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}
json result(int id, const json& value) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"result", value}};
}
// The id is a json value so that errors for frames that could not be parsed can carry a null id.
json error(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}
// Zero-based line and character of the start and end, counted in whatever position encoding the
// session agreed on.
json range(std::size_t l1, std::size_t c1, std::size_t l2, std::size_t c2) {
  return {{"start", {{"line", l1}, {"character", c1}}}, {"end", {{"line", l2}, {"character", c2}}}};
}
// Every diagnostic the server publishes names "mendwise" as its source. Severity uses the
// protocol's numbers: 1 for error, 2 for warning.
json diagnostic(const json& r, int severity, const std::string& code, const std::string& message) {
  return {{"range", r},
          {"severity", severity},
          {"code", code},
          {"source", "mendwise"},
          {"message", message}};
}
// Carries the document version the findings belong to.
json published(const std::string& uri, int version, const json& diagnostics) {
  return notification("textDocument/publishDiagnostics",
                      {{"uri", uri}, {"version", version}, {"diagnostics", diagnostics}});
}

// One session, scripted from start to exit. Each receive() must equal the next message exactly, so
// an extra or reordered message fails the test.
TEST(Protocol, ScriptedSession) {
  ScratchHome home;
  Process server(home);
  const std::string uri = home.work_uri() + "/notes.md";

  server.send(request(1, "textDocument/codeAction", json::object()));
  EXPECT_EQ(server.receive(), error(1, -32002, "not initialized"));

  // The client offers both encodings and the server answers utf-8, so the later columns count
  // bytes.
  server.send(
      request(2, "initialize",
              {{"processId", nullptr},
               {"rootUri", home.work_uri()},
               {"capabilities", {{"general", {{"positionEncodings", {"utf-8", "utf-16"}}}}}}}));
  // change 2 is incremental sync: later didChange messages send edited ranges, not whole texts.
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
           {"serverInfo", {{"name", "mendwise"}, {"version", std::string(kVersion)}}}}));
  server.send(notification("initialized", json::object()));

  // Positions count UTF-8 bytes: "é" is two.
  server.send(notification("textDocument/didOpen",
                           {{"textDocument",
                             {{"uri", uri},
                              {"languageId", "markdown"},
                              {"version", 1},
                              {"text", "Caf\xC3\xA9 notes.\r\nIt could of been worse.\r\n"}}}}));
  // The careful run's own rule for "could of been" makes the same edit: one finding.
  const json could_of = diagnostic(range(1, 3, 1, 11), 1, "grammar-preposition-could-of",
                                   "'Could of' should be 'could have'");
  EXPECT_EQ(server.receive(), published(uri, 1, json::array({could_of})));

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
  EXPECT_EQ(server.receive(), published(uri, 6,
                                        {diagnostic(range(0, 2, 0, 9), 2, "spelling-misspelled",
                                                    "Possible misspelling: 'recieve'"),
                                         could_of}));

  // "recieve" starts after "I " at column 2 and ends at 9.
  const json spelling =
      diagnostic(range(0, 2, 0, 9), 2, "spelling-misspelled", "Possible misspelling: 'recieve'");
  // The cursor at column 4 lies inside "recieve", so its three quick fixes come before the fix-all
  // action.
  server.send(request(3, "textDocument/codeAction",
                      {{"textDocument", {{"uri", uri}}},
                       {"range", range(0, 4, 0, 4)},
                       {"context", {{"diagnostics", {spelling}}}}}));
  const std::string add = "Add 'recieve' to the personal dictionary";
  const std::string ignore = "Ignore 'recieve' everywhere (personal dictionary)";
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
                 {"arguments", {"recieve", uri}}}}},
              {{"title", ignore},
               {"kind", "quickfix"},
               {"diagnostics", json::array({spelling})},
               {"command",
                {{"title", ignore},
                 {"command", "mendwise.ignoreInWorkspace"},
                 {"arguments", {"recieve", uri}}}}},
              {{"title", "Fix all mendwise findings"},
               {"kind", "source.fixAll.mendwise"},
               {"edit",
                {{"changes",
                  {{uri,
                    {{{"range", range(0, 5, 1, 11)},
                      {"newText", "eive xxxxCaf\xC3\xA9 notes.\r\nIt could have"}}}}}}}}}}));

  // The word is sent without a document URI. It goes to the personal word file under the scratch
  // home's xdg folder, and the document is republished without the spelling finding.
  server.send(request(4, "workspace/executeCommand",
                      {{"command", "mendwise.addToDictionary"}, {"arguments", {"recieve"}}}));
  EXPECT_EQ(server.receive(), result(4, nullptr));
  EXPECT_EQ(server.receive(), published(uri, 6, json::array({could_of})));
  EXPECT_EQ(mendwise::testing::read_file(home.dir() / "xdg" / "mendwise" / "mendwise_words.txt"),
            "recieve");

  // Broken frames and unknown methods are answered; the session goes on.
  server.write_raw("Content-Length: 6\r\n\r\n{bad:}");
  // The body is not JSON, so no id could be read and the parse error carries a null id.
  EXPECT_EQ(server.receive(), error(nullptr, -32700, "the message is not JSON"));
  // A header without a Content-Length field gets the same code with its own message.
  server.write_raw("Content-Type: x\r\n\r\n");
  EXPECT_EQ(server.receive(),
            error(nullptr, -32700, "the message header has no valid Content-Length"));
  server.send(request(5, "textDocument/hover", json::object()));
  EXPECT_EQ(server.receive(), error(5, -32601, "unknown method 'textDocument/hover'"));

  // After shutdown and then exit, the output must end and the status must be 0. wait() also keeps
  // the destructor from killing the process.
  server.send(request(6, "shutdown", nullptr));
  EXPECT_EQ(server.receive(), result(6, nullptr));
  server.send(notification("exit", nullptr));
  EXPECT_TRUE(server.output_ended());
  EXPECT_EQ(server.wait(), 0);
}

// Without a shutdown first, either the exit notification or closed input gives exit status 1.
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

// Closed input after shutdown counts as a clean end, with status 0.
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
  // The only finding is on the very last line, so the whole text was checked.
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

// Former bugs.

/// Starts a server and initializes it.
void start(Process& server) {
  // The id 1000 stays clear of the ids 1 to 20 the tests send afterwards. An ASSERT here returns
  // only from start(), so the calling test goes on.
  server.send(request(1000, "initialize", {{"capabilities", json::object()}}));
  ASSERT_EQ(server.receive()["id"], 1000);
  server.send(notification("initialized", json::object()));
}

/// Sends twenty requests and expects twenty answers, in order.
void expect_twenty_answered(Process& server) {
  // All twenty go out before any answer is read, so they reach the server as one stream.
  // mendwise/ping is a method the server does not know, so each comes back as -32601 with its own
  // id, in order.
  for (int id = 1; id <= 20; ++id) server.send(request(id, "mendwise/ping", json::object()));
  for (int id = 1; id <= 20; ++id) {
    EXPECT_EQ(server.receive(), error(id, -32601, "unknown method 'mendwise/ping'")) << id;
  }
}

// Uses id 2000 and requires a clean exit with status 0.
void stop(Process& server) {
  server.send(request(2000, "shutdown", nullptr));
  EXPECT_EQ(server.receive(), result(2000, nullptr));
  server.send(notification("exit", nullptr));
  EXPECT_EQ(server.wait(), 0);
}

// One badly framed message made the server answer every later message with a parse error
// (0 of 20 answered): the body it had misjudged stuck to the next header.
TEST(Protocol, EveryLaterMessageIsAnsweredAfterABadFrame) {
  // The body whose framing each case spoils. n is its true length in bytes, written as decimal
  // text.
  const std::string body = request(100, "mendwise/ping", json::object()).dump();
  const std::string n = std::to_string(body.size());
  const json bad_header = error(nullptr, -32700, "the message header has no valid Content-Length");
  const json answered = error(100, -32601, "unknown method 'mendwise/ping'");
  const json not_json = error(nullptr, -32700, "the message is not JSON");
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<json> answers;  // before those of the twenty requests
  };
  // Only "one byte too short" hands the server a body without its closing brace, so it fails as
  // JSON. "One byte too long" and bare line feeds still get the ping with id 100 answered.
  const Case kCases[] = {
      {"Content-Length missing", "Content-Type: x\r\n\r\n" + body, {bad_header}},
      {"negative", "Content-Length: -" + n + "\r\n\r\n" + body, {bad_header}},
      {"not a number", "Content-Length: many\r\n\r\n" + body, {bad_header}},
      {"one byte too long",
       "Content-Length: " + std::to_string(body.size() + 1) + "\r\n\r\n" + body,
       {answered}},
      {"one byte too short",
       "Content-Length: " + std::to_string(body.size() - 1) + "\r\n\r\n" + body,
       {not_json}},
      {"line feeds alone", "Content-Length: " + n + "\n\n" + body, {answered}},
  };
  // Each case gets a fresh server, so a stream left in a bad state in one case cannot affect the
  // next.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ScratchHome home;
    Process server(home);
    start(server);
    server.write_raw(c.bytes);
    // A body announced too long is ended by the next header: its answer comes once the next
    // message was sent.
    for (int id = 1; id <= 20; ++id) server.send(request(id, "mendwise/ping", json::object()));
    for (const json& answer : c.answers) EXPECT_EQ(server.receive(), answer);
    for (int id = 1; id <= 20; ++id) {
      EXPECT_EQ(server.receive(), error(id, -32601, "unknown method 'mendwise/ping'")) << id;
    }
    stop(server);
  }
}

// A body over the limit is answered at once, skipped as it arrives without being held, and the
// session goes on; one announced far larger than what follows (10^12 bytes) swallowed all
// later input.
TEST(Protocol, ABodyOverTheLimitIsRefusedAndSkipped) {
  ScratchHome home;
  Process server(home);
  start(server);
  // 100 << 20 is 104857600 bytes, above the 64 MiB = 67108864-byte limit named in the expected
  // message.
  const std::size_t length = std::size_t{100} << 20;  // over the default limit of 64 MiB
  const std::size_t peak_before = server.peak_memory();
  // Only the header is sent here, so the refusal must arrive before any of the body is written.
  server.write_raw("Content-Length: " + std::to_string(length) + "\r\n\r\n");
  EXPECT_EQ(server.receive(),
            error(nullptr, -32600,
                  "the message of 104857600 bytes is larger than the limit of 67108864 bytes"));
  const std::string piece(1 << 20, ' ');
  // The loop writes length / piece.size() = 100 pieces, exactly the announced length, so the next
  // bytes are the pings' headers.
  for (std::size_t sent = 0; sent < length; sent += piece.size()) server.write_raw(piece);
  expect_twenty_answered(server);
  // The body was never held (a sanitizer build's own memory is in both figures).
  EXPECT_LT(server.peak_memory() - peak_before, std::size_t{16} << 20);

  // Announces 10^12 bytes but sends only "{}". The twenty pings written after it must still each
  // be answered.
  server.write_raw("Content-Length: 1000000000000\r\n\r\n{}");
  EXPECT_EQ(server.receive(),
            error(nullptr, -32600,
                  "the message of 1000000000000 bytes is larger than the limit of 67108864 bytes"));
  expect_twenty_answered(server);
  stop(server);
}

TEST(Protocol, TheLimitIsSettable) {
  ScratchHome home;
  // A limit of 100 bytes. The didOpen body alone is over it, since its text has 100 characters
  // besides the JSON around it.
  Process server(home, {"--lsp", "--lsp-max-body", "100"});
  start(server);
  server.send(notification("textDocument/didOpen", {{"textDocument",
                                                     {{"uri", home.work_uri() + "/a.md"},
                                                      {"languageId", "markdown"},
                                                      {"version", 1},
                                                      {"text", std::string(100, 'a')}}}}));
  const json refused = server.receive();
  // The notification had no id, so only the error code is checked.
  EXPECT_EQ(refused["error"]["code"], -32600) << refused.dump();
  expect_twenty_answered(server);
  stop(server);
}

/// Runs the built program with these arguments in `folder`; its exit status.
int run_program(const std::filesystem::path& folder, const std::vector<std::string>& args) {
  // Uses the same status convention as Process::wait(), but waits without a limit. All three
  // standard streams go to /dev/null, so the program's output does not mix with the test's.
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    // words is a copy because execv needs mutable char pointers and args is const.
    std::vector<std::string> words = args;
    std::vector<char*> argv{const_cast<char*>(MENDWISE_BIN)};
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(MENDWISE_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

/// Random documents, plain text and Markdown, that touch the built-in rules, the careful run's
/// own rules (a phrase of each, from its description) and the spelling check.
std::vector<std::string> random_documents(std::size_t count, unsigned seed) {
  // From each line of careful.toml that starts a description string, collects the text between its
  // first two single quotes. A line with fewer than two quotes adds nothing. The file is read from
  // the source tree, so a wrong path yields no phrases and fails the check below.
  std::vector<std::string> phrases;
  std::ifstream careful(std::string(MENDWISE_SOURCE_DIR) + "/src/rules/careful.toml");
  std::string line;
  while (std::getline(careful, line)) {
    if (!line.starts_with("description = \"")) continue;
    const std::size_t open = line.find('\'');
    const std::size_t close = open == std::string::npos ? open : line.find('\'', open + 1);
    if (close != std::string::npos) phrases.push_back(line.substr(open + 1, close - open - 1));
  }
  EXPECT_GT(phrases.size(), 50u);
  const std::vector<std::string> others = {
      "It could of been worse.",
      "I has a apple.",
      "We utilize it in order to leverage it.",
      "Teh cat sat on teh mat.",
      "I recieve mail definately.",
      "The list of items are long.",
      "Run `recieve --teh` first.",
      "See https://exmaple.org/teh now.",
      "Kubernetes and NASA.",
      "It’s “quoted” — café.",
      "Furthermore, it is important to note that",
      "the the",
      "Dr. Smith's 3.5 km walk.",
      "an hour, a unicorn, a apple",
      "",
  };
  const std::vector<std::string> words = {"the", "model", "and",     "data", "we",   "were", "it",
                                          "is",  "a",     "results", "show", "that", "of"};
  // A fixed seed makes the same documents on every run, so a failing document can be found again
  // by its index.
  std::mt19937 rng(seed);
  std::vector<std::string> documents;
  for (std::size_t d = 0; d < count; ++d) {
    std::string text;
    // Each document has 3 to 27 pieces, each followed by a space.
    const std::size_t pieces = 3 + rng() % 25;
    for (std::size_t i = 0; i < pieces; ++i) {
      // Six equally likely branches. A careful phrase takes two of them, so a third of all pieces.
      // A listed sentence, a common word, a period or comma, and a line break or Markdown opener
      // take one each.
      switch (rng() % 6) {
        case 0:
        case 1:
          text += phrases[rng() % phrases.size()];
          break;
        case 2:
          text += others[rng() % others.size()];
          break;
        case 3:
          text += words[rng() % words.size()];
          break;
        case 4:
          text += rng() % 2 ? "." : ",";
          break;
        case 5:
          text +=
              std::vector<std::string>{"\n", "\n\n", "\n# ", "\n- ", "\n```\n", "\r\n"}[rng() % 6];
          break;
      }
      text += ' ';
    }
    documents.push_back(text);
  }
  return documents;
}

// The server runs carefully by default but loaded the careful run's own rules only with
// --careful, so "Fix all" differed from `mendwise --careful` on 6 of 62 random files.
TEST(Protocol, FixAllEqualsTheCarefulRun) {
  ScratchHome home;
  Process server(home);
  start(server);
  const std::filesystem::path work = home.dir() / "work";
  // 62 documents from seed 25. Odd indexes become Markdown and even ones plain text, both as the
  // file name for the command line and as the languageId for the server.
  const std::vector<std::string> documents = random_documents(62, 25);
  int differ = 0;
  for (std::size_t i = 0; i < documents.size(); ++i) {
    const std::string name = "doc" + std::to_string(i) + (i % 2 ? ".md" : ".txt");
    SCOPED_TRACE(name + ": " + documents[i]);
    mendwise::testing::write_file(work / name, documents[i]);
    // The command line's careful run writes the corrected text to name.out. If that file is
    // missing, expected becomes "(no output)".
    ASSERT_EQ(run_program(work, {"--careful", name, "-o", name + ".out"}), 0);
    const std::string expected =
        mendwise::testing::read_file(work / (name + ".out")).value_or("(no output)");

    const std::string uri = home.work_uri() + "/" + name;
    server.send(
        notification("textDocument/didOpen", {{"textDocument",
                                               {{"uri", uri},
                                                {"languageId", i % 2 ? "markdown" : "plaintext"},
                                                {"version", 1},
                                                {"text", documents[i]}}}}));
    // The published diagnostics are read here so that the next receive() gets the code action's
    // answer.
    EXPECT_EQ(server.receive()["method"], "textDocument/publishDiagnostics");
    // The request id is the document's index, 0 to 61, and only source.fixAll actions are asked
    // for.
    server.send(
        request(static_cast<int>(i), "textDocument/codeAction",
                {{"textDocument", {{"uri", uri}}},
                 {"range", range(0, 0, 0, 0)},
                 {"context", {{"diagnostics", json::array()}, {"only", {"source.fixAll"}}}}}));
    const json actions = server.receive()["result"];
    std::string fixed = documents[i];
    // With no action there is nothing to fix, so the text itself must equal the careful run's
    // output. start() offered no position encodings, so the edit's positions are UTF-16.
    if (!actions.empty()) {
      fixed = apply_edits(documents[i], actions[0]["edit"]["changes"][uri], Encoding::Utf16);
    }
    EXPECT_EQ(fixed, expected);
    // Counting the differences adds one summary line with the total next to the failures of single
    // documents.
    differ += fixed != expected;
  }
  EXPECT_EQ(differ, 0) << "of " << documents.size();
  stop(server);
}

}  // namespace
}  // namespace mendwise::lsp::test
