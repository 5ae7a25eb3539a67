// Whole-file reads and safe whole-file replacement over POSIX calls.
//
// Reads go through open/read so that every failure carries the system's own message: a folder
// gives "Is a directory" from read(2), and pipes or character devices work like files.
// Replacement writes a temporary file in the target's folder, syncs it and renames it over the
// target, so a crash or a full disk leaves either the old or the new content, never a mix.
// Only regular files are replaced that way; a terminal, a pipe or a device is written directly.
#include "file_handler/file_handler.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <utility>

#include "text/text.h"

namespace mendwise {
namespace fs = std::filesystem;

namespace {

std::unexpected<Error> os_error(int err) { return make_error(std::strerror(err)); }

/// Closes the descriptor on every way out of a scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  /// Closes now and reports close(2)'s errno, 0 on success.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

/// Writes all bytes; returns 0 or the errno of the failing write.
int write_all(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

/// The file a chain of symbolic links ends at (which need not exist yet), or an errno.
std::expected<fs::path, int> follow_links(fs::path path) {
  // The same bound the kernel uses before it gives up with ELOOP.
  constexpr int kMaxLinks = 40;
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;  // A new file, or the missing end of a dangling link.
      return std::unexpected(errno);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    // st_size is only a hint (0 on some file systems, stale if the link changes meanwhile):
    // a result that fills the buffer may be cut short, so grow and read again.
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    for (;;) {
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      if (n < 0) return std::unexpected(errno);
      if (static_cast<std::size_t>(n) < target.size()) {
        target.resize(static_cast<std::size_t>(n));
        break;
      }
      target.resize(target.size() * 2);
    }
    fs::path next(target);
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return std::unexpected(ELOOP);
}

/// Creates a fresh file beside `target` with a name no one else holds; mode 0666 before the
/// umask. Its name ends in ".tmp" so that no folder scan takes it for a text file.
std::expected<std::pair<int, fs::path>, int> create_temp(const fs::path& folder) {
  // One generator per thread: batch mode stages its outputs on several.
  thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<unsigned>(::getpid())};
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".mendwise-";
    std::uint64_t bits = rng();
    for (int i = 0; i < 12; ++i, bits /= 36) name.push_back(kDigits[bits % 36]);
    name += ".tmp";
    fs::path temp = folder.empty() ? fs::path(name) : folder / name;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return std::pair{fd, temp};
    if (errno != EEXIST) return std::unexpected(errno);
  }
  return std::unexpected(EEXIST);
}

/// Writes into a device, pipe or socket that already exists, since such a thing cannot be
/// replaced by a renamed file (think of "-o /dev/stdout"). A named pipe that nobody reads
/// fails the open with ENXIO instead of blocking; once open, writes wait as usual.
std::expected<void, Error> write_in_place(const fs::path& path, std::string_view content) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return os_error(errno);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
  if (int err = write_all(fd.get(), content)) return os_error(err);
  if (int err = fd.close()) return os_error(err);
  return {};
}

}  // namespace

bool FileHandler::is_supported(const fs::path& path) {
  // extension() gives "" for a name without a dot and for a dot-file such as ".md": neither
  // has an extension, so neither is taken.
  const std::string ext = path.extension().string();
  return ext == ".md" || ext == ".txt" || ext == ".htm" || ext == ".html" || ext == ".json" ||
         ext == ".csv";
}

std::expected<std::string, Error> FileHandler::read(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return bytes;
  if (!text::is_valid_utf8(*bytes)) {
    return make_error(ErrorKind::NotUtf8, "File '" + path.string() + "' is not valid UTF-8");
  }
  return bytes;
}

std::expected<std::string, Error> read_descriptor_bytes(int fd) {
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.reserve(static_cast<std::size_t>(st.st_size));
  }
  // The size is only a hint: pipes report none and files may grow while being read.
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

std::optional<fs::path> user_config_folder() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) return fs::path(xdg) / "mendwise";
  if (const char* home = std::getenv("HOME")) return fs::path(home) / ".config" / "mendwise";
  return std::nullopt;
}

namespace {

// What a document path may name besides a regular file: a folder (whose read then fails with
// the system's own message), a pipe the shell made (anonymous pipes live on the kernel's pipe
// file system; a named pipe lives in a folder), a terminal and /dev/null.
bool document_kind(int fd, const struct stat& st) {
  if (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
  if (S_ISFIFO(st.st_mode)) {
    struct statfs fs;
    return ::fstatfs(fd, &fs) == 0 && fs.f_type == PIPEFS_MAGIC;
  }
  return S_ISCHR(st.st_mode) && (::isatty(fd) == 1 || st.st_rdev == makedev(1, 3));
}

}  // namespace

std::expected<std::string, Error> read_file_bytes(const fs::path& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return os_error(errno);
  return read_descriptor_bytes(fd.get());
}

namespace {

FileStamp stamp_of(const struct stat& st) {
  FileStamp s;
  s.device = static_cast<std::uint64_t>(st.st_dev);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
  s.size = static_cast<std::int64_t>(st.st_size);
  s.modified_s = st.st_mtim.tv_sec;
  s.modified_ns = st.st_mtim.tv_nsec;
  s.changed_s = st.st_ctim.tv_sec;
  s.changed_ns = st.st_ctim.tv_nsec;
  s.regular = S_ISREG(st.st_mode);
  return s;
}

// Opens without blocking, so that a named pipe without a writer opens at once instead of
// waiting, and refuses before reading anything what `accept` refuses. What is accepted is then
// read the ordinary way: pipes and terminals wait for their data.
std::expected<std::string, Error> read_accepted(const fs::path& path,
                                                bool (*accept)(int, const struct stat&),
                                                FileStamp* stamp = nullptr) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return os_error(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return os_error(errno);
  // Taken before the first byte is read: a change while reading shows as a change later.
  if (stamp != nullptr) *stamp = stamp_of(st);
  if (!accept(fd.get(), st)) {
    return make_error("File '" + path.string() + "' is not a regular file");
  }
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return os_error(errno);
  return read_descriptor_bytes(fd.get());
}

}  // namespace

std::expected<std::string, Error> read_document_bytes(const fs::path& path, FileStamp* stamp) {
  return read_accepted(path, document_kind, stamp);
}

std::optional<FileStamp> file_stamp(const fs::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<std::string> file_attribute(const fs::path& path, const char* name) {
  std::string value(256, '\0');
  for (;;) {
    const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (n >= 0) {
      value.resize(static_cast<std::size_t>(n));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
    // Grown meanwhile: ask for its size, and try again.
    const ssize_t size = ::getxattr(path.c_str(), name, nullptr, 0);
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size) + 1);
  }
}

std::expected<std::string, Error> read_regular_file_bytes(const fs::path& path) {
  return read_accepted(path, [](int, const struct stat& st) { return S_ISREG(st.st_mode); });
}

std::expected<StagedReplacement, Error> stage_replacement(const fs::path& path,
                                                          std::string_view content,
                                                          std::optional<fs::perms> perms) {
  StagedReplacement staged;
  // Asked first through the kernel, which follows every kind of link: the links under
  // /proc/self/fd (and /dev/stdout, which leads there) name an open pipe or socket as
  // "pipe:[123]", a text that is no path, so follow_links below cannot get there.
  struct stat reached;
  if (::stat(path.c_str(), &reached) == 0 && !S_ISREG(reached.st_mode) &&
      !S_ISDIR(reached.st_mode)) {
    staged.target_ = path;
    staged.direct_content_.assign(content);
    return staged;
  }

  auto target = follow_links(path);
  if (!target) return os_error(target.error());

  struct stat old;
  const bool exists = ::stat(target->c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return os_error(errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return os_error(EISDIR);
    if (!S_ISREG(old.st_mode)) {
      staged.target_ = *target;
      staged.direct_content_.assign(content);
      return staged;
    }
    // Renaming only needs a writable folder; a file its owner made read-only must not be
    // replaced behind their back.
    if (::access(target->c_str(), W_OK) != 0) return os_error(errno);
  }

  auto temp = create_temp(target->parent_path());
  if (!temp) return os_error(temp.error());
  Fd fd(temp->first);
  const fs::path& temp_path = temp->second;

  int err = 0;
  if (exists) {
    // Keep the owner and group where we may (only a privileged process can give the file
    // away); the permission bits always.
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      [[maybe_unused]] int ignored = ::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
    }
    if (!perms && ::fchmod(fd.get(), old.st_mode & 07777) != 0) err = errno;
  }
  if (perms && ::fchmod(fd.get(), static_cast<mode_t>(*perms & fs::perms::mask)) != 0) {
    err = errno;
  }
  if (err == 0) err = write_all(fd.get(), content);
  if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
  if (int close_err = fd.close(); err == 0) err = close_err;
  if (err != 0) {
    ::unlink(temp_path.c_str());
    return os_error(err);
  }
  staged.target_ = *target;
  staged.temp_ = temp_path;
  return staged;
}

StagedReplacement::StagedReplacement(StagedReplacement&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::exchange(other.temp_, {})),
      direct_content_(std::move(other.direct_content_)) {}

StagedReplacement& StagedReplacement::operator=(StagedReplacement&& other) noexcept {
  if (this != &other) {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    target_ = std::move(other.target_);
    temp_ = std::exchange(other.temp_, {});
    direct_content_ = std::move(other.direct_content_);
  }
  return *this;
}

StagedReplacement::~StagedReplacement() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
}

std::expected<bool, Error> StagedReplacement::finish() {
  if (temp_.empty()) {
    if (auto written = write_in_place(target_, direct_content_); !written) {
      return std::unexpected(written.error());
    }
    return false;
  }
  const fs::path temp = std::exchange(temp_, {});
  if (::rename(temp.c_str(), target_.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return os_error(err);
  }
  return true;
}

bool StagedReplacement::set_attribute(const char* name, std::string_view value) {
  if (temp_.empty()) return false;
  return ::setxattr(temp_.c_str(), name, value.data(), value.size(), 0) == 0;
}

fs::path StagedReplacement::folder() const {
  return target_.parent_path().empty() ? fs::path(".") : target_.parent_path();
}

void sync_folder(const fs::path& folder) {
  Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());
}

std::expected<void, Error> replace_file(const fs::path& path, std::string_view content,
                                        std::optional<fs::perms> perms) {
  auto staged = stage_replacement(path, content, perms);
  if (!staged) return std::unexpected(staged.error());
  auto renamed = staged->finish();
  if (!renamed) return std::unexpected(renamed.error());
  // Make the rename itself durable; the new content is already in place if this fails.
  if (*renamed) sync_folder(staged->folder());
  return {};
}

}  // namespace mendwise
