// The language server: findings and fixes inside an editor, over the Language Server Protocol
// (JSON-RPC messages framed by Content-Length headers on standard input and output).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli.h"
#include "rules/rules.h"

namespace mendwise::lsp {

/// How a client counts the characters of a position: UTF-8 bytes or UTF-16 code units.
enum class Encoding : std::uint8_t { Utf8, Utf16 };

/// A place in a text as the protocol gives it: a line (after LF, CR LF or a lone CR) and a
/// character count within the line in the negotiated encoding.
struct Position {
  std::size_t line = 0;
  std::size_t character = 0;
  bool operator==(const Position&) const = default;
};

/// The line starts of one text, for converting between byte offsets and positions.
/// The text must outlive the index.
class LineIndex {
 public:
  explicit LineIndex(std::string_view text);

  /// The position of a byte offset; an offset inside a character or a line break counts as
  /// the place before it, one past the end as the end.
  Position position(std::size_t offset, Encoding encoding) const;

  /// The byte offset of a position: a line past the last is the end of the text, a character
  /// past the end of its line is the line's end, and one inside a character is its start.
  std::size_t offset(Position position, Encoding encoding) const;

 private:
  std::size_t content_end(std::size_t line) const;

  std::string_view text_;
  std::vector<std::size_t> starts_;
};

/// What the command line gives the server; the workspace's configuration is read at
/// `initialize`.
struct ServerOptions {
  std::vector<Rule> rules;
  /// --ignore-words, when given: it replaces the configuration's list.
  std::optional<std::string> ignore_words;
  /// --careful: the careful run even when the configuration says `careful = false`.
  bool careful = false;
  SeverityLevel severity = SeverityLevel::Warning;
  std::string version;
  /// The rule file the rules come from (--config), none for the built-in rules. Its rules
  /// that cannot be trusted (see find_rule_problems) are left out at `initialize`, each named
  /// in a `window/logMessage` and a log line, and one `window/showMessage` says how many.
  std::optional<std::string> rule_file;
};

/// What handling a message gives: the message bodies to send, in order, and log lines.
struct Output {
  std::vector<std::string> messages;
  std::vector<std::string> log;
};

/// The protocol's state machine without the transport: each incoming message body goes in,
/// the message bodies to send come out. Reads the configuration files and writes the personal
/// word file; nothing else touches the system.
class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  /// Handles one message body. Document changes only mark the document; its diagnostics
  /// come from publish_pending.
  void handle(std::string_view body, Output& out);

  /// Checks every document changed since its last check and sends its diagnostics.
  void publish_pending(Output& out);

  /// Set once `exit` arrived: 0 after `shutdown`, 1 without it.
  std::optional<int> exit_status() const;

  /// The status for a client that went away without `exit`.
  int status_at_end_of_input() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

/// Serves the protocol on `in_fd` and `out_fd` until `exit` or the end of the input, checking
/// a document only when no further message is waiting (a burst of changes is checked once).
/// Returns the process's exit status. Logs go to standard error.
int serve(ServerOptions options, int in_fd, int out_fd);

}  // namespace mendwise::lsp
