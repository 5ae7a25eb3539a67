// The one error type that crosses module boundaries.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace mendwise {

/// The few kinds of failure the run driver treats apart; everything else is Other, and only
/// its message matters.
enum class ErrorKind {
  Other,
  /// Bytes that were to be read as text are not valid UTF-8.
  NotUtf8,
  /// Standard output's reader went away (EPIPE): `mendwise a.md | head -1`.
  ClosedOutput,
};

/// The exit status of a run whose standard output's reader went away, told by nothing on
/// standard error: 128 + SIGPIPE, what the shell shows for cat or grep in the same place.
inline constexpr int kClosedOutputStatus = 141;

/// A failure that travels up to the run driver, which prints "Error: " + message.
struct Error {
  std::string message;
  ErrorKind kind = ErrorKind::Other;
};

inline std::unexpected<Error> make_error(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

inline std::unexpected<Error> make_error(ErrorKind kind, std::string message) {
  return std::unexpected<Error>(Error{std::move(message), kind});
}

}  // namespace mendwise
