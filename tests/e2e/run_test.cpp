// The single-text run through the built binary: severity filter and CI status, output
// routing, in-place editing and its backups, empty and unreadable input, command-line errors,
// words to ignore, the interactive branch and failing writes on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "output/output.h"

// Runs the built mendwise binary end to end and checks its exit status, standard output, standard
// error and the files it leaves behind. Each test builds a fresh Sandbox, writes kRules and its
// input files into it, starts the binary through box.run or run_with_stdout, and compares the
// results with literal strings or with what the library's OutputFormatter produces for the same
// findings. Most tests are tables of cases looped over with SCOPED_TRACE, so a failure names the
// argument list that caused it. No case depends on another, because each one starts from a new
// Sandbox.
extern char** environ;

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------
// Severity filter and CI status.

struct FilterCase {
  // Contents written to a.md before the run.
  std::string text;
  // Appended after the fixed arguments, so these options come after the input path on the command
  // line.
  std::vector<std::string> args;
  std::string mendwiserc;  // Configuration file in the current folder; empty for none.
  // Rule ids expected in the JSON report, in the order rule_ids returns them.
  std::vector<std::string> ids;
  // Expected exit status: 1 when an error-level finding survives the filter in CI mode, 2 when
  // only warnings survive, and 0 otherwise.
  int status;
};

// For example, kMixed with --ci reports an error and a warning, so the status is 1. "A very plain
// day." leaves only test-warning, so the status is 2. In the last two rows, a configured minimum
// of error overrides the --severity suggestion flag, and a configured minimum of suggestion still
// shows only the warning.
const FilterCase kFilterCases[] = {
    // Default minimum (warning): suggestions are neither reported nor counted.
    {kMixed, {}, "", {"test-error", "test-warning"}, 0},
    {kMixed, {"--ci"}, "", {"test-error", "test-warning"}, 1},
    {"A very plain day.\n", {"--ci"}, "", {"test-warning"}, 2},
    {"A plain day.\n", {"--ci"}, "", {}, 0},
    {"A day.\n", {"--ci"}, "", {}, 0},
    // Minimum suggestion: everything; suggestions still never fail a CI run.
    {kMixed,
     {"--severity", "suggestion", "--ci"},
     "",
     {"test-error", "test-warning", "test-suggestion"},
     1},
    {"A plain day.\n", {"--severity", "suggestion", "--ci"}, "", {"test-suggestion"}, 0},
    // Minimum error: dropped warnings do not count.
    {kMixed, {"--severity", "error", "--ci"}, "", {"test-error"}, 1},
    {"A very plain day.\n", {"--severity", "error", "--ci"}, "", {}, 0},
    // The configuration can switch CI mode on and move the minimum towards error.
    {"A very plain day.\n", {}, "ci = true\n", {"test-warning"}, 2},
    {"A very plain day.\n", {"--severity", "suggestion"}, "severity = \"error\"\n", {}, 0},
    {"A very plain day.\n", {}, "severity = \"suggestion\"\n", {"test-warning"}, 0},
};

// A new Sandbox for every case keeps one case's .mendwiserc from reaching the next.
TEST(Run, FiltersFindingsBySeverityAndSetsTheCiStatus) {
  for (const FilterCase& c : kFilterCases) {
    SCOPED_TRACE(c.text + joined(c.args) + c.mendwiserc);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("a.md", c.text);
    if (!c.mendwiserc.empty()) box.write(".mendwiserc", c.mendwiserc);
    // JSON output lets rule_ids pull the reported ids out of standard output without depending on
    // the text layout.
    std::vector<std::string> args{"-c", "rules.toml", "--format", "json", "a.md"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(rule_ids(r.out), c.ids);
  }
}

// The severity filter drops the warning from the report, yet out.txt must still equal
// kMixedCorrected, which includes the warning's fix. The filter only decides what is reported and
// counted.
TEST(Run, TheFilterLeavesTheCorrectedTextAlone) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMixed);
  RunResult r = box.run({"-c", "rules.toml", "--severity", "error", "-o", "out.txt", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("out.txt"), kMixedCorrected);
}

// ---------------------------------------------------------------------------------------
// Output routing.

/// The findings of kMixed that pass the default minimum severity.
std::vector<Finding> mixed_findings() {
  // These findings mirror what the binary reports for kMixed. Offsets 2 and 10, with lengths 3 and
  // 4, place "bad" and "very" in the text; "A bad and " is the ten bytes before "very", as the
  // interactive case's output shows.
  return {
      {"test-error", RuleCategory::Grammar, RuleSeverity::Error, Applied::NotDecided, "Bad word", 2,
       3, "bad", "good"},
      {"test-warning", RuleCategory::Style, RuleSeverity::Warning, Applied::NotDecided, "Very", 10,
       4, "very", "really"},
  };
}

// Selects which formatter expected_report calls; None stands for a run whose standard output must
// stay empty.
enum class Report { None, Text, Color, Diff, Json, Html };

// Builds the expected standard output by calling the library formatter on the same text and
// findings, plus the one line feed the binary adds after a report. A change in a formatter
// therefore moves both sides together, and only the routing is tested here.
std::string expected_report(Report kind) {
  const auto f = mixed_findings();
  switch (kind) {
    case Report::None:
      return "";
    case Report::Text:
      return OutputFormatter::format_text(kMixed, kMixedCorrected, f) + "\n";
    case Report::Color:
      return OutputFormatter::format_color(kMixed, kMixedCorrected, f) + "\n";
    case Report::Diff:
      return OutputFormatter::format_diff(kMixed, kMixedCorrected, f) + "\n";
    case Report::Json:
      return OutputFormatter::format_json(kMixed, kMixedCorrected, f) + "\n";
    case Report::Html:
      return OutputFormatter::format_html(kMixed, kMixedCorrected, f) + "\n";
  }
  return "";
}

struct FileState {
  std::string path;
  // An optional holds either the exact expected contents or, as nullopt, the requirement that the
  // file does not exist; it compares directly against box.read.
  std::optional<std::string> content;  // nullopt: must not exist.
};

// One row describes the arguments, where the input comes from, which report must reach standard
// output, the exact standard error and the state of the named files afterwards.
struct RouteCase {
  std::vector<std::string> args;
  bool from_stdin;  // kMixed on standard input instead of the file a.md.
  std::string mendwiserc;
  Report report;
  // Exact expected standard error; an empty string means nothing may be written there.
  std::string err;
  // Only the listed files are checked, so an empty list checks no files.
  std::vector<FileState> files;
};

// Short aliases that keep the table rows on one line.
const std::string kOld = kMixed;
const std::string kNew = kMixedCorrected;

// Notable rows: -q beats -v; -o writes only the corrected text whatever --format says;
// "sub/../out.txt" keeps the path as given in the message; and existing.txt, whose old contents
// are longer, must end up exactly kNew with no leftover tail. -i together with standard input
// writes nothing, and the configuration file can set quiet, no_backup, format and no_color, with
// command-line values winning.
const RouteCase kRouteCases[] = {
    // Reports on standard output, one per format.
    {{"a.md"}, false, "", Report::Text, "", {{"a.md", kOld}, {"a.bak", {}}}},
    {{}, true, "", Report::Text, "", {}},
    {{"--format", "text", "a.md"}, false, "", Report::Text, "", {}},
    {{"--format", "color", "a.md"}, false, "", Report::Color, "", {}},
    {{"--format", "color", "--no-color", "a.md"}, false, "", Report::Text, "", {}},
    {{"--format", "diff", "a.md"}, false, "", Report::Diff, "", {}},
    {{"--format", "json", "a.md"}, false, "", Report::Json, "", {}},
    {{"--format", "html", "a.md"}, false, "", Report::Html, "", {}},
    {{"-v", "a.md"}, false, "", Report::Text, "[mendwise] 2 issues found\n", {}},
    // Quiet writes nothing at all.
    {{"-q", "a.md"}, false, "", Report::None, "", {{"a.md", kOld}}},
    {{"-q", "-v", "a.md"}, false, "", Report::None, "", {}},
    // An output file gets the corrected text only, whatever the format.
    {{"-o", "out.txt", "a.md"}, false, "", Report::None, "", {{"out.txt", kNew}, {"a.md", kOld}}},
    {{"-o", "out.txt", "--format", "json", "a.md"},
     false,
     "",
     Report::None,
     "",
     {{"out.txt", kNew}}},
    {{"-o", "out.txt"}, true, "", Report::None, "", {{"out.txt", kNew}}},
    {{"-o", "out.txt", "-v", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Written to out.txt\n[mendwise] 2 issues found\n",
     {{"out.txt", kNew}}},
    {{"-o", "out.txt", "-v", "-q", "a.md"}, false, "", Report::None, "", {{"out.txt", kNew}}},
    {{"-o", "sub/../out.txt", "-v", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Written to sub/../out.txt\n[mendwise] 2 issues found\n",
     {{"out.txt", kNew}}},
    {{"-o", "existing.txt", "a.md"}, false, "", Report::None, "", {{"existing.txt", kNew}}},
    // In place: a backup, then the corrected text in the input file.
    {{"-i", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Corrected in-place: a.md\n",
     {{"a.md", kNew}, {"a.bak", kOld}}},
    {{"-i", "-v", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Backup saved to a.bak\n[mendwise] Corrected in-place: a.md\n"
     "[mendwise] 2 issues found\n",
     {{"a.md", kNew}, {"a.bak", kOld}}},
    {{"-i", "-q", "a.md"}, false, "", Report::None, "", {{"a.md", kNew}, {"a.bak", kOld}}},
    {{"-i", "--no-backup", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Corrected in-place: a.md\n",
     {{"a.md", kNew}, {"a.bak", {}}}},
    {{"-i", "-v", "--no-backup", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Corrected in-place: a.md\n[mendwise] 2 issues found\n",
     {{"a.bak", {}}}},
    // In place wins over an output file; without an input file nothing is written at all.
    {{"-i", "-o", "out.txt", "a.md"},
     false,
     "",
     Report::None,
     "[mendwise] Corrected in-place: a.md\n",
     {{"a.md", kNew}, {"out.txt", {}}}},
    {{"-i"}, true, "", Report::None, "", {{"a.md", kOld}, {"a.bak", {}}}},
    {{"-i", "-o", "out.txt"}, true, "", Report::None, "", {{"out.txt", {}}}},
    {{"-i", "-v"}, true, "", Report::None, "[mendwise] 2 issues found\n", {}},
    // Settings from the configuration file.
    {{"a.md"}, false, "quiet = true\n", Report::None, "", {}},
    {{"-i", "a.md"},
     false,
     "no_backup = true\n",
     Report::None,
     "[mendwise] Corrected in-place: a.md\n",
     {{"a.md", kNew}, {"a.bak", {}}}},
    {{"a.md"}, false, "format = \"json\"\n", Report::Json, "", {}},
    {{"--format", "html", "a.md"}, false, "format = \"json\"\n", Report::Html, "", {}},
    {{"--format", "color", "a.md"}, false, "no_color = true\n", Report::Text, "", {}},
    {{"-v", "a.md"}, false, "quiet = false\n", Report::Text, "[mendwise] 2 issues found\n", {}},
};

// No row passes --ci, so every run must end with status 0.
TEST(Run, RoutesTheResult) {
  for (const RouteCase& c : kRouteCases) {
    SCOPED_TRACE(joined(c.args) + (c.from_stdin ? " <stdin" : "") + " " + c.mendwiserc);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("a.md", kMixed);
    // Longer than the corrected text, so a write that does not truncate would leave part of this
    // line behind.
    box.write("existing.txt", "old content that is longer than the corrected text\n");
    // Creates the folder sub, so that the path sub/../out.txt can resolve to out.txt.
    box.write("sub/keep", "");
    if (!c.mendwiserc.empty()) box.write(".mendwiserc", c.mendwiserc);
    std::vector<std::string> args{"-c", "rules.toml"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // An empty string here means standard input carries nothing and a.md is the input.
    RunResult r = box.run(args, c.from_stdin ? kMixed : "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, expected_report(c.report));
    EXPECT_EQ(r.err, c.err);
    for (const FileState& f : c.files) {
      SCOPED_TRACE(f.path);
      EXPECT_EQ(box.read(f.path), f.content);
    }
  }
}

// Without -c, the built-in rules apply. This literal pins the whole text report: the corrected
// text, two blank lines, the Changes heading, and then one line per finding with its mark, rule
// id, original and replacement.
TEST(Run, ReportsTheFindingsOfTheBuiltInRules) {
  Sandbox box;
  box.write("a.md", "There is many reasons. We utilize it.\n");
  RunResult r = box.run({"a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "There are many reasons. We use it.\n\n\n── Changes ──\n"
            "  ✗ grammar-sv-agreement-6: \"There is many\" → \"There are many\"\n"
            "  ⚠ artifact-utilize: \"utilize\" → \"use\"\n\n");
}

// ---------------------------------------------------------------------------------------
// In-place editing: backup names and failures.

struct BackupCase {
  // Path of the file edited in place, relative to the sandbox's working folder.
  std::string input;
  // Backup path expected both in the verbose message and on disk.
  std::string backup;
};

const BackupCase kBackupCases[] = {
    {"notes.md", "notes.bak"},          {"notes", "notes.bak"},
    {"a.tar.gz", "a.tar.bak"},          {"notes.", "notes.bak"},
    {".bashrc", ".bashrc.bak"},         {"sub/x.txt", "sub/x.bak"},
    {"./sub/x.y.txt", "./sub/x.y.bak"}, {"my notes.md", "my notes.bak"},
};

TEST(Run, InPlaceKeepsTheOldTextUnderTheBackupName) {
  for (const BackupCase& c : kBackupCases) {
    SCOPED_TRACE(c.input);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write(c.input, kMixed);
    // For the notes.md and notes cases this file is the backup target, and the later check that it
    // holds kMixed proves that an existing backup is overwritten.
    box.write("notes.bak", "an older backup\n");  // Replaced when it is the backup name.
    RunResult r = box.run({"-c", "rules.toml", "-i", "-v", c.input});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "[mendwise] Backup saved to " + c.backup +
                         "\n[mendwise] Corrected in-place: " + c.input +
                         "\n[mendwise] 2 issues found\n");
    EXPECT_EQ(box.read(c.input), kMixedCorrected);
    EXPECT_EQ(box.read(c.backup), kMixed);
  }
}

// The input is a symbolic link to a file with mode 0640. After the edit, the link must still be a
// link, the target must hold the corrected text and keep mode 0640, and the backup is named after
// the link (link.bak), not after the target.
TEST(Run, InPlaceKeepsPermissionsAndSymbolicLinks) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("real.md", kMixed);
  fs::permissions(box.work() / "real.md", fs::perms(0640));
  fs::create_symlink("real.md", box.work() / "link.md");
  RunResult r = box.run({"-c", "rules.toml", "-i", "link.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "[mendwise] Corrected in-place: link.md\n");
  EXPECT_TRUE(fs::is_symlink(box.work() / "link.md"));
  EXPECT_EQ(box.read("real.md"), kMixedCorrected);
  EXPECT_EQ(box.read("link.bak"), kMixed);
  EXPECT_EQ(fs::status(box.work() / "real.md").permissions(), fs::perms(0640));
}

// The backup name of x.bak is x.bak itself, so the first run must refuse with status 1 and leave
// the file unchanged. The second run shows that --no-backup lifts the refusal.
TEST(Run, InPlaceRefusesAnInputThatIsItsOwnBackupName) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("x.bak", kMixed);
  RunResult r = box.run({"-c", "rules.toml", "-i", "x.bak"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Error: Cannot create backup 'x.bak': it is the input file itself (use --no-backup "
            "to edit it in place)\n");
  EXPECT_EQ(box.read("x.bak"), kMixed);

  r = box.run({"-c", "rules.toml", "-i", "--no-backup", "x.bak"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(box.read("x.bak"), kMixedCorrected);
}

// A folder at the backup path makes the copy fail. Checking that standard error starts with the
// message, and contains no [mendwise] lines, shows the run stopped before the verbose Backup saved
// line and before a.md was rewritten.
TEST(Run, AFailedBackupStopsTheRunBeforeTheInputIsTouched) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMixed);
  fs::create_directory(box.work() / "a.bak");  // The copy cannot replace a folder.
  RunResult r = box.run({"-c", "rules.toml", "-i", "-v", "a.md"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: Cannot create backup 'a.bak': ", 0), 0u) << r.err;
  EXPECT_EQ(r.err.find("[mendwise]"), std::string::npos) << r.err;
  EXPECT_EQ(box.read("a.md"), kMixed);
}

/// Makes a file unwritable for this process: permission bits for an ordinary user, the
/// immutable attribute for root (who ignores permission bits). Undone on destruction.
class ReadOnly {
 public:
  // An ordinary user is blocked by mode 0444, which makes writes fail with EACCES. Root ignores
  // mode bits, so the immutable attribute is set instead, and writes then fail with EPERM. The
  // tests match the error text through expected_error.
  explicit ReadOnly(const fs::path& path) : path_(path) {
    if (::geteuid() != 0) {
      fs::permissions(path, fs::perms(0444));
      expected_error_ = EACCES;
      return;
    }
    set_immutable(true);
    expected_error_ = EPERM;
  }
  // Only root set the attribute, so only root clears it here, which makes the file writable and
  // removable again when the object goes out of scope.
  ~ReadOnly() {
    if (::geteuid() == 0) set_immutable(false);
  }
  // The errno value whose strerror text must end the binary's error line.
  int expected_error() const { return expected_error_; }

 private:
  // Reads the inode flags with FS_IOC_GETFLAGS, then writes them back with only FS_IMMUTABLE_FL
  // changed. Because each gtest ASSERT returns from this void function on failure, a failing step
  // skips the ones after it.
  void set_immutable(bool on) {
    const int fd = ::open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    ASSERT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
    // Other flags already on the file are kept; only the immutable bit is switched.
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ASSERT_EQ(::ioctl(fd, FS_IOC_SETFLAGS, &flags), 0) << std::strerror(errno);
    ::close(fd);
  }
  fs::path path_;
  // Set by the constructor to EACCES or EPERM; it stays 0 only before construction finishes.
  int expected_error_ = 0;
};

// Runs once with --no-backup and once with -v, which takes the normal path that makes a backup
// first. In both runs, the failed write must end with the errno text, show no Corrected in-place
// line and leave a.md unchanged.
TEST(Run, AnUnwritableInputFailsInPlaceAndStaysIntact) {
  for (const char* backup : {"--no-backup", "-v"}) {
    SCOPED_TRACE(backup);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("a.md", kMixed);
    ReadOnly read_only(box.work() / "a.md");
    RunResult r = box.run({"-c", "rules.toml", "-i", backup, "a.md"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(
        r.err.ends_with(std::string("Error: ") + std::strerror(read_only.expected_error()) + "\n"))
        << r.err;
    EXPECT_EQ(r.err.find("Corrected in-place"), std::string::npos);
    EXPECT_EQ(box.read("a.md"), kMixed);
  }
}

// ---------------------------------------------------------------------------------------
// Empty input.

struct EmptyCase {
  std::vector<std::string> args;
  // True when the empty input comes from standard input instead of e.md.
  bool from_stdin;
  // Exact expected standard error; with -q it is empty.
  std::string err;
};

// Every row ends with status 0. Quiet suppresses even the Empty input line, and with --original
// the emptiness is noticed before missing.md would have caused an error.
const EmptyCase kEmptyCases[] = {
    {{"e.md"}, false, "Empty input — nothing to do.\n"},
    {{}, true, "Empty input — nothing to do.\n"},
    {{"--ci", "e.md"}, false, "Empty input — nothing to do.\n"},
    {{"-v", "e.md"}, false, "Empty input — nothing to do.\n"},
    {{"-i", "e.md"}, false, "Empty input — nothing to do.\n"},
    {{"-o", "out.txt"}, true, "Empty input — nothing to do.\n"},
    {{"-q", "e.md"}, false, ""},
    {{"-q"}, true, ""},
    // The input is empty before the original text is looked at.
    {{"--original", "missing.md", "e.md"}, false, "Empty input — nothing to do.\n"},
};

// Besides the status and messages, each case checks that no output file and no backup were created
// for an empty input, even with -o or -i.
TEST(Run, EmptyInputEndsTheRunWithStatus0) {
  for (const EmptyCase& c : kEmptyCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    box.write("e.md", "");
    RunResult r = box.run(c.args, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(box.exists("out.txt"));
    EXPECT_FALSE(box.exists("e.bak"));
  }
}

// A single line feed counts as content: the run goes through formatting with no findings, and the
// expected output comes from format_color on that line feed.
TEST(Run, ALineFeedAloneIsNotEmpty) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("n.md", "\n");
  RunResult r = box.run({"-c", "rules.toml", "--format", "color", "n.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, OutputFormatter::format_color("\n", "\n", {}) + "\n");
}

// ---------------------------------------------------------------------------------------
// Failing runs: unreadable input, original text, rule file or output file.

struct ErrorCase {
  std::vector<std::string> args;
  // Sent on standard input; only the rows without an input path use it.
  std::string stdin_text;
  std::string err;
};

// Input files and standard input share the same messages. Errors about the --original file, the
// rule file and the output file carry only the system text after "Error: ". The UTF-8 rows feed
// byte sequences that are not valid UTF-8, either from bad.md or on standard input.
const ErrorCase kErrorCases[] = {
    {{"missing.md"}, "", "Error: Cannot read input: No such file or directory\n"},
    {{"folder"}, "", "Error: Cannot read input: Is a directory\n"},
    {{"-i", "missing.md"}, "", "Error: Cannot read input: No such file or directory\n"},
    {{"bad.md"}, "", "Error: Input is not valid UTF-8. MendWise only supports text files.\n"},
    {{}, "ok \xff\xfe", "Error: Input is not valid UTF-8. MendWise only supports text files.\n"},
    {{}, "\xed\xa0\x80", "Error: Input is not valid UTF-8. MendWise only supports text files.\n"},
    // The original text's errors pass unchanged.
    {{"--original", "missing.md", "a.md"}, "", "Error: No such file or directory\n"},
    {{"--original", "folder", "a.md"}, "", "Error: Is a directory\n"},
    {{"--original", "bad.md", "a.md"}, "", "Error: File 'bad.md' is not valid UTF-8\n"},
    // Rule files.
    {{"-c", "folder", "a.md"}, "", "Error: Is a directory\n"},
    {{"-c", "missing.toml", "a.md"}, "", "Error: No such file or directory\n"},
    // Output files.
    {{"-o", "nodir/out.txt", "a.md"}, "", "Error: No such file or directory\n"},
    {{"-o", "folder", "a.md"}, "", "Error: Is a directory\n"},
    {{"-o", "folder", "-v", "a.md"}, "", "Error: Is a directory\n"},
};

// folder is a real folder (it holds folder/a.md), so passing it as a path yields "Is a directory".
// The checks on nodir and a.md show that a failing run creates no folder and leaves the input
// untouched.
TEST(Run, FailsWithAnErrorLineAndStatus1) {
  for (const ErrorCase& c : kErrorCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    box.write("a.md", "A plain day.\n");
    box.write("bad.md", "caf\xe9\n");
    box.write("folder/a.md", "A plain day.\n");
    RunResult r = box.run(c.args, c.stdin_text);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(box.exists("nodir"));
    EXPECT_EQ(box.read("a.md"), "A plain day.\n");
  }
}

// The rule lacks a category, so the loader's message must mention it. out.txt must be absent,
// which shows that rule loading fails before any output is written.
TEST(Run, ABadRuleFileFailsWithTheLoadersMessage) {
  Sandbox box;
  box.write("a.md", "A plain day.\n");
  box.write("broken.toml", "[[rules]]\nid = \"x\"\n");
  RunResult r = box.run({"-c", "broken.toml", "-o", "out.txt", "a.md"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("category"), std::string::npos) << r.err;
  EXPECT_FALSE(box.exists("out.txt"));
}

// ---------------------------------------------------------------------------------------
// Command-line errors: status 2, the parser's message, nothing else done.

const std::vector<std::string> kBadCommandLines[] = {
    {"-o", "out.txt", "--format", "JSON", "a.md"},
    {"-i", "--bogus", "a.md"},
    {"a.md", "b.md", "-o", "out.txt"},
    {"--add-word", "zyxt", "--severity", "high"},
    {"--version", "--bogus"},
    {"-i", "a.md", "--output", ""},
    {"--batch", "docs", "--config"},
    {"--list-rules", "--severity="},
};

// Each bad line pairs a parse error with options that would otherwise write or act: -o, -i,
// --batch, --add-word, --version, --list-rules. The checks that follow prove none of them ran.
// Parser errors start with lowercase "error: " and end with the usage hint, unlike the "Error: "
// lines of failed runs.
TEST(Run, CommandLineErrorsEndWithStatus2AndChangeNothing) {
  for (const auto& args : kBadCommandLines) {
    SCOPED_TRACE(joined(args));
    Sandbox box;
    box.write("a.md", kMixed);
    box.write("docs/d.md", kMixed);
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(
        "\n\nUsage: mendwise [OPTIONS] [INPUT]\nTry 'mendwise --help' for more information.\n"))
        << r.err;
    EXPECT_FALSE(box.exists("out.txt"));
    EXPECT_FALSE(box.exists("a.bak"));
    EXPECT_FALSE(box.exists("docs/d.corrected"));
    EXPECT_EQ(box.read("a.md"), kMixed);
    // Adding a word would create this folder under the sandbox's XDG configuration home.
    EXPECT_FALSE(fs::exists(box.xdg() / "mendwise"));
  }
}

// -h prints the short help and --help the long one, both on standard output with status 0. The
// input path after --help is not read.
TEST(Run, HelpGoesToStandardOutputWithStatus0) {
  Sandbox box;
  RunResult short_help = box.run({"-h"});
  EXPECT_EQ(short_help.status, 0);
  EXPECT_EQ(short_help.err, "");
  EXPECT_TRUE(short_help.out.starts_with(
      "Fix grammar and wording ruined by AI humanizers — CLI tool for the AI content "
      "pipeline\n\nUsage: mendwise [OPTIONS] [INPUT]\n"))
      << short_help.out;

  RunResult long_help = box.run({"--help", "a.md"});
  EXPECT_EQ(long_help.status, 0);
  EXPECT_EQ(long_help.err, "");
  EXPECT_TRUE(
      long_help.out.starts_with("MendWise reverses the damage done by AI humanizer tools.\n"))
      << long_help.out;
  EXPECT_NE(long_help.out.find("mendwise -i --batch ./docs              # batch fix all .txt "
                               "files\n\nUsage: mendwise [OPTIONS] [INPUT]\n"),
            std::string::npos);
}

// ---------------------------------------------------------------------------------------
// Words to ignore: from the command line, else from the configuration.

struct IgnoreCase {
  // Appended after the fixed arguments, so their options come after the input path.
  std::vector<std::string> args;
  std::string mendwiserc;
  // Words expected in the misspelling report, in text order.
  std::vector<std::string> reported;
};

// The rows show that matching ignores case ("zorblat" hides "Zorblat"), spaces around items are
// trimmed and empty items skipped, and the configuration accepts an array or a comma-separated
// string. A --ignore-words value, even an empty one, replaces the configured list entirely instead
// of adding to it.
const IgnoreCase kIgnoreCases[] = {
    {{}, "", {"Zorblat", "quxxy"}},
    {{"--ignore-words", "zorblat, Quxxy"}, "", {}},
    {{"--ignore-words", " quxxy ,"}, "", {"Zorblat"}},
    {{"--ignore-words", ""}, "", {"Zorblat", "quxxy"}},
    {{"--ignore-words=zorblat"}, "", {"quxxy"}},
    {{}, "ignore_words = [\"quxxy\"]\n", {"Zorblat"}},
    {{}, "ignore_words = \"quxxy, zorblat\"\n", {}},
    // The command line's list replaces the configuration's.
    {{"--ignore-words", "zorblat"}, "ignore_words = [\"quxxy\"]\n", {"quxxy"}},
    {{"--ignore-words", ""}, "ignore_words = [\"quxxy\"]\n", {"Zorblat", "quxxy"}},
};

// The empty rule file leaves only the spelling check, so every change in the report must come from
// spelling-misspelled. The reported originals are collected in order and compared with the row.
TEST(Run, IgnoresTheWordsOfTheRunSettings) {
  for (const IgnoreCase& c : kIgnoreCases) {
    SCOPED_TRACE(joined(c.args) + " " + c.mendwiserc);
    Sandbox box;
    box.write("none.toml", "rules = []\n");
    box.write("a.md", "Zorblat met the quxxy.\n");
    if (!c.mendwiserc.empty()) box.write(".mendwiserc", c.mendwiserc);
    std::vector<std::string> args{"-c", "none.toml", "--format", "json", "a.md"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = box.run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> reported;
    const auto report = nlohmann::json::parse(r.out);
    for (const auto& change : report.at("changes")) {
      EXPECT_EQ(change.at("rule"), "spelling-misspelled");
      reported.push_back(change.at("original").get<std::string>());
    }
    EXPECT_EQ(reported, c.reported);
  }
}

// ---------------------------------------------------------------------------------------
// Diff-based correction.

TEST(Run, TheDiffCorrectorTakesThePlaceOfThePipeline) {
  // The original text makes the binary run the diff corrector instead of the rule pipeline. The
  // expected out.txt shows the first sentence restored to the original wording, the two lines
  // joined with a space and no final line feed.
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("orig.md", "A fine day.\nA good day.\n");
  box.write("a.md", "A very fine day.\nA good day.\n");

  RunResult r =
      box.run({"-c", "rules.toml", "-v", "--original", "orig.md", "-o", "out.txt", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "[mendwise] Running diff corrector (original vs humanized)\n"
            "[mendwise] Written to out.txt\n[mendwise] 1 issues found\n");
  // The rewritten sentence with more problems goes back to the original one.
  EXPECT_EQ(box.read("out.txt"), "A fine day. A good day.");

  // Its findings pass the severity filter like any other: the regression is a warning.
  r = box.run({"-c", "rules.toml", "--original", "orig.md", "--format", "json", "--ci", "a.md"});
  // The single diff-regression finding is a warning, so --ci gives 2. With --severity error it is
  // filtered out and the status falls back to 0.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(rule_ids(r.out), std::vector<std::string>{"diff-regression"});
  r = box.run({"-c", "rules.toml", "--original", "orig.md", "--severity", "error", "--format",
               "json", "--ci", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(rule_ids(r.out), std::vector<std::string>{});

  // Quiet also silences the diff corrector's verbose lines.
  r = box.run({"-c", "rules.toml", "-v", "-q", "--original", "orig.md", "a.md"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

// ---------------------------------------------------------------------------------------
// The interactive branch.

TEST(Run, InteractiveWithoutATerminalIsAnOrdinaryRun) {
  // When standard input is not a terminal, --interactive asks nothing: the answers are never read,
  // the normal text report is printed, and --ci still yields 1 for the error.
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMixed);
  RunResult r = box.run({"-c", "rules.toml", "--interactive", "--ci", "a.md"}, "n\nn\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, expected_report(Report::Text));
  EXPECT_EQ(r.err, "");
}

struct InteractiveCase {
  std::vector<std::string> args;
  // One answer per finding, in the order the findings appear; y applies a change, n keeps the
  // original words.
  std::string answers;
  std::string out;
};

// "n\ny\n" rejects the error fix and accepts the warning fix, which gives the mixed line. -i, -o
// and --ci do not change the outcome of a terminal session, and -q empties standard output while
// the prompts still go to standard error.
const InteractiveCase kInteractiveCases[] = {
    {{}, "y\ny\n", kMixedCorrected + std::string("\n")},
    {{}, "n\nn\n", kMixed + std::string("\n")},
    {{}, "n\ny\n", "A bad and really plain day.\n\n"},
    // Files, the CI status and quiet: no file is written, the status is 0.
    {{"-i", "--ci"}, "y\ny\n", kMixedCorrected + std::string("\n")},
    {{"-o", "out.txt"}, "y\ny\n", kMixedCorrected + std::string("\n")},
    {{"-q"}, "y\ny\n", ""},
};

// Every case must end with status 0, show an Apply? prompt on standard error, and leave a.md,
// a.bak and out.txt as they were.
TEST(Run, InteractiveOnATerminalPrintsTheReviewedText) {
  for (const InteractiveCase& c : kInteractiveCases) {
    SCOPED_TRACE(joined(c.args) + c.answers);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("a.md", kMixed);
    std::vector<std::string> args{"-c", "rules.toml", "--interactive", "a.md"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunOptions options;
    options.stdin_text = c.answers;
    // The harness runs the binary on a terminal, so the interactive branch is taken.
    options.terminal = true;
    RunResult r = box.run(args, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find("Apply?"), std::string::npos) << r.err;
    EXPECT_EQ(box.read("a.md"), kMixed);
    EXPECT_FALSE(box.exists("a.bak"));
    EXPECT_FALSE(box.exists("out.txt"));
  }
}

// ---------------------------------------------------------------------------------------
// Standard output that cannot be written.

/// Runs the binary in `cwd` with `out_fd` as its standard output (-1: closed) and returns
/// the exit status and its standard error.
std::pair<int, std::string> run_with_stdout(const Sandbox& box,
                                            const std::vector<std::string>& args, int out_fd) {
  // Standard error goes to a file under the sandbox root, outside the working folder that the
  // binary sees as its current folder.
  const fs::path err_path = box.root() / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input is /dev/null, so nothing the binary reads can block the test.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    // The child gets its own copy of out_fd as descriptor 1, which is why the caller can close its
    // copy right after the call.
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_addclose(&actions, 1);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // A glibc extension that changes into the working folder inside the child only, leaving this
  // process's folder alone.
  posix_spawn_file_actions_addchdir_np(&actions, box.work().c_str());
  std::vector<std::string> words{MENDWISE_BIN};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // The environment holds only these two variables, so configuration lookups stay inside the
  // sandbox. Because PATH is absent and posix_spawn does not search it, argv[0] must be a usable
  // path to the binary.
  std::string home = "HOME=" + box.home().string(), xdg = "XDG_CONFIG_HOME=" + box.xdg().string();
  std::vector<char*> envp{home.data(), xdg.data(), nullptr};
  // SIGPIPE at its default, whatever this process did with it: the program must handle it.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  // The signal default set is applied only when POSIX_SPAWN_SETSIGDEF is also set on the next
  // line.
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // A spawn failure is reported as status -1 with the error text in place of standard error.
  if (spawned != 0) return {-1, std::strerror(spawned)};
  int status = 0;
  waitpid(pid, &status, 0);
  // A run killed by a signal reports 128 plus the signal number, as a shell does; SIGPIPE, which
  // is 13, gives 141.
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, box.read(err_path.string()).value_or("")};
}

// /dev/full makes every write fail with ENOSPC. A normal report, the version and the rule list
// must each turn that failure into status 1 and one error line.
TEST(Run, AFailedWriteOnStandardOutputFailsTheRun) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("a.md", kMixed);
  const std::vector<std::string> commands[] = {
      {"-c", "rules.toml", "a.md"},
      {"--version"},
      {"-c", "rules.toml", "--list-rules"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(joined(args));
    // A new descriptor per command keeps each run independent of the others.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    auto [status, err] = run_with_stdout(box, args, full);
    ::close(full);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "Error: No space left on device\n");
  }
}

// A reader that goes away (the user quits head or a pager) is no error: the run ends without
// a word, with 141 (128 + SIGPIPE), the status the shell shows for cat or grep in its place,
// and never with a ci status for a report nobody read.
TEST(Run, AReaderThatGoesAwayEndsTheRunQuietlyWith141) {
  struct Case {
    std::vector<std::string> args;
    // How many bytes of standard output the harness's reader takes before it closes its end.
    std::size_t bytes;  // what the reader takes before it goes
    int status;
  };
  // The interrupted runs end with 141 even with --ci, whose error finding would otherwise give 1.
  // The -o and -q rows write nothing to standard output, so their statuses are the usual 0 and 1.
  const Case kCases[] = {
      {{"-c", "rules.toml", "a.md"}, 0, 141},
      {{"-c", "rules.toml", "--ci", "a.md"}, 0, 141},
      {{"-c", "rules.toml", "-v", "--format", "json", "a.md"}, 0, 141},
      {{"--version"}, 0, 141},
      {{"--check-updates"}, 0, 141},
      {{"-c", "rules.toml", "--list-rules"}, 0, 141},
      {{"--help"}, 0, 141},
      // A report far beyond what a pipe holds, cut after its first bytes.
      {{"-c", "rules.toml", "long.md"}, 100, 141},
      {{"-c", "rules.toml", "--format", "html", "long.md"}, 100, 141},
      // Runs that write nothing there are not affected.
      {{"-c", "rules.toml", "-o", "out.txt", "a.md"}, 0, 0},
      {{"-c", "rules.toml", "--ci", "-q", "a.md"}, 0, 1},
  };
  std::string long_text;
  // 5000 copies of kMixed make a report too large for a pipe to buffer, so the binary is still
  // writing when the reader leaves after 100 bytes.
  for (int i = 0; i < 5000; ++i) long_text += kMixed;
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args) + " reader takes " + std::to_string(c.bytes));
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("a.md", kMixed);
    box.write("long.md", long_text);
    RunOptions options;
    options.stdout_bytes = c.bytes;
    const RunResult r = box.run(c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, "");
    // The reader stops at exactly c.bytes, so standard output holds that many bytes and no more.
    EXPECT_EQ(r.out.size(), c.bytes);
    EXPECT_EQ(box.read("a.md"), kMixed);
  }
}

// The long help is a separate write path, so it gets its own check that ENOSPC on standard output
// yields status 1 and one error line.
TEST(Run, AFailedWriteOfTheHelpFailsTheRun) {
  Sandbox box;
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  auto [status, err] = run_with_stdout(box, {"--help"}, full);
  ::close(full);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(err, "Error: No space left on device\n");
}

}  // namespace
}  // namespace mendwise::e2e
