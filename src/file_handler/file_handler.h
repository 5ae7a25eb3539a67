// Which files batch mode takes, reading a file as text, and replacing a file whole.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

namespace mendwise {

struct FileHandler {
  /// True when the path's last extension is md, txt, htm, html, json or csv (exactly, lower case).
  static bool is_supported(const std::filesystem::path& path);

  /// The whole file as text; the operating system's error, or "File '<path>' is not valid UTF-8".
  static std::expected<std::string, Error> read(const std::filesystem::path& path);
};

/// The whole file as bytes, or the operating system's error message (strerror text).
std::expected<std::string, Error> read_file_bytes(const std::filesystem::path& path);

/// Everything left to read from the open descriptor `fd` (standard input is 0), or the
/// operating system's error message.
std::expected<std::string, Error> read_descriptor_bytes(int fd);

/// The program's folder among the user's configuration: "$XDG_CONFIG_HOME/mendwise", or
/// "$HOME/.config/mendwise" without it, none without either. A set but empty XDG_CONFIG_HOME
/// still counts as set and gives the relative folder "mendwise". Touches nothing on disk.
std::optional<std::filesystem::path> user_config_folder();

/// What tells one state of a file from another: the file itself (device and inode), its size,
/// and the times of the last change of its content and of its status, to the nanosecond. A
/// write, an append, a truncation or a new file renamed into place changes it.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_s = 0, modified_ns = 0;
  std::int64_t changed_s = 0, changed_ns = 0;
  bool regular = false;  // a regular file (the only kind whose stamp says anything)
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// The stamp of the file `path` leads to (links followed); none when it cannot be had.
std::optional<FileStamp> file_stamp(const std::filesystem::path& path);

/// read_file_bytes for a document the user names (input, original text, rule file). Opening
/// never blocks: a named pipe, a socket or a device other than a terminal or /dev/null gives
/// "File '<path>' is not a regular file" instead of waiting for a writer or reading without
/// end. A pipe the shell hands over (`<(cmd)`, /dev/stdin) is read. With `stamp`, it gets the
/// stamp of the file as it was when the read began.
std::expected<std::string, Error> read_document_bytes(const std::filesystem::path& path,
                                                      FileStamp* stamp = nullptr);

/// The value of the extended attribute `name` (such as "user.x") of the file `path` leads to;
/// none when the file has no such attribute, or its file system keeps none.
std::optional<std::string> file_attribute(const std::filesystem::path& path, const char* name);

/// The whole file as bytes when the path leads to a regular file. Opening never blocks:
/// anything else (a named pipe, a socket, a device, a folder) gives "File '<path>' is not a
/// regular file" without a read; a path that cannot be opened gives the system's error.
std::expected<std::string, Error> read_regular_file_bytes(const std::filesystem::path& path);

/// A replacement as replace_file makes it, cut in two so that the slow half (writing and
/// syncing the new file beside the target) can be done ahead, on any thread, and the new
/// content put in place later, in the order the caller needs. Dropped before `finish`, it
/// removes the file it wrote.
class StagedReplacement {
 public:
  StagedReplacement(StagedReplacement&&) noexcept;
  StagedReplacement& operator=(StagedReplacement&&) noexcept;
  ~StagedReplacement();

  /// Renames the new file over the target (true), or writes a device, pipe or socket target
  /// directly (false). A rename is made durable by `sync_folder(folder())`.
  std::expected<bool, Error> finish();
  /// The folder of the target ("." for a bare name).
  std::filesystem::path folder() const;
  /// Gives the new file the extended attribute `name` with `value`, before it is put in
  /// place; false when that cannot be done (a file system without such attributes, or a
  /// direct write).
  bool set_attribute(const char* name, std::string_view value);

 private:
  friend std::expected<StagedReplacement, Error> stage_replacement(
      const std::filesystem::path&, std::string_view, std::optional<std::filesystem::perms>);
  StagedReplacement() = default;

  std::filesystem::path target_;
  std::filesystem::path temp_;  // the new file; empty once renamed, or for a direct write
  std::string direct_content_;  // for a direct write
};

/// The first half of replace_file: every check, and the new file written and synced. Errors
/// as replace_file's.
std::expected<StagedReplacement, Error> stage_replacement(
    const std::filesystem::path& path, std::string_view content,
    std::optional<std::filesystem::perms> perms = {});

/// Syncs a folder so that renames in it survive a crash; a failure is not reported.
void sync_folder(const std::filesystem::path& folder);

/// Replaces the file's content with `content` so that no failure leaves a truncated file:
/// writes a new file beside it and renames it over the old one. Keeps the old file's
/// permission bits and follows a symbolic link, so the link itself survives. With `perms`,
/// the file gets exactly those permission bits instead (a copy takes its source's). A path
/// that leads to something else than a regular file or a folder (a terminal, a pipe, a device,
/// also through /proc/self/fd or /dev/stdout) is written directly instead.
std::expected<void, Error> replace_file(const std::filesystem::path& path, std::string_view content,
                                        std::optional<std::filesystem::perms> perms = {});

}  // namespace mendwise
