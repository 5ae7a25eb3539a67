// The configuration file seen through the binary: which file is used, and how its values merge
// with the command line. Each case is checked against a run without any configuration whose
// command line says the same thing explicitly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

// One finding of each severity: an error (agreement), a warning (spelling) and a suggestion
// (wordiness).
constexpr const char* kText = "He don't like zorblax in order to win.\n";

using Env = std::map<std::string, std::optional<std::string>>;

// Each case gives up to three configuration files and some environment changes, runs the binary on
// in.txt, and compares status, standard output and standard error with a run in a second sandbox
// that has no configuration file and takes the case's same_as arguments. The harness points HOME
// and XDG_CONFIG_HOME into the sandbox, so only the files written here can be found, and an env
// entry of nullopt removes the variable. Cases sit in tables walked under SCOPED_TRACE, so a
// failure names its case.
struct Case {
  const char* name;
  std::optional<std::string> mendwiserc;  // in the current folder
  std::optional<std::string> xdg_file;    // XDG_CONFIG_HOME/mendwise/mendwise.toml
  std::optional<std::string> home_file;   // HOME/.config/mendwise/mendwise.toml
  Env env;
  std::vector<std::string> args;
  std::vector<std::string> same_as;  // the equivalent command line without configuration
};

// .mendwiserc is written into work/, the folder the binary runs in; the other two files use
// absolute sandbox paths, which Sandbox::write takes as they are.
RunResult run_configured(const Case& c) {
  Sandbox box;
  box.write("in.txt", kText);
  if (c.mendwiserc) box.write(".mendwiserc", *c.mendwiserc);
  if (c.xdg_file) box.write((box.xdg() / "mendwise" / "mendwise.toml").string(), *c.xdg_file);
  if (c.home_file) {
    box.write((box.home() / ".config" / "mendwise" / "mendwise.toml").string(), *c.home_file);
  }
  RunOptions options;
  options.env = c.env;
  return box.run(c.args, options);
}

// A sandbox of its own holding only in.txt, so no candidate file exists; because the two runs live
// in different temporary folders, any output naming the sandbox path would make them differ.
RunResult run_plain(const std::vector<std::string>& args) {
  Sandbox box;
  box.write("in.txt", kText);
  return box.run(args);
}

// EXPECT rather than ASSERT, so a status mismatch does not hide a mismatch in either stream.
void expect_same(const RunResult& got, const RunResult& want) {
  EXPECT_EQ(got.status, want.status);
  EXPECT_EQ(got.out, want.out);
  EXPECT_EQ(got.err, want.err);
}

TEST(ConfigE2e, TheFirstUsableFileDecides) {
  // The first .mendwiserc has a key with no value, so it fails to parse and the search moves on.
  // The third case keeps the default XDG_CONFIG_HOME, an existing folder without a mendwise
  // subfolder, and its expected run has no options, which shows the HOME file stays unread.
  const Case kCases[] = {
      {"syntax error in .mendwiserc: the XDG file is used",
       "format = \"json\"\nquiet = \n",
       "format = \"json\"\n",
       {},
       {},
       {"in.txt"},
       {"--format", "json", "in.txt"}},
      {"both files: only .mendwiserc, even for keys only the other sets",
       "format = \"json\"\n",
       "format = \"html\"\nseverity = \"error\"\nquiet = true\n",
       {},
       {},
       {"in.txt"},
       {"--format", "json", "in.txt"}},
      {"XDG set without a mendwise folder: the HOME file is not read",
       {},
       {},
       "format = \"json\"\nquiet = true\n",
       {},
       {"in.txt"},
       {"in.txt"}},
      {"XDG unset: the HOME file is read",
       {},
       {},
       "format = \"json\"\n",
       {{"XDG_CONFIG_HOME", std::nullopt}},
       {"in.txt"},
       {"--format", "json", "in.txt"}},
      {"neither XDG nor HOME: only .mendwiserc",
       "format = \"html\"\n",
       {},
       {},
       {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}},
       {"in.txt"},
       {"--format", "html", "in.txt"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_same(run_configured(c), run_plain(c.same_as));
  }
}

TEST(ConfigE2e, ValuesMergeWithTheCommandLine) {
  // Several cases show what the file cannot do: quiet = false leaves -q in force, quiet = 1 is not
  // a boolean and changes nothing, "JSON" in capitals gives the default text report, and severity
  // = "suggestion" matches --severity warning, so the default minimum is not lowered.
  const Case kCases[] = {
      // Flags: the file can switch them on, never off.
      {"quiet = true", {}, "quiet = true\n", {}, {}, {"in.txt"}, {"-q", "in.txt"}},
      {"quiet = true beats every output option",
       {},
       "quiet = true\n",
       {},
       {},
       {"--format", "json", "--severity", "suggestion", "in.txt"},
       {"-q", "in.txt"}},
      {"quiet = false with -q", {}, "quiet = false\n", {}, {}, {"-q", "in.txt"}, {"-q", "in.txt"}},
      {"quiet = 1 is ignored", {}, "quiet = 1\n", {}, {}, {"in.txt"}, {"in.txt"}},
      {"ci = true", {}, "ci = true\n", {}, {}, {"in.txt"}, {"--ci", "in.txt"}},
      {"no_color = true",
       {},
       "no_color = true\n",
       {},
       {},
       {"--format", "color", "in.txt"},
       {"--format", "text", "in.txt"}},
      // Format: the file's exact lower-case word, unless the command line chose another.
      {"format = json",
       {},
       "format = \"json\"\n",
       {},
       {},
       {"in.txt"},
       {"--format", "json", "in.txt"}},
      {"format = json with --format text",
       {},
       "format = \"json\"\n",
       {},
       {},
       {"--format", "text", "in.txt"},
       {"--format", "json", "in.txt"}},
      {"format = json with --format html",
       {},
       "format = \"json\"\n",
       {},
       {},
       {"--format", "html", "in.txt"},
       {"--format", "html", "in.txt"}},
      {"format = JSON means text", {}, "format = \"JSON\"\n", {}, {}, {"in.txt"}, {"in.txt"}},
      // Severity: the file can only raise the minimum toward error.
      {"severity = error",
       {},
       "severity = \"error\"\n",
       {},
       {},
       {"--severity", "suggestion", "in.txt"},
       {"--severity", "error", "in.txt"}},
      {"severity = warning with --severity suggestion",
       {},
       "severity = \"warning\"\n",
       {},
       {},
       {"--severity", "suggestion", "in.txt"},
       {"--severity", "warning", "in.txt"}},
      {"severity = suggestion leaves the default",
       {},
       "severity = \"suggestion\"\n",
       {},
       {},
       {"in.txt"},
       {"--severity", "warning", "in.txt"}},
      // Words to ignore: the command line's list replaces the file's.
      {"ignore_words array",
       {},
       "ignore_words = [\"zorblax\"]\n",
       {},
       {},
       {"in.txt"},
       {"--ignore-words", "zorblax", "in.txt"}},
      {"ignore_words string",
       {},
       "ignore_words = \"other, zorblax,\"\n",
       {},
       {},
       {"in.txt"},
       {"--ignore-words", "other,zorblax,", "in.txt"}},
      {"ignore_words with --ignore-words",
       {},
       "ignore_words = [\"zorblax\"]\n",
       {},
       {},
       {"--ignore-words", "other", "in.txt"},
       {"--ignore-words", "other", "in.txt"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    expect_same(run_configured(c), run_plain(c.same_as));
  }
}

// Writing .mendwiserc/inner makes .mendwiserc a folder; the expected diff report shows the search
// skipped it and went on to the XDG file.
TEST(ConfigE2e, FolderNamedMendwisercIsPassedOver) {
  Sandbox box;
  box.write("in.txt", kText);
  box.write(".mendwiserc/inner", "format = \"json\"\n");
  box.write((box.xdg() / "mendwise" / "mendwise.toml").string(), "format = \"diff\"\n");
  expect_same(box.run({"in.txt"}), run_plain({"--format", "diff", "in.txt"}));
}

// mkfifo does not create folders, hence create_directories first; on failure ASSERT_EQ returns
// from this helper only, recording a fatal failure with the path in its message.
void make_fifo(const std::filesystem::path& path) {
  std::filesystem::create_directories(path.parent_path());
  ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
}

// The diff format is the visible sign that this file, not the candidate before it, was read.
void write_xdg_diff(const Sandbox& box) {
  box.write((box.xdg() / "mendwise" / "mendwise.toml").string(), "format = \"diff\"\n");
}

// A named pipe or a device at a candidate path is passed over without being read: a pipe
// nobody writes would block every run, --version included.
TEST(ConfigE2e, CandidatesThatAreNotFilesArePassedOver) {
  namespace fs = std::filesystem;
  // Captureless lambdas convert to this function pointer, so each case carries its own setup.
  struct NotAFile {
    const char* name;
    void (*setup)(const Sandbox&);
    std::vector<std::string> args;
    std::vector<std::string> same_as;
  };
  // In the fourth case the pipe is the only candidate, so nothing is configured and the expected
  // run has no options.
  const NotAFile kCases[] = {
      {"pipe as .mendwiserc, --version",
       [](const Sandbox& box) { make_fifo(box.work() / ".mendwiserc"); },
       {"--version"},
       {"--version"}},
      {"pipe as .mendwiserc: the XDG file is used",
       [](const Sandbox& box) {
         make_fifo(box.work() / ".mendwiserc");
         write_xdg_diff(box);
       },
       {"in.txt"},
       {"--format", "diff", "in.txt"}},
      {"link to a pipe as .mendwiserc: the XDG file is used",
       [](const Sandbox& box) {
         // The pipe sits at the sandbox root, outside work/, and .mendwiserc only links to it, so
         // the check must judge what the link leads to.
         make_fifo(box.root() / "p");
         fs::create_symlink(box.root() / "p", box.work() / ".mendwiserc");
         write_xdg_diff(box);
       },
       {"in.txt"},
       {"--format", "diff", "in.txt"}},
      {"pipe as the XDG file",
       [](const Sandbox& box) { make_fifo(box.xdg() / "mendwise" / "mendwise.toml"); },
       {"in.txt"},
       {"in.txt"}},
      // A device that reads as empty text is still no configuration file.
      {"/dev/null as .mendwiserc: the XDG file is used",
       [](const Sandbox& box) {
         fs::create_symlink("/dev/null", box.work() / ".mendwiserc");
         write_xdg_diff(box);
       },
       {"in.txt"},
       {"--format", "diff", "in.txt"}},
  };
  for (const NotAFile& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("in.txt", kText);
    c.setup(box);
    RunOptions options;
    // A read from a pipe nobody writes would block; with ten seconds instead of sixty the harness
    // kills the binary sooner and throws, failing the case.
    options.timeout_seconds = 10;
    expect_same(box.run(c.args, options), run_plain(c.same_as));
  }
}

// The comparisons above only mean something if the options they stand for change the run.
TEST(ConfigE2e, TheComparedOptionsMakeADifference) {
  const RunResult plain = run_plain({"in.txt"});
  ASSERT_EQ(plain.status, 0);
  EXPECT_NE(plain.out, "");
  EXPECT_NE(run_plain({"--format", "json", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--format", "html", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--format", "diff", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--severity", "error", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--severity", "suggestion", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--ignore-words", "zorblax", "in.txt"}).out, plain.out);
  EXPECT_NE(run_plain({"--format", "color", "in.txt"}).out, plain.out);
  // The text holds an error finding, so --ci ends with status 1 where the plain run ends with 0;
  // only the status is checked.
  EXPECT_EQ(run_plain({"--ci", "in.txt"}).status, 1);
  // The quiet cases above are matched against exactly this: status 0 and both streams empty.
  const RunResult quiet = run_plain({"-q", "in.txt"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "");
}

// Only the configuration asks for no backup; -i on notes.md would otherwise leave notes.bak, the
// name with its extension replaced.
TEST(ConfigE2e, NoBackupFromTheFile) {
  Sandbox box;
  box.write("notes.md", kText);
  box.write(".mendwiserc", "no_backup = true\n");
  RunResult r = box.run({"-i", "notes.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(box.exists("notes.bak"));
  // A changed notes.md proves the in-place correction ran, so the missing backup is not merely a
  // run that did nothing.
  EXPECT_NE(box.read("notes.md"), kText);
}

}  // namespace
}  // namespace mendwise::e2e
