// Standard streams of the run, over plain file descriptors: every output is built whole and
// written with one call here, so a failure can end the run before anything else is written.
// SIGPIPE is ignored by the driver, so a closed pipe shows up here as EPIPE.
//
// An input path is opened without blocking and looked at before it is read: a named pipe
// would wait for a writer that may never come, and a device such as /dev/zero never ends, so
// both are refused. A pipe the shell hands over (`mendwise <(cmd)`, /dev/stdin) and a terminal
// are read like standard input.
#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/driver.h"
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

/// Reads the descriptor to its end, or returns the system's message.
std::expected<std::string, Error> read_all(int fd) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error(std::strerror(errno));
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::expected<std::string, Error> read_standard_input() {
  auto out = read_all(0);
  if (out && !text::is_valid_utf8(*out)) return make_error("stream did not contain valid UTF-8");
  return out;
}

/// True for what an input path may name besides a regular file: a folder (whose read then
/// fails with the system's own message), an anonymous pipe, a terminal and /dev/null.
bool readable_kind(int fd, const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
  if (S_ISFIFO(st.st_mode)) {
    // Anonymous pipes live on the kernel's pipe file system; a named pipe lives in a folder.
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PIPEFS_MAGIC;
  }
  return S_ISCHR(st.st_mode) && (::isatty(fd) == 1 || st.st_rdev == makedev(1, 3));
}

/// The whole file at `path` as bytes. Opening does not block, whatever the path names.
std::expected<std::string, Error> read_path(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return make_error(std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) return make_error(std::strerror(errno));
  if (!readable_kind(fd, st)) return make_error("File '" + path + "' is not a regular file");
  // Pipes and terminals are then read the ordinary way, waiting for their data.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return make_error(std::strerror(errno));
  }
  return read_all(fd);
}

}  // namespace

std::expected<void, Error> write_out(std::string_view text) {
  if (int err = write_all(1, text)) return make_error(std::strerror(err));
  return {};
}

void write_err(std::string_view text) { write_all(2, text); }

std::expected<std::string, Error> read_input(const std::optional<std::string>& path) {
  if (!path) return read_standard_input();
  auto bytes = read_path(*path);
  if (!bytes) return bytes;
  if (!text::is_valid_utf8(*bytes)) return make_error("File '" + *path + "' is not valid UTF-8");
  return bytes;
}

}  // namespace mendwise::driver
