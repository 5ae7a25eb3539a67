// Which files batch mode takes, reading a file as text, and replacing a file whole.
#pragma once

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

/// read_file_bytes for a document the user names (input, original text, rule file). Opening
/// never blocks: a named pipe, a socket or a device other than a terminal or /dev/null gives
/// "File '<path>' is not a regular file" instead of waiting for a writer or reading without
/// end. A pipe the shell hands over (`<(cmd)`, /dev/stdin) is read.
std::expected<std::string, Error> read_document_bytes(const std::filesystem::path& path);

/// The whole file as bytes when the path leads to a regular file. Opening never blocks:
/// anything else (a named pipe, a socket, a device, a folder) gives "File '<path>' is not a
/// regular file" without a read; a path that cannot be opened gives the system's error.
std::expected<std::string, Error> read_regular_file_bytes(const std::filesystem::path& path);

/// Replaces the file's content with `content` so that no failure leaves a truncated file:
/// writes a new file beside it and renames it over the old one. Keeps the old file's
/// permission bits and follows a symbolic link, so the link itself survives. With `perms`,
/// the file gets exactly those permission bits instead (a copy takes its source's). A path
/// that leads to something else than a regular file or a folder (a terminal, a pipe, a device,
/// also through /proc/self/fd or /dev/stdout) is written directly instead.
std::expected<void, Error> replace_file(const std::filesystem::path& path, std::string_view content,
                                        std::optional<std::filesystem::perms> perms = {});

}  // namespace mendwise
