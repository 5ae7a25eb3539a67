// The server's transport: messages framed by a header ("Content-Length: N", other fields
// ignored, an empty line) and N bytes of JSON, read from one descriptor and written to another.
// A document is checked only when no further message is waiting, so a burst of changes is
// checked once, at its end.
//
// The framer recovers from every way a client can get the framing wrong. Its one trick: a
// line "Content-Length: <digits>" with its line feed can appear in no JSON text (a JSON string
// holds no raw line feed, and outside strings JSON has no bare words), so where one turns up
// inside what was announced as a body, the announced length was wrong and a new message
// starts there. A valid message is never cut by it.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

// A header that has not ended after this many bytes is not one.
constexpr std::size_t kMaxHeader = std::size_t{1} << 16;
// The longest "Content-Length: N" line looked for inside a body (spaces included); a line
// feed further than this after the body's end is not waited for.
constexpr std::size_t kMaxLengthLine = 256;
constexpr std::string_view kLengthName = "content-length";

/// a + b, or the largest size where that would overflow (a body's announced end).
std::size_t add(std::size_t a, std::size_t b) { return b > SIZE_MAX - a ? SIZE_MAX : a + b; }

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equal_ignoring_case(std::string_view a, std::string_view lower) {
  return a.size() == lower.size() &&
         std::equal(a.begin(), a.end(), lower.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? static_cast<char>(x - 'A' + 'a') : x) == y;
         });
}

/// Where "content-length" starts in `s` (any case), from `from` on.
std::size_t find_length_name(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i + kLengthName.size() <= s.size(); ++i) {
    const char c = s[i];
    if ((c == 'c' || c == 'C') &&
        equal_ignoring_case(s.substr(i, kLengthName.size()), kLengthName)) {
      return i;
    }
  }
  return std::string_view::npos;
}

/// The value of a Content-Length field in one header line (without its line end): none when
/// the line has no such field, a value when it has a usable one, and nullopt inside for an
/// unusable one (negative, not a number, too large). Bytes before the field's name are
/// tolerated: they are the end of a body that was announced too short.
std::optional<std::optional<std::size_t>> length_field(std::string_view line) {
  std::optional<std::optional<std::size_t>> found;
  for (std::size_t at = find_length_name(line, 0); at != std::string_view::npos;
       at = find_length_name(line, at + 1)) {
    std::size_t i = at + kLengthName.size();
    while (i < line.size() && is_blank(line[i])) ++i;
    if (i == line.size() || line[i] != ':') continue;
    std::string_view value = line.substr(i + 1);
    while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
    while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    const bool usable = !value.empty() && is_digit(value.front()) && ec == std::errc() &&
                        end == value.data() + value.size();
    found = usable ? std::optional<std::size_t>(n) : std::nullopt;
  }
  return found;
}

}  // namespace

Framer::Framer(std::size_t max_body) : max_body_(max_body) {}

void Framer::feed(std::string_view bytes) {
  // Taken bytes are dropped once they are most of the buffer, so a long run of small
  // messages costs no quadratic copying and a skipped body is never held.
  if (pos_ > 0 && (pos_ == buffer_.size() || pos_ >= buffer_.size() / 2)) {
    buffer_.erase(0, pos_);
    scanned_ -= std::min(scanned_, pos_);
    line_ -= std::min(line_, pos_);
    pos_ = 0;
  }
  buffer_.append(bytes);
}

void Framer::start(State state) {
  state_ = state;
  scanned_ = pos_;
  line_ = pos_;
  announced_.reset();
  unusable_ = false;
}

std::optional<Frame> Framer::next() {
  for (;;) {
    switch (state_) {
      case State::Header:
        if (auto frame = header()) return frame;
        if (state_ == State::Header) return std::nullopt;
        break;
      case State::Body:
        if (auto frame = body()) return frame;
        if (state_ == State::Body) return std::nullopt;
        break;
      case State::Skip:
        if (!skip()) return std::nullopt;
        break;
      case State::Resync:
        if (!resync()) return std::nullopt;
        break;
    }
  }
}

/// Reads header lines up to the empty line. A header with a usable length starts the body (or
/// the skip of one too large); one without, or one that does not end, is a fault, after which
/// the framer looks for the next Content-Length field.
std::optional<Frame> Framer::header() {
  for (;;) {
    const void* lf = scanned_ < buffer_.size()
                         ? std::memchr(buffer_.data() + scanned_, '\n', buffer_.size() - scanned_)
                         : nullptr;
    // A header longer than kMaxHeader, in one line or many, is not one: look for a header
    // after its first byte.
    const bool too_long = (lf == nullptr ? buffer_.size() : line_) - pos_ > kMaxHeader;
    if (too_long) {
      pos_ += 1;
      start(State::Resync);
      return Frame{Frame::Kind::BadHeader, {}, 0};
    }
    if (lf == nullptr) {
      scanned_ = buffer_.size();
      return std::nullopt;
    }
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
    std::string_view line(buffer_.data() + line_, end - line_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool first = line_ == pos_;
    scanned_ = line_ = end + 1;
    if (line.empty() && first) {
      // Blank lines between messages are no header.
      pos_ = end + 1;
      start(State::Header);
      continue;
    }
    if (!line.empty()) {
      if (auto field = length_field(line)) {
        announced_ = *field;
        unusable_ = !field->has_value();
      }
      continue;
    }
    // The empty line: the header is complete.
    pos_ = end + 1;
    if (!announced_ || unusable_) {
      start(State::Resync);
      return Frame{Frame::Kind::BadHeader, {}, 0};
    }
    const std::size_t length = *announced_;
    if (length > max_body_) {
      start(State::Skip);
      length_ = length;
      return Frame{Frame::Kind::TooLarge, {}, length};
    }
    start(State::Body);
    length_ = length;
    return std::nullopt;
  }
}

/// The body once all of it is there, or cut short at a Content-Length line inside it.
std::optional<Frame> Framer::body() {
  const std::size_t end = add(pos_, length_);
  std::optional<std::size_t> cut = length_line_within(end);
  if (!cut && (available() < length_ || length_line_begun(end))) return std::nullopt;
  const std::size_t stop = cut ? *cut : end;
  Frame frame{Frame::Kind::Body, buffer_.substr(pos_, stop - pos_), 0};
  pos_ = stop;
  start(State::Header);
  return frame;
}

/// Drops the bytes of a body over the limit as they come; a Content-Length line among them
/// ends the skip there. Returns whether the framer can go on without more bytes.
bool Framer::skip() {
  const std::size_t end = add(pos_, length_);
  if (auto cut = length_line_within(end)) {
    pos_ = *cut;
    start(State::Header);
    return true;
  }
  if (available() >= length_) {
    pos_ = end;
    start(State::Header);
    return true;
  }
  // Keep the last bytes: a Content-Length line may have begun there without its line feed.
  const std::size_t taken = available() - std::min(available(), kMaxLengthLine);
  pos_ += taken;
  length_ -= taken;
  return false;
}

/// After a bad header: drops bytes up to the next "Content-Length" (any case).
bool Framer::resync() {
  const std::size_t at = find_length_name(buffer_, pos_);
  if (at != std::string_view::npos) {
    pos_ = at;
    start(State::Header);
    return true;
  }
  // Keep a tail that may be the start of the name.
  pos_ = buffer_.size() - std::min(available(), kLengthName.size() - 1);
  scanned_ = pos_;
  return false;
}

/// The start of a "Content-Length: <digits>" line (blanks allowed around the colon and after
/// the digits, bytes allowed before the name) that ends in the line feed at `lf`.
std::optional<std::size_t> Framer::length_line_before(std::size_t lf) {
  std::size_t i = lf;
  auto back_over_blanks = [&] {
    while (i > pos_ && is_blank(buffer_[i - 1])) --i;
  };
  if (i > pos_ && buffer_[i - 1] == '\r') --i;
  back_over_blanks();
  const std::size_t digits_end = i;
  while (i > pos_ && is_digit(buffer_[i - 1]) && digits_end - i < 20) --i;
  if (i == digits_end) return std::nullopt;
  back_over_blanks();
  if (i == pos_ || buffer_[i - 1] != ':') return std::nullopt;
  --i;
  back_over_blanks();
  if (i - pos_ < kLengthName.size()) return std::nullopt;
  i -= kLengthName.size();
  if (!equal_ignoring_case(std::string_view(buffer_).substr(i, kLengthName.size()), kLengthName)) {
    return std::nullopt;
  }
  return i;
}

/// Whether the buffer ends in what may be the start of a Content-Length line that begins
/// before `end`: then a body announced too long may end there, once the line feed comes. No
/// JSON text ends like that, so a valid body is never held back by it.
bool Framer::length_line_begun(std::size_t end) {
  const std::size_t from =
      std::max(pos_, buffer_.size() - std::min(buffer_.size(), kMaxLengthLine));
  for (std::size_t p = from; p < std::min(end, buffer_.size()); ++p) {
    const char c = buffer_[p];
    if (c != 'c' && c != 'C') continue;
    std::string_view tail = std::string_view(buffer_).substr(p);
    const std::size_t name = std::min(tail.size(), kLengthName.size());
    if (!equal_ignoring_case(tail.substr(0, name), kLengthName.substr(0, name))) continue;
    tail.remove_prefix(name);
    // What follows the name: blanks, a colon, blanks, digits, blanks, a carriage return.
    std::size_t i = 0;
    while (i < tail.size() && is_blank(tail[i])) ++i;
    if (i < tail.size() && tail[i] == ':') {
      ++i;
      while (i < tail.size() && is_blank(tail[i])) ++i;
      while (i < tail.size() && is_digit(tail[i])) ++i;
      while (i < tail.size() && is_blank(tail[i])) ++i;
      if (i < tail.size() && tail[i] == '\r') ++i;
    }
    if (i == tail.size()) return true;
  }
  return false;
}

/// The start of the first Content-Length line that begins before `end` (the end of what was
/// announced as a body) and whose line feed has arrived, searching on from scanned_.
std::optional<std::size_t> Framer::length_line_within(std::size_t end) {
  const std::size_t limit = std::min(buffer_.size(), add(end, kMaxLengthLine));
  while (scanned_ < limit) {
    const void* lf = std::memchr(buffer_.data() + scanned_, '\n', limit - scanned_);
    if (lf == nullptr) {
      scanned_ = limit;
      break;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buffer_.data());
    scanned_ = at + 1;
    if (auto start = length_line_before(at); start && *start < end) return start;
  }
  return std::nullopt;
}

namespace {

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

/// Whether bytes (or the end of the input) can be read now without waiting.
bool input_waiting(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

/// Reads what is there into the framer; false at the end of the input.
bool fill(int fd, Framer& framer) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      framer.feed(std::string_view(chunk, static_cast<std::size_t>(n)));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

int serve(ServerOptions options, int in_fd, int out_fd) {
  Framer framer(options.max_body);
  Server server(std::move(options));
  Output out;
  for (;;) {
    std::optional<Frame> frame = framer.next();
    if (!frame) {
      if (!input_waiting(in_fd)) {
        server.publish_pending(out);
        if (!flush(out_fd, out)) return 1;
      }
      if (!fill(in_fd, framer)) return server.status_at_end_of_input();
      continue;
    }
    server.handle(*frame, out);
    if (!flush(out_fd, out)) return 1;
    if (auto status = server.exit_status()) return *status;
  }
}

}  // namespace mendwise::lsp
