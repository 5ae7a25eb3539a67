// The server's transport: messages framed by a header ("Content-Length: N", other fields
// ignored, CR LF line ends, an empty line) and N bytes of JSON, read from one descriptor and
// written to another. A document is checked only when no further message is waiting, so a
// burst of changes is checked once, at its end.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

// A body longer than this is read past and answered as a message that is not JSON.
constexpr std::size_t kMaxBody = std::size_t{1} << 30;
// A header that has not ended after this many bytes is dropped.
constexpr std::size_t kMaxHeader = 1 << 16;

class Reader {
 public:
  explicit Reader(int fd) : fd_(fd) {}

  /// The next message body ("" for a message whose header is broken), or none at the end of
  /// the input.
  std::optional<std::string> next() {
    for (;;) {
      if (auto body = take()) return body;
      if (!fill()) return std::nullopt;
    }
  }

  /// Whether another message has arrived (or the input ended) and can be read now.
  bool pending() {
    if (buffer_.find("\r\n\r\n") != std::string::npos) return true;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }

 private:
  /// A whole message from the buffer, if there is one.
  std::optional<std::string> take() {
    if (skip_ > 0) {
      const std::size_t n = std::min(skip_, buffer_.size());
      buffer_.erase(0, n);
      skip_ -= n;
      if (skip_ > 0) return std::nullopt;
      return std::string();
    }
    const std::size_t end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) {
      if (buffer_.size() > kMaxHeader) {
        buffer_.clear();
        return std::string();
      }
      return std::nullopt;
    }
    std::optional<std::size_t> length;
    std::size_t line = 0;
    while (line < end) {
      std::size_t stop = buffer_.find("\r\n", line);
      const std::string_view field(buffer_.data() + line, stop - line);
      line = stop + 2;
      const std::size_t colon = field.find(':');
      if (colon == std::string_view::npos) continue;
      std::string name(field.substr(0, colon));
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name != "content-length") continue;
      std::string_view value = field.substr(colon + 1);
      while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
      std::size_t n = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (ec == std::errc() && ptr == value.data() + value.size()) length = n;
    }
    if (!length) {
      buffer_.erase(0, end + 4);
      return std::string();
    }
    if (*length > kMaxBody) {
      buffer_.erase(0, end + 4);
      skip_ = *length;
      return take();
    }
    if (buffer_.size() - (end + 4) < *length) return std::nullopt;
    std::string body = buffer_.substr(end + 4, *length);
    buffer_.erase(0, end + 4 + *length);
    return body;
  }

  bool fill() {
    char chunk[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        buffer_.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      return false;
    }
  }

  int fd_;
  std::string buffer_;
  std::size_t skip_ = 0;  // bytes of an oversized body still to be read past
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

/// Sends the messages and logs of `out` and empties it; false when the client is gone.
bool flush(int fd, Output& out) {
  for (const std::string& line : out.log) std::fprintf(stderr, "%s\n", line.c_str());
  out.log.clear();
  std::string frames;
  for (const std::string& body : out.messages) {
    frames += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    frames += body;
  }
  out.messages.clear();
  return write_all(fd, frames);
}

}  // namespace

int serve(ServerOptions options, int in_fd, int out_fd) {
  Server server(std::move(options));
  Reader reader(in_fd);
  Output out;
  for (;;) {
    if (!reader.pending()) {
      server.publish_pending(out);
      if (!flush(out_fd, out)) return 1;
    }
    std::optional<std::string> body = reader.next();
    if (!body) return server.status_at_end_of_input();
    server.handle(*body, out);
    if (!flush(out_fd, out)) return 1;
    if (auto status = server.exit_status()) return *status;
  }
}

}  // namespace mendwise::lsp
