// Runs over several inputs through the built binary: which files a folder gives (at any depth,
// as git lists them in a work tree), one report per file in command-line order, in-place
// edits, the CI formats over every file, the exit status over all files, a file that fails
// among good ones, the same output with any number of jobs, and each file's own project
// configuration.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

/// The files of a small project: prose at several depths, files of other kinds, and a build
/// folder that .gitignore names.
void write_project(const Sandbox& box) {
  box.write("rules.toml", kRules);
  box.write("docs/b.md", "A very day.\n");
  box.write("docs/a.txt", "A bad day.\n");
  box.write("docs/guide/deep/c.html", "A plain day.\n");
  box.write("docs/guide/notes.pdf", "A bad day.\n");
  box.write("docs/guide/UPPER.MD", "A bad day.\n");
  box.write("docs/build/out.md", "A bad day.\n");
  box.write("docs/.gitignore", "build/\n");
  box.write("top.md", "A fine day.\n");
}

/// The "==> path <==" heads of a text report, in order.
std::vector<std::string> heads(const std::string& out) {
  std::vector<std::string> paths;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("==> ") && line.ends_with(" <==")) {
      paths.push_back(line.substr(4, line.size() - 8));
    }
  }
  return paths;
}

bool have_git() { return std::system("git --version >/dev/null 2>&1") == 0; }

TEST(ManyInputs, OnlyAnOptionBeyondTheOriginalSetTakesSeveralInputs) {
  Sandbox box;
  write_project(box);
  // Without one, the second input is the usage error it always was.
  const RunResult plain = box.run({"-c", "rules.toml", "top.md", "docs/b.md"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_EQ(plain.out, "");
  EXPECT_TRUE(plain.err.starts_with("error: The following argument was not expected: docs/b.md"))
      << plain.err;
  // A folder alone is still an input that cannot be read.
  const RunResult folder = box.run({"-c", "rules.toml", "docs"});
  EXPECT_EQ(folder.status, 1);
  EXPECT_TRUE(folder.err.starts_with("Error: Cannot read input: ")) << folder.err;

  for (const std::vector<std::string>& opt_in :
       {std::vector<std::string>{"--jobs", "1"}, {"--careful"}, {"--format", "github"}}) {
    SCOPED_TRACE(joined(opt_in));
    std::vector<std::string> args = {"-c", "rules.toml", "top.md", "docs/b.md"};
    args.insert(args.end(), opt_in.begin(), opt_in.end());
    const RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("docs/b.md"), std::string::npos) << r.out;
  }
}

TEST(ManyInputs, FoldersGiveTheirSupportedFilesAtAnyDepthInOrder) {
  Sandbox box;
  write_project(box);
  const std::vector<std::string> args = {"-c", "rules.toml", "--jobs", "1", "top.md", "docs"};
  // Walked: every supported file, sorted, after the file named first.
  const RunResult walked = box.run(args);
  EXPECT_EQ(walked.status, 0) << walked.err;
  EXPECT_EQ(heads(walked.out),
            (std::vector<std::string>{"top.md", "docs/a.txt", "docs/b.md", "docs/build/out.md",
                                      "docs/guide/deep/c.html"}));
  EXPECT_NE(walked.out.find("==> docs/a.txt <==\nA good day.\n"), std::string::npos) << walked.out;

  if (!have_git()) GTEST_SKIP() << "git is not installed: the work-tree listing is not tested";
  // In a git work tree: what .gitignore names is left out, untracked files are taken, and a
  // tracked file deleted from the work tree is not an input.
  box.write("docs/gone.md", "A bad day.\n");
  ASSERT_EQ(std::system(("cd '" + box.work().string() +
                         "' && git init -q . && git add docs/gone.md docs/b.md && rm docs/gone.md")
                            .c_str()),
            0);
  const RunResult listed = box.run(args);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_EQ(heads(listed.out), (std::vector<std::string>{"top.md", "docs/a.txt", "docs/b.md",
                                                         "docs/guide/deep/c.html"}));
  // A file named on the command line is taken whatever git says of it.
  const RunResult named = box.run({"-c", "rules.toml", "--careful", "docs/build/out.md", "docs"});
  EXPECT_EQ(heads(named.out).front(), "docs/build/out.md");
  EXPECT_EQ(heads(named.out).size(), 4u);

  // A folder without supported files says so, as batch mode does, and fails nothing.
  box.write("empty/x.pdf", "A bad day.\n");
  const RunResult empty = box.run({"--jobs", "1", "empty", "top.md"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.err, "No .txt, .md, .html, .json, or .csv files found in 'empty'\n");
}

TEST(ManyInputs, EachFileGetsItsOwnReport) {
  Sandbox box;
  write_project(box);
  // JSON: one line per file, its name beside the report the run over that file alone writes.
  const RunResult json =
      box.run({"-c", "rules.toml", "--jobs", "2", "--format", "json", "docs/b.md", "docs/a.txt"});
  EXPECT_EQ(json.status, 0) << json.err;
  std::istringstream lines(json.out);
  std::vector<std::string> files;
  for (std::string line; std::getline(lines, line);) {
    const auto doc = nlohmann::json::parse(line);
    files.push_back(doc.at("file").get<std::string>());
    const RunResult alone = box.run({"-c", "rules.toml", "--format", "json", files.back()});
    EXPECT_EQ(doc.at("report"), nlohmann::json::parse(alone.out));
  }
  EXPECT_EQ(files, (std::vector<std::string>{"docs/b.md", "docs/a.txt"}));

  // GitHub workflow commands: one report over every file, each command naming its file.
  const RunResult github =
      box.run({"-c", "rules.toml", "--format", "github", "--ci", "docs/b.md", "docs/a.txt"});
  EXPECT_EQ(github.status, 1);
  EXPECT_NE(github.out.find("::warning file=docs/b.md,"), std::string::npos) << github.out;
  EXPECT_NE(github.out.find("::error file=docs/a.txt,"), std::string::npos) << github.out;

  // SARIF: one log whose artifacts are the files.
  const RunResult sarif = box.run({"-c", "rules.toml", "--format", "sarif", "docs"});
  EXPECT_EQ(sarif.status, 0) << sarif.err;
  const auto log = nlohmann::json::parse(sarif.out);
  EXPECT_EQ(log.at("runs").at(0).at("artifacts").size(), 4u);
}

TEST(ManyInputs, TheStatusIsTheWorstOfAllFiles) {
  struct Case {
    std::vector<std::string> texts;
    int status;
  };
  const Case kCases[] = {
      {{"A fine day.\n", "A plain day.\n"}, 0},
      {{"A very day.\n", "A fine day.\n"}, 2},
      {{"A very day.\n", "A bad day.\n", "A very day.\n"}, 1},
      {{"A fine day.\n", "A fine day.\n", "A bad day.\n"}, 1},
  };
  for (const Case& c : kCases) {
    Sandbox box;
    box.write("rules.toml", kRules);
    std::vector<std::string> args = {"-c", "rules.toml", "--careful", "--ci"};
    for (std::size_t i = 0; i < c.texts.size(); ++i) {
      args.push_back("f" + std::to_string(i) + ".md");
      box.write(args.back(), c.texts[i]);
    }
    SCOPED_TRACE(joined(args));
    EXPECT_EQ(box.run(args).status, c.status);
    args.erase(args.begin() + 3);  // without --ci, findings do not count
    EXPECT_EQ(box.run(args).status, 0);
  }
}

TEST(ManyInputs, InPlaceEditsEveryFileWithItsBackup) {
  Sandbox box;
  write_project(box);
  const RunResult r = box.run({"-c", "rules.toml", "--jobs", "2", "-i", "docs", "top.md"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "[mendwise] Corrected in-place: docs/a.txt\n"
            "[mendwise] Corrected in-place: docs/b.md\n"
            "[mendwise] Corrected in-place: docs/build/out.md\n"
            "[mendwise] Corrected in-place: docs/guide/deep/c.html\n"
            "[mendwise] Corrected in-place: top.md\n");
  EXPECT_EQ(box.read("docs/a.txt"), "A good day.\n");
  EXPECT_EQ(box.read("docs/a.bak"), "A bad day.\n");
  EXPECT_EQ(box.read("docs/b.md"), "A really day.\n");
  EXPECT_EQ(box.read("docs/guide/notes.pdf"), "A bad day.\n");
  EXPECT_EQ(box.read("docs/guide/UPPER.MD"), "A bad day.\n");
}

// A file that cannot be read (missing, a folder's file gone, not UTF-8) is reported by name,
// the other files are still corrected, and the run ends with 1.
TEST(ManyInputs, AFileThatFailsDoesNotStopTheOthers) {
  Sandbox box;
  write_project(box);
  box.write("bad.md", "A bad caf\xe9.\n");
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    const RunResult r = box.run({"-c", "rules.toml", "--jobs", jobs, "-i", "--no-backup",
                                 "missing.md", "bad.md", "docs/b.md", "", "top.md"});
    // The empty input is the parser's, before anything is read.
    EXPECT_EQ(r.status, 2);
    const RunResult run = box.run({"-c", "rules.toml", "--jobs", jobs, "-i", "--no-backup",
                                   "missing.md", "bad.md", "docs/b.md"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "Error: Cannot read input 'missing.md': No such file or directory\n"
              "Error: Input 'bad.md' is not valid UTF-8. MendWise only supports text files.\n"
              "[mendwise] Corrected in-place: docs/b.md\n");
    EXPECT_EQ(box.read("docs/b.md"), "A really day.\n");
    EXPECT_EQ(box.read("bad.md"), "A bad caf\xe9.\n");
  }
}

TEST(ManyInputs, OptionsForOneInputAreRefused) {
  Sandbox box;
  write_project(box);
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"-o", "out.md"}, {"--original", "top.md"}, {"--interactive"}}) {
    SCOPED_TRACE(joined(extra));
    std::vector<std::string> args = {"--careful", "top.md", "docs/b.md"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = box.run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "Error: --output, --original and --interactive take one input file, not several\n");
    EXPECT_FALSE(box.exists("out.md"));
  }
}

// Any number of jobs writes what one job writes, in the same order.
TEST(ManyInputs, MoreJobsWriteExactlyWhatOneJobWrites) {
  Sandbox box;
  box.write("rules.toml", kRules);
  const char* const kTexts[] = {"A bad day.\n", "A very day.\n", "", "A plain day.\n",
                                "A fine day.\n"};
  for (int i = 0; i < 40; ++i) {
    box.write("docs/d" + std::to_string(i % 7) + "/f" + std::to_string(i) + ".md", kTexts[i % 5]);
  }
  box.write("docs/d3/broken.md", "caf\xe9\n");
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--format", "json"},
                                                  {"--format", "sarif", "--ci"},
                                                  {"--careful"}}) {
    SCOPED_TRACE(joined(options));
    std::vector<std::string> args = {"-c", "rules.toml", "docs"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--jobs", "1"});
    const RunResult one = box.run(args);
    EXPECT_EQ(one.status, 1);
    EXPECT_NE(one.out, "");
    for (const char* jobs : {"2", "5"}) {
      args.back() = jobs;
      const RunResult many = box.run(args);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
    }
  }
}

/// The JSON report of each file of a run, by the file's name.
std::map<std::string, nlohmann::json> reports_by_file(const std::string& out) {
  std::map<std::string, nlohmann::json> reports;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const auto doc = nlohmann::json::parse(line);
    reports[doc.at("file").get<std::string>()] = doc.at("report");
  }
  return reports;
}

// Folders with configurations of their own: each file gets the findings that a run over it
// alone gives, with any number of jobs, and the worst status of all.
TEST(ManyInputs, EachFileIsCheckedWithItsOwnProjectConfiguration) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("site/.mendwiserc", "[rules]\ntest-error = \"off\"\n");
  box.write("docs/.mendwiserc", "[rules]\ntest-warning = \"error\"\ntest-error = \"suggestion\"\n");
  for (const char* file : {"site/a.md", "site/deep/b.md", "docs/c.md", "d.md"}) {
    box.write(file, kMixed);
  }
  const std::vector<std::string> files = {"site/a.md", "docs/c.md", "site/deep/b.md", "d.md"};
  std::map<std::string, nlohmann::json> alone;
  for (const std::string& file : files) {
    const RunResult r = box.run({"-c", "rules.toml", "--careful", "--format", "json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    alone[file] = nlohmann::json::parse(r.out);
  }
  // The configurations differ: the files of a folder and the file outside it get other reports.
  EXPECT_NE(alone["site/a.md"], alone["docs/c.md"]);
  EXPECT_NE(alone["site/a.md"], alone["d.md"]);
  EXPECT_NE(alone["docs/c.md"], alone["d.md"]);
  EXPECT_EQ(alone["site/a.md"], alone["site/deep/b.md"]);
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> args = {"-c",   "rules.toml", "--careful", "--format",
                                     "json", "--jobs",     jobs};
    args.insert(args.end(), files.begin(), files.end());
    const RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(reports_by_file(r.out), alone);
  }
  // The status is the worst over files checked their own way: only docs/ makes "very" an error.
  EXPECT_EQ(box.run({"-c", "rules.toml", "--careful", "--ci", "site/a.md", "d.md"}).status, 1);
  EXPECT_EQ(box.run({"-c", "rules.toml", "--careful", "--ci", "site/a.md", "site"}).status, 2);
  EXPECT_EQ(box.run({"-c", "rules.toml", "--careful", "--ci", "site"}).status, 2);

  // A configuration that is wrong is an error of the run, wherever its file comes.
  box.write("docs/.mendwiserc", "[rules]\nno-such-rule = \"off\"\n");
  const RunResult bad =
      box.run({"-c", "rules.toml", "--careful", "--format", "json", "site/a.md", "docs/c.md"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, "Error: " + (box.work() / "docs/.mendwiserc").string() +
                         ":2: no rule has the id 'no-such-rule'\n");
}

// A folder named alone is checked with the configuration inside it, not the one above it.
TEST(ManyInputs, AFolderAloneUsesTheConfigurationInsideIt) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write(".mendwiserc", "[rules]\ntest-warning = \"off\"\n");
  box.write("docs/.mendwiserc", "[rules]\ntest-error = \"off\"\n");
  box.write("docs/a.md", kMixed);
  const RunResult alone =
      box.run({"-c", "rules.toml", "--careful", "--format", "json", "docs/a.md"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const RunResult folder = box.run({"-c", "rules.toml", "--careful", "--format", "json", "docs"});
  ASSERT_EQ(folder.status, 0) << folder.err;
  const auto report = reports_by_file(folder.out).at("docs/a.md");
  EXPECT_EQ(report, nlohmann::json::parse(alone.out));
  const std::string ids = report.dump();
  EXPECT_EQ(ids.find("test-error"), std::string::npos) << ids;
  EXPECT_NE(ids.find("test-warning"), std::string::npos) << ids;
}

}  // namespace
}  // namespace mendwise::e2e
