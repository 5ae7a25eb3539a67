// Process plumbing for the end-to-end tests: fork, exec, pipes or a pseudo-terminal, and a
// poll loop that feeds standard input and drains both outputs without deadlocking.
#include "e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// Sandbox makes a private temporary tree, resolves relative paths against work/ for write, read
// and exists, and deletes the tree when destroyed. run builds the child's environment from this
// process's own with HOME and XDG_CONFIG_HOME redirected, forks, and execs MENDWISE_BIN in the
// chosen folder. The parent then polls until both output pipes close, writing standard input
// without blocking, collecting both outputs, and optionally dropping the output reader early; past
// the deadline the child is killed and the run throws.
extern char** environ;

namespace mendwise::e2e {
namespace fs = std::filesystem;

Sandbox::Sandbox() {
  std::string tmpl = (fs::temp_directory_path() / "mendwise-e2e-XXXXXX").string();
  // mkdtemp replaces the six X's in place, which is why the string's own buffer is passed.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
  fs::create_directories(work());
  fs::create_directories(home());
  fs::create_directories(xdg());
}

Sandbox::~Sandbox() {
  std::error_code ec;
  // Restore write permission on anything a test made read-only, so removal succeeds.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    // owner_all also adds read and execute, so folders made 0555 can be listed and emptied; every
    // error goes to ec so the destructor never throws.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(root_, ec);
}

static fs::path resolve(const Sandbox& box, const std::string& path) {
  fs::path p(path);
  return p.is_absolute() ? p : box.work() / p;
}

fs::path Sandbox::write(const std::string& path, const std::string& content) const {
  fs::path p = resolve(*this, path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream f(p, std::ios::binary | std::ios::trunc);
  f.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!f) throw std::runtime_error("cannot write " + p.string());
  return p;
}

std::optional<std::string> Sandbox::read(const std::string& path) const {
  std::ifstream f(resolve(*this, path), std::ios::binary);
  if (!f) return std::nullopt;
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool Sandbox::exists(const std::string& path) const {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link or a link to a device counts as
  // existing.
  return fs::exists(fs::symlink_status(resolve(*this, path), ec));
}

RunResult Sandbox::run(const std::vector<std::string>& args, const std::string& stdin_text) const {
  RunOptions options;
  options.stdin_text = stdin_text;
  return run(args, options);
}

RunResult Sandbox::run(const std::vector<std::string>& args, const RunOptions& options) const {
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string kv(*e);
    auto eq = kv.find('=');
    if (eq != std::string::npos) env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["HOME"] = home().string();
  env["XDG_CONFIG_HOME"] = xdg().string();
  // Overrides apply last, so a nullopt entry can remove even the HOME and XDG_CONFIG_HOME values
  // set just above.
  for (const auto& [k, v] : options.env) {
    if (v) {
      env[k] = *v;
    } else {
      env.erase(k);
    }
  }
  std::vector<std::string> env_strings;
  for (const auto& [k, v] : env) env_strings.push_back(k + "=" + v);
  std::vector<char*> envp;
  // envp and argv point into env_strings and argv_strings, which must stay alive until execve.
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argv_strings{MENDWISE_BIN};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out_pipe[2], err_pipe[2], in_pipe[2] = {-1, -1};
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
  int master = -1, slave = -1;
  if (options.terminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
  } else if (pipe(in_pipe) != 0) {
    throw std::runtime_error("pipe failed");
  }

  const fs::path cwd = root_ / options.cwd;
  // A program that exits without reading all of its input must not kill the test with
  // SIGPIPE when the rest is written; the write fails with EPIPE instead.
  ::signal(SIGPIPE, SIG_IGN);
  // A reader that takes nothing is gone before the program starts, so that its first write
  // meets a closed pipe however the two processes are scheduled.
  const bool reader_gone_at_start = options.stdout_bytes == 0u;
  // Closed before fork, this read end is held by no process at all; out_open starts false below,
  // so the loop never polls it.
  if (reader_gone_at_start) close(out_pipe[0]);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::signal(SIGPIPE, SIG_DFL);  // The program starts with the default, as from a shell.
    if (options.terminal) {
      // A new session lets the pseudo-terminal's slave become the child's controlling terminal.
      setsid();
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, 0);
    } else {
      dup2(in_pipe[0], 0);
    }
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // This also closes the parent's ends of the pipes: a child still holding the write end of its
    // own input would never see end of input.
    for (int fd = 3; fd < 256; ++fd) close(fd);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Without closing its write ends the parent would never read end of file after the child exits.
  close(out_pipe[1]);
  close(err_pipe[1]);
  int in_fd;
  if (options.terminal) {
    close(slave);
    in_fd = master;
  } else {
    close(in_pipe[0]);
    in_fd = in_pipe[1];
  }

  std::string to_send = options.stdin_text;
  // On the terminal the Ctrl-D byte is typed as end of input; on a pipe, closing the write end
  // does that.
  if (options.terminal && options.terminal_eof) to_send += "\x04";
  std::size_t sent = 0;
  bool in_open = true;
  // With nothing to send a pipe input closes at once; a terminal stays open so its echo can be
  // drained.
  if (!options.terminal && to_send.empty()) {
    close(in_fd);
    in_open = false;
  }
  // Non-blocking writes let a large input go in pieces while the loop keeps draining output, so
  // neither process stalls on a full pipe.
  fcntl(in_fd, F_SETFL, fcntl(in_fd, F_GETFL) | O_NONBLOCK);

  RunResult result;
  bool out_open = true, err_open = true;
  bool reader_gone = false;  // The read end of standard output is closed already.
  if (reader_gone_at_start) {
    out_open = false;
    reader_gone = true;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool killed = false;
  while (out_open || err_open) {
    std::vector<pollfd> fds;
    if (out_open) fds.push_back({out_pipe[0], POLLIN, 0});
    if (err_open) fds.push_back({err_pipe[0], POLLIN, 0});
    // On a terminal the echo comes back on the master side; drain it and keep typing.
    const bool want_write = in_open && sent < to_send.size();
    if (options.terminal && in_open) {
      fds.push_back({in_fd, static_cast<short>(POLLIN | (want_write ? POLLOUT : 0)), 0});
    } else if (want_write) {
      fds.push_back({in_fd, POLLOUT, 0});
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    if (poll(fds.data(), fds.size(), 100) < 0) continue;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == in_fd) {
        if (p.revents & POLLIN) {
          char buf[4096];
          ssize_t n = ::read(in_fd, buf, sizeof buf);
          if (n <= 0 && options.terminal) in_open = false;
        }
        if (in_open && (p.revents & POLLOUT) && sent < to_send.size()) {
          // Type one line at a time so each answer is its own read on the terminal.
          std::size_t end = to_send.find('\n', sent);
          end = end == std::string::npos ? to_send.size() : end + 1;
          // The end-of-input byte is written on its own, after the last line.
          if (options.terminal && to_send[sent] == '\x04') end = sent + 1;
          ssize_t n = ::write(in_fd, to_send.data() + sent, end - sent);
          if (n > 0) sent += static_cast<std::size_t>(n);
          if (options.terminal) usleep(20000);
          if (!options.terminal && sent == to_send.size()) {
            close(in_fd);
            in_open = false;
          }
        }
        if (p.revents & (POLLERR | POLLHUP)) {
          // On a terminal in_fd is the master, closed only after waitpid, so only a pipe is closed
          // here.
          if (!options.terminal) close(in_fd);
          in_open = false;
        }
        continue;
      }
      char buf[65536];
      ssize_t n = ::read(p.fd, buf, sizeof buf);
      if (n > 0) {
        (p.fd == out_pipe[0] ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
        // At the limit the output is cut to exactly stdout_bytes and the read end closed, so the
        // child's next write meets a closed pipe.
        if (p.fd == out_pipe[0] && options.stdout_bytes &&
            result.out.size() >= *options.stdout_bytes) {
          result.out.resize(*options.stdout_bytes);
          close(out_pipe[0]);
          out_open = false;
          reader_gone = true;
        }
      } else {
        // A read of zero or an error ends that stream; the loop stops once both have ended.
        if (p.fd == out_pipe[0]) out_open = false;
        if (p.fd == err_pipe[0]) err_open = false;
      }
    }
  }
  if (!reader_gone) close(out_pipe[0]);
  close(err_pipe[0]);
  if (in_open && !options.terminal) close(in_fd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (options.terminal) close(master);
  if (killed) throw std::runtime_error("mendwise did not finish within the time limit");
  // A child ended by a signal, such as SIGPIPE, reports 128 plus the signal number, as a shell
  // would.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace mendwise::e2e
