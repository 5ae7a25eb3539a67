// Runs the built mendwise binary in a fresh temporary folder with its own HOME, the way a
// user would: arguments, standard input (a pipe, or a pseudo-terminal), environment.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mendwise::e2e {

struct RunResult {
  int status = -1;  // exit status, or 128 + signal
  std::string out;  // standard output
  std::string err;  // standard error
};

struct RunOptions {
  std::string stdin_text;
  /// Standard input is a pseudo-terminal; `stdin_text` is typed into it line by line and,
  /// when `terminal_eof` is set, end of input (Ctrl-D) follows.
  bool terminal = false;
  bool terminal_eof = true;
  /// Extra or changed environment variables; a value of nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
  /// Working folder relative to the sandbox (default: "work").
  std::string cwd = "work";
  int timeout_seconds = 60;
  /// The reader of standard output goes away after this many bytes, as `| head -c N` does
  /// (0: before the program writes anything); `out` then holds at most these bytes.
  std::optional<std::size_t> stdout_bytes;
};

/// A temporary folder holding "home/", "xdg/" (XDG_CONFIG_HOME) and "work/" (the current
/// folder of every run). Removed when it goes out of scope.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path work() const { return root_ / "work"; }
  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path xdg() const { return root_ / "xdg"; }

  /// Writes a file (path relative to work/ unless absolute), creating its folders.
  std::filesystem::path write(const std::string& path, const std::string& content) const;
  /// Reads a file (relative to work/ unless absolute); nullopt when it does not exist.
  std::optional<std::string> read(const std::string& path) const;
  bool exists(const std::string& path) const;

  /// Runs the binary with these arguments. HOME and XDG_CONFIG_HOME point into the sandbox
  /// unless `options.env` says otherwise.
  RunResult run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  RunResult run(const std::vector<std::string>& args, const std::string& stdin_text) const;

 private:
  std::filesystem::path root_;
};

}  // namespace mendwise::e2e
