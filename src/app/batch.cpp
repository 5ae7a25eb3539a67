// Batch mode: every supported file directly inside one folder is corrected into a sibling
// file whose last extension is "corrected". The folder is listed with readdir, so entries come
// in the order the file system keeps them; subfolders are not entered. One pipeline serves
// every file. The first failure ends the run; outputs written before it stay. Entries that
// are neither files nor folders (pipes, devices) fail the run instead of blocking it. The
// files are the product: when the reader of the progress lines goes away (`| head -1`), the
// lines stop and every file is still corrected, and the run ends as a success.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/driver.h"
#include "file_handler/file_handler.h"
#include "pipeline/pipeline.h"

namespace mendwise::driver {
namespace fs = std::filesystem;

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

CorrectionResult correct(const Pipeline& pipeline, std::string_view text, const Careful& mode,
                         std::string_view path) {
  if (!mode.policy) return pipeline.run(text);
  return pipeline.run(text, *mode.policy, mode.markup.value_or(markup_for_path(path)));
}

std::expected<void, Error> run_batch(const std::string& folder, std::vector<Rule> rules,
                                     bool quiet, const Careful& mode, const BatchSink& sink) {
  // The words to ignore of the run do not apply here.
  const Pipeline pipeline(std::move(rules), {});

  std::unique_ptr<DIR, DirCloser> dir(::opendir(folder.c_str()));
  if (!dir) return make_error(std::strerror(errno));

  bool processed_any = false;
  bool reader_gone = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) return make_error(std::strerror(errno));
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;

    // Joined to the folder as typed: "./docs" gives "./docs/a.md", and "docs/" gives
    // "docs/a.md" (no second separator after one the user typed).
    const fs::path path = fs::path(folder) / entry->d_name;
    if (!FileHandler::is_supported(path)) continue;

    // A pipe or device with a text's name would block the read or never end; such an entry
    // stops the run like any other file that cannot be read.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
      return make_error("File '" + path.string() + "' is not a regular file");
    }
    auto text = FileHandler::read(path);
    if (!text) return std::unexpected(text.error());
    CorrectionResult result = correct(pipeline, *text, mode, path.string());

    const fs::path output = fs::path(path).replace_extension("corrected");
    if (output.has_parent_path()) {
      std::error_code ec;
      fs::create_directories(output.parent_path(), ec);
      if (ec) return make_error(ec.message());
    }
    if (auto written = replace_file(output, result.corrected); !written) {
      return std::unexpected(written.error());
    }
    processed_any = true;
    if (sink) {
      sink(path.string(), *text, std::move(result.matches));
    } else if (!quiet && !reader_gone) {
      auto shown = write_out(path.string() + " → " + output.string() + " (" +
                             std::to_string(result.matches.size()) + " issues)\n");
      if (!shown && shown.error().kind != ErrorKind::ClosedOutput) return shown;
      reader_gone = !shown;
    }
  }

  if (!processed_any && !quiet) {
    write_err("No .txt, .md, .html, .json, or .csv files found in '" + folder + "'\n");
  }
  return {};
}

}  // namespace mendwise::driver
