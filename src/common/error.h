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
};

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
