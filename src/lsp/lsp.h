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

#include "lexicon/lexicon.h"
#include "rules/rules.h"
#include "settings/settings.h"
#include "version.h"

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

  /// The line of a byte offset (one past the end is on the last line).
  std::size_t line(std::size_t offset) const;

  /// Points the index at `text` again: the same bytes, moved (a string that grew).
  void rebind(std::string_view text) { text_ = text; }

  /// Follows an edit: `text` is the edited text, in which the bytes [begin, old_end) of the
  /// text before were replaced by those at [begin, new_end). Finds the line starts again
  /// around the edit only and moves those after it.
  void replace(std::string_view text, std::size_t begin, std::size_t old_end, std::size_t new_end);

 private:
  std::size_t content_end(std::size_t line) const;

  std::string_view text_;
  std::vector<std::size_t> starts_;
};

/// The starts of the parts an open document is checked in, the first at 0: a part begins with
/// a line that follows a blank line (one of spaces, tabs and CRs only) and is not indented, so
/// that it begins a paragraph of its own. A part ends with the blank lines before the next.
std::vector<std::size_t> part_starts(std::string_view text);

/// Whether Markdown structure may reach across a blank line of `text` (fenced code, HTML,
/// reference definitions, front matter): the parts' protected text must then be compared with
/// the whole text's.
bool has_markdown_reaching_past_blank_lines(std::string_view text);

/// Whether a line of `text` may be a Markdown reference definition, which links anywhere in
/// the text use.
bool has_reference_definitions(std::string_view text);

/// What the transport takes from the input: a message body, or a fault of the framing that
/// is answered with an error (the client's message is lost; later ones are not).
struct Frame {
  enum class Kind : std::uint8_t {
    Body,       // `body` holds the message
    BadHeader,  // a header without a usable Content-Length (missing, negative, not a number)
    TooLarge,   // a Content-Length over the limit: `length`; the body is skipped unread
  };
  Kind kind = Kind::Body;
  std::string body;
  std::size_t length = 0;
  bool operator==(const Frame&) const = default;
};

/// Cuts a byte stream into messages: a header ("Content-Length: N", other fields ignored,
/// lines ending in CR LF or LF, an empty line) and N bytes of body. It never loses its way for
/// good: after a header without a usable length it skips to the next Content-Length field;
/// a body over the limit is skipped as it arrives, never held; and a Content-Length line with
/// its line end, which no JSON text can contain, ends a body that was announced too long or a
/// skip of one announced too large, so a wrong length costs one message, not the session.
/// Holds at most one header (64 KiB), one body up to the limit and what was fed at once.
class Framer {
 public:
  static constexpr std::size_t kDefaultMaxBody = std::size_t{64} << 20;
  explicit Framer(std::size_t max_body = kDefaultMaxBody);

  /// Appends bytes of the stream.
  void feed(std::string_view bytes);
  /// The next whole message or fault, or none until more bytes are fed.
  std::optional<Frame> next();
  /// Bytes held (for tests of the memory bound).
  std::size_t buffered() const { return buffer_.size(); }

 private:
  enum class State : std::uint8_t { Header, Body, Skip, Resync };
  std::size_t available() const { return buffer_.size() - pos_; }
  void start(State state);
  std::optional<Frame> header();
  std::optional<Frame> body();
  bool skip();
  bool resync();
  std::optional<std::size_t> length_line_before(std::size_t end);
  std::optional<std::size_t> length_line_within(std::size_t end);
  bool length_line_begun(std::size_t end);

  std::size_t max_body_;
  std::string buffer_;
  std::size_t pos_ = 0;  // bytes of buffer_ already taken
  State state_ = State::Header;
  std::size_t length_ = 0;   // Body: the announced length; Skip: the bytes still to skip
  std::size_t scanned_ = 0;  // where the search for the next line feed goes on
  std::size_t line_ = 0;     // Header: the start of the line being read
  std::optional<std::size_t> announced_;  // Header: the last Content-Length field's value
  bool unusable_ = false;  // Header: the last Content-Length field had no usable value
};

/// What the command line gives the server; the workspace's configuration is read at
/// `initialize`.
struct ServerOptions {
  /// The rules of a run that is not careful: the built-in rules, or a rule file's.
  std::vector<Rule> rules;
  /// The careful run's own rules, added after `rules` when the server runs carefully (none
  /// when a rule file replaces the built-in rules).
  std::vector<Rule> careful_rules;
  /// The command line's settings, over the configuration's (--careful, --severity,
  /// --variant, --ignore-words); the client's options come over both. Its rule file is the one
  /// the rules come from (--config), none for the built-in rules: the rule file's rules that
  /// cannot be trusted (see find_rule_problems) are left out at `initialize`, each named in a
  /// `window/logMessage` and a log line, and one `window/showMessage` says how many.
  SettingsLayer command_line;
  /// The server's version in its `serverInfo`: the program's, unless a test says otherwise.
  std::string version{kVersion};
  /// The largest message body taken; a larger one is answered with an error and skipped.
  std::size_t max_body = Framer::kDefaultMaxBody;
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

  /// Handles what the transport gives: a body as handle() does, a framing fault with an
  /// error that has no id (the message's id was never read).
  void handle(const Frame& frame, Output& out);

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
