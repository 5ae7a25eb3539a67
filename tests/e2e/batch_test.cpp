// Batch mode through the built binary: which entries are taken, where the outputs go, the
// progress lines in listing order, the options it ignores, and how it fails.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

/// The names in a folder in the order the file system lists them (what batch mode sees).
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

/// Every file of a folder by name, with its content.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

std::string stem(const std::string& name) { return fs::path(name).stem().string(); }

struct Source {
  std::string name;
  std::string text;
  int issues;  // Every finding, whatever the minimum severity.
  std::string corrected;
};

const Source kSources[] = {
    {"a.md", kMixed, 3, kMixedCorrected},
    {"b.txt", "A very day.\n", 1, "A really day.\n"},
    {"c.htm", "A day.\n", 0, "A day.\n"},
    {"d.html", "A bad day.\n", 1, "A good day.\n"},
    {"e.json", "{\"a\": \"plain\"}\n", 1, "{\"a\": \"plain\"}\n"},
    {"f.csv", "bad,very\n", 2, "good,really\n"},
    {"g.md", "", 0, ""},
};

/// Entries that batch mode passes over without a word.
const char* const kSkipped[] = {"c.pdf", "d.MD", "notes.Md",   "y.html.bak",
                                "noext", ".md",  "z.corrected"};

TEST(Batch, CorrectsEverySupportedFileBesideItsSource) {
  struct Typed {
    std::string folder;  // As typed on the command line.
    std::string prefix;  // How the paths in the progress lines begin.
  };
  const Typed kTyped[] = {
      {"docs", "docs/"},
      {"docs/", "docs/"},
      {"./docs", "./docs/"},
      {"docs//", "docs//"},
  };
  for (const Typed& t : kTyped) {
    SCOPED_TRACE(t.folder);
    Sandbox box;
    box.write("rules.toml", kRules);
    for (const Source& s : kSources) box.write("docs/" + s.name, s.text);
    for (const char* name : kSkipped) box.write(std::string("docs/") + name, "bad\n");
    box.write("docs/sub/h.md", "bad\n");

    // The minimum severity plays no part: every finding is counted.
    RunResult r = box.run({"-c", "rules.toml", "--severity", "error", "--batch", t.folder});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    std::string expected_out;
    for (const std::string& name : listing(box.work() / "docs")) {
      for (const Source& s : kSources) {
        if (s.name != name) continue;
        expected_out += t.prefix + s.name + " → " + t.prefix + stem(s.name) + ".corrected (" +
                        std::to_string(s.issues) + " issues)\n";
      }
    }
    EXPECT_EQ(r.out, expected_out);
    for (const Source& s : kSources) {
      SCOPED_TRACE(s.name);
      EXPECT_EQ(box.read("docs/" + stem(s.name) + ".corrected"), s.corrected);
      EXPECT_EQ(box.read("docs/" + s.name), s.text);
    }
    for (const char* name : kSkipped) {
      SCOPED_TRACE(name);
      EXPECT_EQ(box.read(std::string("docs/") + name), "bad\n");
    }
    EXPECT_FALSE(box.exists("docs/y.html.corrected"));
    EXPECT_FALSE(box.exists("docs/noext.corrected"));
    EXPECT_FALSE(box.exists("docs/sub/h.corrected"));
    EXPECT_EQ(box.read("docs/z.corrected"), "bad\n");
  }
}

TEST(Batch, IgnoresTheOptionsOfASingleRun) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/a.md", "A bad zorblat.\n");
  box.write("orig.md", "A good zorblat.\n");
  RunResult r = box.run({"-c", "rules.toml", "--batch", "docs", "-i", "-o", "out.txt", "--original",
                         "orig.md", "--interactive", "--ci", "-v", "--format", "json",
                         "--ignore-words", "zorblat"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The spelling finding counts although the word is among the words to ignore.
  EXPECT_EQ(r.out, "docs/a.md → docs/a.corrected (2 issues)\n");
  EXPECT_EQ(box.read("docs/a.md"), "A bad zorblat.\n");
  EXPECT_FALSE(box.exists("docs/a.bak"));
  EXPECT_FALSE(box.exists("out.txt"));
}

TEST(Batch, TheConfigurationsWordsToIgnoreDoNotApplyEither) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write(".mendwiserc", "ignore_words = [\"zorblat\"]\nquiet = false\n");
  box.write("docs/a.md", "A zorblat.\n");
  RunResult r = box.run({"-c", "rules.toml", "--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "docs/a.md → docs/a.corrected (1 issues)\n");
}

TEST(Batch, QuietWritesTheOutputsWithoutProgressLines) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/a.md", kMixed);
  RunResult r = box.run({"-c", "rules.toml", "-q", "--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("docs/a.corrected"), kMixedCorrected);

  box.write(".mendwiserc", "quiet = true\n");
  box.write("docs/a.md", "A bad day.\n");
  r = box.run({"-c", "rules.toml", "--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(box.read("docs/a.corrected"), "A good day.\n");
}

TEST(Batch, UsesTheBuiltInRulesWithoutARuleFile) {
  Sandbox box;
  box.write("docs/a.txt", "There is many reasons.\n");
  RunResult r = box.run({"--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "docs/a.txt → docs/a.corrected (1 issues)\n");
  EXPECT_EQ(box.read("docs/a.corrected"), "There are many reasons.\n");
}

TEST(Batch, AFolderWithoutSupportedFilesSaysSo) {
  struct Case {
    std::vector<std::string> files;
    std::string folder;
    std::vector<std::string> extra;
    std::string err;
  };
  const Case kCases[] = {
      {{}, "docs", {}, "No .txt, .md, .html, .json, or .csv files found in 'docs'\n"},
      {{"a.pdf", "b.MD", "sub/c.md"},
       "./docs/",
       {},
       "No .txt, .md, .html, .json, or .csv files found in './docs/'\n"},
      {{"a.pdf"}, "docs", {"-q"}, ""},
      {{}, "docs", {"--ci", "-v"}, "No .txt, .md, .html, .json, or .csv files found in 'docs'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder + joined(c.files) + joined(c.extra));
    Sandbox box;
    fs::create_directories(box.work() / "docs");
    for (const auto& f : c.files) box.write("docs/" + f, "bad\n");
    std::vector<std::string> args{"--batch", c.folder};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Batch, FailsWithTheSystemsErrorForAFolderItCannotList) {
  struct Case {
    std::string folder;
    std::string err;
  };
  const Case kCases[] = {
      {"missing", "Error: No such file or directory\n"},
      {"file.md", "Error: Not a directory\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.folder);
    Sandbox box;
    box.write("file.md", "bad\n");
    RunResult r = box.run({"--batch", c.folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Batch, StopsAtTheFirstFileItCannotTakeAndKeepsEarlierOutputs) {
  struct Case {
    std::string bad_name;
    bool bad_is_folder;
    std::string err;
  };
  const Case kCases[] = {
      {"c.md", false, "Error: File 'docs/c.md' is not valid UTF-8\n"},
      {"c.md", true, "Error: Is a directory\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.err);
    Sandbox box;
    box.write("rules.toml", kRules);
    for (const char* name : {"a.md", "b.md", "d.md", "e.md", "f.md"}) {
      box.write(std::string("docs/") + name, "A bad day.\n");
    }
    if (c.bad_is_folder) {
      box.write("docs/" + c.bad_name + "/inner.md", "A bad day.\n");
    } else {
      box.write("docs/" + c.bad_name, "A bad caf\xe9.\n");
    }
    RunResult r = box.run({"-c", "rules.toml", "--batch", "docs"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);

    // Entries listed before the bad one were processed; none after it.
    std::string expected_out;
    bool before = true;
    for (const std::string& name : listing(box.work() / "docs")) {
      if (name == c.bad_name) {
        before = false;
        continue;
      }
      if (fs::path(name).extension() != ".md") continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(box.exists("docs/" + stem(name) + ".corrected"), before);
      if (before)
        expected_out += "docs/" + name + " → docs/" + stem(name) + ".corrected (1 issues)\n";
    }
    EXPECT_EQ(r.out, expected_out);
    EXPECT_FALSE(box.exists("docs/c.corrected"));
  }
}

TEST(Batch, APipeWithATextsNameFailsTheRunInsteadOfBlockingIt) {
  Sandbox box;
  fs::create_directories(box.work() / "docs");
  ASSERT_EQ(::mkfifo((box.work() / "docs/p.md").c_str(), 0644), 0);
  RunResult r = box.run({"--batch", "docs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: File 'docs/p.md' is not a regular file\n");
}

TEST(Batch, AnOutputThatCannotBeWrittenFailsTheRun) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/a.md", "A bad day.\n");
  fs::create_directories(box.work() / "docs/a.corrected");
  RunResult r = box.run({"-c", "rules.toml", "--batch", "docs"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error: Is a directory\n");
}

// The corrected files are batch mode's product: a reader of the progress lines that goes away
// (`mendwise --batch docs | head -1`) ends the lines, not the run, which corrects every file
// and ends with status 0 and no error line.
TEST(Batch, AReaderThatGoesAwayStopsTheLinesNotTheFiles) {
  struct Case {
    const char* what;
    int files;
    std::size_t bytes;  // what the reader takes before it goes
  };
  const Case kCases[] = {
      {"no reader from the start", 50, 0},
      // Far more lines than a pipe holds, so the reader leaves while they are written.
      {"the reader leaves after the first bytes", 3000, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Sandbox box;
    for (int i = 0; i < c.files; ++i) {
      box.write("docs/f" + std::to_string(i) + ".md", "We utilize it.\n");
    }
    RunOptions options;
    options.stdout_bytes = c.bytes;
    const RunResult r = box.run({"--batch", "docs"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.size(), c.bytes);
    int corrected = 0;
    for (int i = 0; i < c.files; ++i) {
      corrected += box.read("docs/f" + std::to_string(i) + ".corrected") == "We use it.\n";
    }
    EXPECT_EQ(corrected, c.files);
  }
}

TEST(Batch, SourcesSharingAStemShareOneOutputAndTheLaterWins) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/report.md", "A bad day.\n");
  box.write("docs/report.txt", "A very day.\n");
  RunResult r = box.run({"-c", "rules.toml", "--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> names = listing(box.work() / "docs");
  const auto md = std::find(names.begin(), names.end(), "report.md");
  const auto txt = std::find(names.begin(), names.end(), "report.txt");
  EXPECT_EQ(box.read("docs/report.corrected"), md > txt ? "A good day.\n" : "A really day.\n");
}

// Sources sharing an output lose nothing: the later one's output is where it always was, and
// each earlier one's goes to its own name with "corrected" added, or a numbered name when a
// source of that name took it. A message says so, unless quiet; the same with more jobs.
TEST(Batch, SourcesSharingAStemKeepEveryOutput) {
  const std::map<std::string, std::string> kTexts = {
      {"report.md", "A bad day.\n"},      // good
      {"report.txt", "A very day.\n"},    // really
      {"report.md.txt", "A bad bad.\n"},  // its output is report.md.corrected
      {"report.html", "A plain day.\n"},  // unchanged
  };
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--jobs", "1"}, {"--jobs", "3"}, {"--jobs", "1", "-q"}}) {
    SCOPED_TRACE(joined(options));
    Sandbox box;
    box.write("rules.toml", kRules);
    for (const auto& [name, text] : kTexts) box.write("docs/" + name, text);
    std::vector<std::string> args = {"-c", "rules.toml", "--batch", "docs"};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult r = box.run(args);
    EXPECT_EQ(r.status, 0);

    // Every source's corrected text is in exactly one output.
    std::map<std::string, std::string> corrected;  // source → its output's text
    for (const auto& [name, text] : snapshot(box.work() / "docs")) {
      if (name.ends_with(".corrected")) corrected[name] = text;
    }
    EXPECT_EQ(corrected.size(), kTexts.size());
    std::multiset<std::string> texts;
    for (const auto& [name, text] : corrected) texts.insert(text);
    EXPECT_EQ(texts, (std::multiset<std::string>{"A good day.\n", "A really day.\n",
                                                 "A good good.\n", "A plain day.\n"}))
        << r.err;
    // The last of the stem's sources in the listing holds report.corrected.
    std::string last;
    for (const std::string& name : listing(box.work() / "docs")) {
      if (stem(name) == "report") last = name;
    }
    const std::map<std::string, std::string> kCorrected = {{"report.md", "A good day.\n"},
                                                           {"report.txt", "A really day.\n"},
                                                           {"report.html", "A plain day.\n"}};
    EXPECT_EQ(box.read("docs/report.corrected"), kCorrected.at(last));
    const bool quiet = options.back() == "-q";
    EXPECT_EQ(r.err.empty(), quiet) << r.err;
    if (!quiet) {
      EXPECT_NE(r.err.find("both map to docs/report.corrected"), std::string::npos);
      EXPECT_EQ(r.err.find("[mendwise]"), std::string::npos) << r.err;
    }
  }
}

TEST(Batch, ASecondRunReplacesTheOutputsAndNeverTakesThemAsInput) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/a.md", "A bad day.\n");
  RunResult first = box.run({"-c", "rules.toml", "--batch", "docs"});
  box.write("docs/a.md", "A very bad day.\n");
  RunResult second = box.run({"-c", "rules.toml", "--batch", "docs"});
  EXPECT_EQ(first.out, "docs/a.md → docs/a.corrected (1 issues)\n");
  EXPECT_EQ(second.out, "docs/a.md → docs/a.corrected (2 issues)\n");
  EXPECT_EQ(box.read("docs/a.corrected"), "A really good day.\n");
}

// More jobs correct files at once but must write the same outputs, progress lines and error
// as one, in listing order: the outputs of a folder are removed between the runs and compared
// with those of one job, also when a file in the middle of the listing fails (nothing listed
// after it is written) and when two sources share an output.
TEST(Batch, MoreJobsWriteExactlyWhatOneJobWrites) {
  struct Case {
    std::string name;
    std::vector<std::string> options;
    bool bad_file;
  };
  const Case kCases[] = {
      {"all files good", {}, false},
      {"a file that is not UTF-8", {}, true},
      {"quiet", {"--quiet"}, true},
      {"careful", {"--careful"}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("rules.toml", kRules);
    for (int i = 0; i < 3; ++i) {
      for (const Source& source : kSources) {
        box.write("docs/" + std::to_string(i) + source.name, source.text);
      }
    }
    box.write("docs/report.md", "A bad day.\n");
    box.write("docs/report.txt", "A very day.\n");
    box.write("docs/skipped.pdf", "A bad day.\n");
    if (c.bad_file) {  // the fourth supported entry of the listing, so that files follow it
      int supported = 0;
      for (const std::string& name : listing(box.work() / "docs")) {
        if (fs::path(name).extension() == ".pdf" || ++supported < 4) continue;
        box.write("docs/" + name, "A bad caf\xe9.\n");
        break;
      }
    }
    const std::map<std::string, std::string> sources = snapshot(box.work() / "docs");
    std::vector<std::string> args = {"-c", "rules.toml", "--batch", "docs"};
    args.insert(args.end(), c.options.begin(), c.options.end());

    std::vector<std::string> with_one = args;
    with_one.insert(with_one.end(), {"--jobs", "1"});
    const RunResult one = box.run(with_one);
    const std::map<std::string, std::string> written = snapshot(box.work() / "docs");
    EXPECT_EQ(one.status, c.bad_file ? 1 : 0);
    EXPECT_GT(written.size(), sources.size());
    for (const char* jobs : {"2", "3", "8"}) {
      SCOPED_TRACE(jobs);
      for (const auto& [name, content] : written) {
        if (!sources.contains(name)) fs::remove(box.work() / "docs" / name);
      }
      std::vector<std::string> with_jobs = args;
      with_jobs.insert(with_jobs.end(), {"--jobs", jobs});
      const RunResult many = box.run(with_jobs);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(snapshot(box.work() / "docs"), written);
    }
  }
}

TEST(Batch, JobsTakesAPositiveNumber) {
  Sandbox box;
  box.write("docs/a.md", "A bad day.\n");
  for (const char* jobs : {"0", "-1", "two", ""}) {
    SCOPED_TRACE(jobs);
    const RunResult r = box.run({"--batch", "docs", "--jobs", jobs});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("error: --jobs")) << r.err;
    EXPECT_FALSE(box.exists("docs/a.corrected"));
  }
}

}  // namespace
}  // namespace mendwise::e2e
