// The one error type that crosses module boundaries.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace mendwise {

/// A failure that travels up to the run driver, which prints "Error: " + message.
struct Error {
  std::string message;
};

inline std::unexpected<Error> make_error(std::string message) {
  return std::unexpected<Error>(Error{std::move(message)});
}

}  // namespace mendwise
