// A run over several inputs: the files the command line names, and the supported files of the
// folders it names, searched to any depth. A folder inside a git work tree is listed by git
// itself (tracked files and untracked ones that .gitignore keeps), so that what the project
// ignores (build output, vendored text) is left alone; elsewhere it is walked. Each folder's
// files come sorted by path, so the order does not depend on the file system.
//
// The files are read and corrected on `jobs` threads, each with pipelines of its own, a
// bounded number of files ahead of the caller, which gets every file in listing order on its
// own thread: what the caller writes is the same with any number of jobs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "app/driver.h"
#include "app/ordered.h"

extern char** environ;

namespace mendwise::driver {
namespace fs = std::filesystem;

namespace {

/// The output of `git ls-files` in `folder`: NUL-separated paths relative to it, or none when
/// git is missing or the folder is not in a work tree. The arguments go to git as a vector,
/// never through a shell, and git is told not to start a file-system monitor, a program the
/// repository's own configuration could name.
std::optional<std::string> git_listing(const std::string& folder) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const char* argv[] = {
      "git",      "-c",       "core.fsmonitor=false", "-C",   folder.c_str(), "ls-files", "-z",
      "--cached", "--others", "--exclude-standard",   nullptr};
  pid_t pid = 0;
  const int spawned =
      ::posix_spawnp(&pid, "git", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string listing;
  if (spawned == 0) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(out[0], buffer, sizeof buffer);
      if (n > 0) {
        listing.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  ::close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return listing;
}

bool regular_file(const fs::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

/// The supported files under `folder`, joined to the folder as typed, sorted. Files that are
/// gone already (a tracked file deleted from the work tree) are not listed.
std::vector<std::string> supported_files_under(const std::string& folder) {
  std::vector<std::string> files;
  auto take = [&](fs::path path) {
    if (FileHandler::is_supported(path) && regular_file(path)) files.push_back(path.string());
  };
  if (const std::optional<std::string> listing = git_listing(folder)) {
    std::string_view rest = *listing;
    while (!rest.empty()) {
      const std::size_t end = std::min(rest.find('\0'), rest.size());
      if (end > 0) take(fs::path(folder) / rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
  } else {
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // A git folder of a repository whose work tree git could not list holds no prose.
      if (it->path().filename() == ".git") {
        it.disable_recursion_pending();
        continue;
      }
      take(it->path());
    }
  }
  std::ranges::sort(files);
  return files;
}

}  // namespace

std::vector<std::string> list_inputs(const std::vector<std::string>& inputs, bool quiet) {
  std::vector<std::string> files;
  std::set<std::string> seen;  // a file named twice, or also found in a named folder
  auto add = [&](std::string path) {
    if (seen.insert(fs::path(path).lexically_normal().string()).second) {
      files.push_back(std::move(path));
    }
  };
  for (const std::string& input : inputs) {
    std::error_code ec;
    if (!fs::is_directory(input, ec)) {
      // Anything else is read as the user named it; a missing file fails there.
      add(input);
      continue;
    }
    std::vector<std::string> found = supported_files_under(input);
    if (found.empty() && !quiet) {
      write_err("No .txt, .md, .html, .json, or .csv files found in '" + input + "'\n");
    }
    for (std::string& file : found) add(std::move(file));
  }
  return files;
}

void correct_in_order(const std::vector<std::string>& files,
                      const std::vector<Correction>& corrections,
                      const std::vector<std::size_t>& chosen, unsigned jobs,
                      const std::function<bool(InputFile&&)>& take) {
  auto work = [&](const Pipeline& pipeline, const Careful& mode, const std::string& path) {
    InputFile file;
    file.path = path;
    auto text = read_input(path, &file.stamp);
    if (!text) {
      file.error = text.error();
      return file;
    }
    file.text = std::make_unique<const std::string>(std::move(*text));
    if (!file.text->empty()) file.result = correct(pipeline, *file.text, mode, path);
    return file;
  };
  // A file's findings borrow the rule texts of the pipeline that corrected it, so every
  // pipeline stays until the caller has taken the last file, after the worker ended.
  std::mutex made;
  std::vector<std::unique_ptr<const Pipeline>> pipelines;
  // A worker's pipelines, one for each correction, made when a file first needs it.
  auto worker = [&] {
    return [&, own = std::vector<const Pipeline*>(corrections.size())](std::size_t i) mutable {
      const Correction& use = corrections[chosen[i]];
      const Pipeline*& pipeline = own[chosen[i]];
      if (pipeline == nullptr) {
        auto fresh = std::make_unique<const Pipeline>(*use.rules, *use.ignore_words);
        pipeline = fresh.get();
        const std::lock_guard lock(made);
        pipelines.push_back(std::move(fresh));
      }
      return work(*pipeline, use.mode, files[i]);
    };
  };
  if (jobs <= 1 || files.size() <= 1) {
    auto item = worker();
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (!take(item(i))) return;
    }
    return;
  }

  // Enough files ahead to keep every worker busy, few enough to bound the texts held.
  OrderedWork<InputFile> pending(files.size(), jobs, std::size_t{8} * jobs, worker);
  for (std::size_t i = 0; i < files.size();) {
    for (InputFile& file : pending.take_from(i)) {
      ++i;
      if (!take(std::move(file))) return;
    }
  }
}

void correct_in_order(const std::vector<std::string>& files, const std::vector<Rule>& rules,
                      const std::vector<std::string>& ignore_words, const Careful& mode,
                      unsigned jobs, const std::function<bool(InputFile&&)>& take) {
  const std::vector<Correction> one{{&rules, &ignore_words, mode}};
  correct_in_order(files, one, std::vector<std::size_t>(files.size(), 0), jobs, take);
}

unsigned effective_jobs(unsigned jobs) {
  if (jobs > 0) return jobs;
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace mendwise::driver
