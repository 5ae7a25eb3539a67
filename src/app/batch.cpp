// Batch mode: every supported file directly inside one folder is corrected into a sibling
// file whose last extension is "corrected". The folder is listed with readdir, so entries come
// in the order the file system keeps them; subfolders are not entered. One pipeline serves
// every file. The first failure ends the run; outputs written before it stay. Entries that
// are neither files nor folders (pipes, devices) fail the run instead of blocking it. The
// files are the product: when the reader of the progress lines goes away (`| head -1`), the
// lines stop and every file is still corrected, and the run ends as a success.
//
// With more than one job the folder is listed first; worker threads read and correct the
// files, each with a pipeline of its own (a pipeline keeps search scratch space and answer
// caches, so it is not shared between threads), and write each output as a new file beside
// its target (the slow part: it is synced to disk), a bounded number of files ahead. This
// thread alone puts the outputs in place and writes the progress lines, in listing order, so
// a run with any number of jobs leaves the same files and writes the same lines and error as
// with one, and nothing after a failing file; the new files of those are removed.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "app/driver.h"
#include "app/ordered.h"
#include "file_handler/file_handler.h"
#include "pipeline/pipeline.h"

namespace mendwise::driver {
namespace fs = std::filesystem;

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// The path of the next supported entry of the listing, none at its end, or the error of a
// listing that fails.
std::expected<std::optional<fs::path>, Error> next_supported(DIR* dir, const std::string& folder) {
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      if (errno != 0) return make_error(std::strerror(errno));
      return std::nullopt;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Joined to the folder as typed: "./docs" gives "./docs/a.md", and "docs/" gives
    // "docs/a.md" (no second separator after one the user typed).
    fs::path path = fs::path(folder) / entry->d_name;
    if (FileHandler::is_supported(path)) return path;
  }
}

// A file's text and its correction.
struct Corrected {
  // Held apart so that its characters stay in place while the findings borrow them.
  std::unique_ptr<const std::string> text;
  CorrectionResult result;
};

// One file read and corrected; it writes nothing, so it may run on any thread.
std::expected<Corrected, Error> correct_file(const Pipeline& pipeline, const fs::path& path,
                                             const Careful& mode) {
  // A pipe or device with a text's name would block the read or never end; such an entry
  // stops the run like any other file that cannot be read.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    return make_error("File '" + path.string() + "' is not a regular file");
  }
  auto text = FileHandler::read(path);
  if (!text) return std::unexpected(text.error());
  auto held = std::make_unique<const std::string>(std::move(*text));
  CorrectionResult result = correct(pipeline, *held, mode, path.string());
  return Corrected{std::move(held), std::move(result)};
}

// The output path of a source, after making its folder.
std::expected<fs::path, Error> output_for(const fs::path& path) {
  fs::path output = fs::path(path).replace_extension("corrected");
  if (output.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(output.parent_path(), ec);
    if (ec) return make_error(ec.message());
  }
  return output;
}

// The outputs of this run and the source each holds. Two sources of one folder can map to one
// output ("a.md" and "a.txt" both to "a.corrected"): the later one's output goes there, and
// the earlier one's is moved to its own full name with "corrected" added ("a.md.corrected",
// or "a.md.2.corrected" when that name is taken too), so no corrected text is lost.
class Outputs {
 public:
  explicit Outputs(bool quiet) : quiet_(quiet) {}

  // Called before `source`'s output is put in place at `output`.
  std::expected<void, Error> make_room(const fs::path& source, const fs::path& output) {
    const auto held = owner_.find(output);
    if (held == owner_.end()) {
      owner_.emplace(output, source);
      return {};
    }
    const fs::path earlier = held->second;
    fs::path kept = earlier.string() + ".corrected";
    for (int n = 2; owner_.contains(kept); ++n) {
      kept = earlier.string() + "." + std::to_string(n) + ".corrected";
    }
    std::error_code ec;
    fs::rename(output, kept, ec);
    if (ec) return make_error(ec.message());
    owner_.emplace(kept, earlier);
    held->second = source;
    if (!quiet_) {
      write_err(earlier.string() + " and " + source.string() + " both map to " +
                output.string() + "; the output of " + earlier.string() + " is kept in " +
                kept.string() + "\n");
    }
    return {};
  }

 private:
  bool quiet_;
  std::map<fs::path, fs::path> owner_;
};

// The progress lines, in listing order, one per output written.
class Progress {
 public:
  explicit Progress(bool quiet) : quiet_(quiet) {}

  std::expected<void, Error> written(const fs::path& path, const fs::path& output,
                                     std::size_t issues) {
    counted();
    if (!quiet_ && !reader_gone_) {
      auto shown = write_out(path.string() + " → " + output.string() + " (" +
                             std::to_string(issues) + " issues)\n");
      if (!shown && shown.error().kind != ErrorKind::ClosedOutput) return shown;
      reader_gone_ = !shown;
    }
    return {};
  }

  // A file handled without a progress line (its findings went to a report instead).
  void counted() { processed_any_ = true; }

  bool processed_any() const { return processed_any_; }

 private:
  bool quiet_;
  bool processed_any_ = false;
  bool reader_gone_ = false;
};

// A file corrected and its output written beside the target, not yet in place.
struct Staged {
  fs::path output;
  std::size_t issues;
  StagedReplacement replacement;
};

std::expected<Staged, Error> stage_file(const Pipeline& pipeline, const fs::path& path,
                                        const Careful& mode) {
  auto file = correct_file(pipeline, path, mode);
  if (!file) return std::unexpected(file.error());
  auto output = output_for(path);
  if (!output) return std::unexpected(output.error());
  auto replacement = stage_replacement(*output, file->result.corrected);
  if (!replacement) return std::unexpected(replacement.error());
  return Staged{std::move(*output), file->result.matches.size(), std::move(*replacement)};
}

// The files of `paths` corrected and staged on `jobs` threads, and put in place by this one in
// listing order: each output whose result is in is renamed and announced in turn, and then
// their folder is synced once for all of them (a sync costs milliseconds; the renames of one
// folder become durable together).
std::expected<void, Error> correct_in_parallel(const std::vector<fs::path>& paths,
                                               const std::vector<Rule>& rules, const Careful& mode,
                                               unsigned jobs, Progress& progress,
                                               Outputs& outputs) {
  using Result = std::expected<Staged, Error>;
  // Enough files ahead to keep every worker busy while this thread syncs, few enough to
  // bound the memory and the staged files held. Outputs staged and never put in place are
  // removed when the work stops, however this ends.
  OrderedWork<Result> work(paths.size(), jobs, std::size_t{16} * jobs, [&] {
    auto pipeline = std::make_shared<const Pipeline>(rules, std::vector<std::string>{});
    return [&, pipeline](std::size_t i) { return stage_file(*pipeline, paths[i], mode); };
  });

  std::vector<Result> ready;
  std::vector<fs::path> folders;  // of the outputs renamed since the last sync
  auto sync = [&] {
    for (const fs::path& folder : folders) sync_folder(folder);
    folders.clear();
  };
  for (std::size_t i = 0; i < paths.size();) {
    ready = work.take_from(i);
    for (Result& result : ready) {
      const fs::path& path = paths[i++];
      if (!result) {
        sync();
        return std::unexpected(result.error());
      }
      if (auto room = outputs.make_room(path, result->output); !room) {
        sync();
        return room;
      }
      auto renamed = result->replacement.finish();
      if (!renamed) {
        sync();
        return std::unexpected(renamed.error());
      }
      if (*renamed) {
        fs::path folder = result->replacement.folder();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end()) {
          folders.push_back(std::move(folder));
        }
      }
      if (auto shown = progress.written(path, result->output, result->issues); !shown) {
        sync();
        return shown;
      }
    }
    sync();
  }
  return {};
}

}  // namespace

CorrectionResult correct(const Pipeline& pipeline, std::string_view text, const Careful& mode,
                         std::string_view path) {
  if (!mode.policy) return pipeline.run(text);
  const Markup markup = mode.markup.value_or(markup_for_path(path));
  return mode.levels ? pipeline.run(text, *mode.policy, markup, *mode.levels)
                     : pipeline.run(text, *mode.policy, markup);
}

std::expected<void, Error> run_batch(const std::string& folder, std::vector<Rule> rules,
                                     const Settings& settings, const Careful& mode, unsigned jobs,
                                     const BatchSink& sink) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return make_error(std::strerror(errno));
  Progress progress(settings.quiet);
  Outputs outputs(settings.quiet);

  // A report that takes every file's findings is built in listing order on this thread.
  if (jobs <= 1 || sink) {
    // The words to ignore of the run do not apply here.
    const Pipeline pipeline(std::move(rules), {});
    for (;;) {
      auto path = next_supported(dir.get(), folder);
      if (!path) return std::unexpected(path.error());
      if (!*path) break;
      auto file = correct_file(pipeline, **path, mode);
      if (!file) return std::unexpected(file.error());
      const auto output = output_for(**path);
      if (!output) return std::unexpected(output.error());
      if (auto room = outputs.make_room(**path, *output); !room) return room;
      if (auto w = replace_file(*output, file->result.corrected); !w) return w;
      if (sink) {
        progress.counted();
        sink((*path)->string(), *file->text, std::move(file->result.matches));
      } else if (auto w = progress.written(**path, *output, file->result.matches.size()); !w) {
        return w;
      }
    }
  } else {
    // The whole listing first; a listing that fails does so after the files listed before.
    std::vector<fs::path> paths;
    std::optional<Error> listing_error;
    for (;;) {
      auto path = next_supported(dir.get(), folder);
      if (!path) {
        listing_error = path.error();
        break;
      }
      if (!*path) break;
      paths.push_back(std::move(**path));
    }
    if (auto done = correct_in_parallel(paths, rules, mode, jobs, progress, outputs); !done)
      return done;
    if (listing_error) return std::unexpected(*listing_error);
  }

  if (!progress.processed_any() && !settings.quiet) {
    write_err("No .txt, .md, .html, .json, or .csv files found in '" + folder + "'\n");
  }
  return {};
}

}  // namespace mendwise::driver
