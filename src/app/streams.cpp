// Standard streams of the run, over plain file descriptors: an output is written here whole,
// or a report in pieces while it is made; the first failure ends the run.
// SIGPIPE is ignored by the driver, so a closed pipe shows up here as EPIPE, an error of its
// own kind.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/driver.h"
#include "file_handler/file_handler.h"
#include "text/text.h"

namespace mendwise::driver {
namespace {

/// Writes everything; 0 or the errno of the failing write.
int write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        // A descriptor left non-blocking by whoever started us: wait until it drains.
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, -1);
        continue;
      }
      return errno;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

std::expected<std::string, Error> read_standard_input() {
  auto out = read_descriptor_bytes(0);
  if (out && !text::is_valid_utf8(*out)) {
    return make_error(ErrorKind::NotUtf8, "stream did not contain valid UTF-8");
  }
  return out;
}

}  // namespace

std::expected<void, Error> write_out(std::string_view text) {
  if (int err = write_all(1, text)) {
    return make_error(err == EPIPE ? ErrorKind::ClosedOutput : ErrorKind::Other,
                      std::strerror(err));
  }
  return {};
}

void write_err(std::string_view text) { write_all(2, text); }

std::expected<std::string, Error> read_input(const std::optional<std::string>& path,
                                             FileStamp* stamp) {
  if (!path) return read_standard_input();
  auto bytes = read_document_bytes(*path, stamp);
  if (!bytes) return bytes;
  if (!text::is_valid_utf8(*bytes)) {
    return make_error(ErrorKind::NotUtf8, "File '" + *path + "' is not valid UTF-8");
  }
  return bytes;
}

}  // namespace mendwise::driver
