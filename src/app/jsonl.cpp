// The record mode (--jsonl): JSON Lines in, one output line per input line, in input order.
//
// Input is read in 64 KiB blocks and cut at line feeds; a line that fits in a block is taken
// where it lies, a longer one is gathered in one buffer, so memory grows with the largest
// record, not with the input. Output lines collect in a buffer that is written out when it
// passes 64 KiB and before every read, so a reader at the other end of a pipe sees each
// answer as soon as the next line would have to be waited for. A file named with -o is
// written under a temporary name beside it and renamed into place at the end.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/driver.h"
#include "output/output.h"

namespace mendwise::driver {
namespace {

constexpr std::size_t kBlock = 64 * 1024;

Error os_error(int err) { return Error{std::strerror(err)}; }

/// Where the output lines go: standard output, a file replaced at the end, or (for a path
/// that is a pipe or device, such as /dev/stdout) that path written directly.
class Sink {
 public:
  ~Sink() {
    if (fd_ > 1) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }

  std::expected<void, Error> open(const std::optional<std::string>& path) {
    if (!path) return {};
    target_ = *path;
    struct stat st;
    const bool exists = ::stat(path->c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return std::unexpected(os_error(EISDIR));
    if (exists && !S_ISREG(st.st_mode)) {
      fd_ = ::open(path->c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) return std::unexpected(os_error(errno));
      return {};
    }
    if (exists && ::access(path->c_str(), W_OK) != 0) return std::unexpected(os_error(errno));
    // A symbolic link stays a link: its target is replaced.
    std::error_code ec;
    if (exists) target_ = std::filesystem::canonical(*path, ec).string();
    if (ec) return std::unexpected(Error{ec.message()});
    const std::filesystem::path folder = std::filesystem::path(target_).parent_path();
    temp_ = (folder / ".mendwise-XXXXXX").string();
    fd_ = ::mkstemp(temp_.data());
    if (fd_ < 0) {
      temp_.clear();
      return std::unexpected(os_error(errno));
    }
    // The new file takes the old one's permission bits, or the usual ones for a new file.
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) return std::unexpected(os_error(errno));
    return {};
  }

  /// Appends one line; writes the buffer out once it is large.
  std::expected<void, Error> line(std::string_view text) {
    buffer_ += text;
    buffer_ += '\n';
    if (buffer_.size() >= kBlock) return flush();
    return {};
  }

  std::expected<void, Error> flush() {
    if (buffer_.empty()) return {};
    if (fd_ == 1) {
      auto w = write_out(buffer_);
      buffer_.clear();
      return w;
    }
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      const ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::unexpected(os_error(errno));
      }
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    buffer_.clear();
    return {};
  }

  /// Puts a file written under a temporary name in place.
  std::expected<void, Error> close() {
    if (auto f = flush(); !f) return f;
    if (fd_ <= 1) return {};
    int err = temp_.empty() || ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && err == 0) err = errno;
    fd_ = -1;
    if (err == 0 && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) err = errno;
    if (err != 0) return std::unexpected(os_error(err));
    temp_.clear();
    return {};
  }

 private:
  int fd_ = 1;
  std::string target_;
  std::string temp_;
  std::string buffer_;
};

}  // namespace

std::expected<JsonlSummary, Error> run_jsonl(const JsonlRun& run) {
  int in = 0;
  if (run.input) {
    in = ::open(run.input->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) return make_error("Cannot read input: " + std::string(std::strerror(errno)));
  }
  struct Closer {
    int fd;
    ~Closer() {
      if (fd > 0) ::close(fd);
    }
  } closer{in};

  Sink sink;
  if (auto opened = sink.open(run.output); !opened) return std::unexpected(opened.error());

  JsonlSummary summary;
  std::size_t line_number = 0;
  // No line ends the run: whatever goes wrong with one (memory running out included) is that
  // line's error, and the lines after it are read and answered.
  const bool silent = run.quiet && !run.output;  // corrected, but nothing is written
  auto answer = [&](std::string_view line) -> std::string {
    JsonlRecord record;
    try {
      record = parse_jsonl_line(line, run.field);
      if (!record.error) {
        const CorrectionResult result = run.correct(record.text);
        if (silent) return {};
        return format_jsonl_record(record, result.corrected, result.matches);
      }
    } catch (const std::exception& e) {
      record.error = std::string("line could not be corrected: ") + e.what();
    }
    ++summary.failed;
    if (silent) return {};
    return format_jsonl_error(record, line_number);
  };
  auto take = [&](std::string_view line) -> std::expected<void, Error> {
    ++line_number;
    ++summary.records;
    const std::string out = answer(line);
    if (silent) return {};
    return sink.line(out);
  };

  std::string carried;  // The start of a line that did not end in the last block.
  std::string block(kBlock, '\0');
  for (;;) {
    if (auto f = sink.flush(); !f) return std::unexpected(f.error());
    const ssize_t n = ::read(in, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_error("Cannot read input: " + std::string(std::strerror(errno)));
    }
    if (n == 0) break;
    std::string_view rest(block.data(), static_cast<std::size_t>(n));
    while (!rest.empty()) {
      const void* found = std::memchr(rest.data(), '\n', rest.size());
      if (found == nullptr) {
        carried += rest;
        break;
      }
      const auto length = static_cast<std::size_t>(static_cast<const char*>(found) - rest.data());
      std::expected<void, Error> done;
      if (carried.empty()) {
        done = take(rest.substr(0, length));
      } else {
        carried += rest.substr(0, length);
        done = take(carried);
        carried.clear();
      }
      if (!done) return std::unexpected(done.error());
      rest.remove_prefix(length + 1);
    }
  }
  // A last line without its line feed is a record all the same.
  if (!carried.empty()) {
    if (auto done = take(carried); !done) return std::unexpected(done.error());
  }
  if (auto closed = sink.close(); !closed) return std::unexpected(closed.error());
  return summary;
}

}  // namespace mendwise::driver
