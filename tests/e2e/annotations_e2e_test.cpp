// The code-scanning reports through the built binary: SARIF logs valid against the published
// SARIF 2.1.0 schema, GitHub workflow commands, one report over a batch folder, and the exit
// statuses of --ci.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;

// Debian's interpreter with Debian's python3-jsonschema (scripts/setup installs both); another
// python3 earlier on PATH may lack the module.
constexpr const char* kPython = "/usr/bin/python3";

// Validates every file named on the command line against the schema named first, and prints
// one line per file: "ok" or the first error.
constexpr const char* kValidate = R"PY(
import json, sys
import jsonschema
with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
validator = jsonschema.Draft7Validator(schema, format_checker=jsonschema.FormatChecker())
for name in sys.argv[2:]:
    with open(name, encoding="utf-8") as f:
        log = json.load(f)
    errors = sorted(validator.iter_errors(log), key=lambda e: list(e.path))
    if errors:
        e = errors[0]
        print("%s: %s at %s" % (name, e.message, "/".join(map(str, e.path))))
    else:
        print("ok")
)PY";

/// Why the schema check cannot run here, or nothing when it can.
std::string missing_validator() {
  // The shell's exit status is 0 only when the interpreter can import the module; all output is
  // discarded.
  const std::string probe = std::string(kPython) + " -c 'import jsonschema' >/dev/null 2>&1";
  // An empty reason means the schema check can run; the caller skips the test otherwise.
  if (std::system(probe.c_str()) == 0) return {};
  return std::string(kPython) + " cannot import jsonschema (python3-jsonschema is not installed)";
}

/// The validator's verdict on each document, in order ("ok" or the first error).
std::vector<std::string> validate(const Sandbox& box, const std::vector<std::string>& docs) {
  // The schema is read from the source tree through the MENDWISE_SOURCE_DIR path.
  const fs::path schema =
      fs::path(MENDWISE_SOURCE_DIR) / "tests" / "output" / "sarif-schema-2.1.0.json";
  // The script and each document are written into the sandbox, and their paths are single-quoted
  // so names with spaces reach the script as one argument. Documents follow the schema in order,
  // so verdict i belongs to docs[i].
  std::string command = std::string(kPython) + " '" + box.write("validate.py", kValidate).string() +
                        "' '" + schema.string() + "'";
  for (std::size_t i = 0; i < docs.size(); ++i) {
    command += " '" + box.write("log" + std::to_string(i) + ".sarif", docs[i]).string() + "'";
  }
  std::vector<std::string> verdicts;
  // Standard error is merged into the pipe, so a Python traceback ends up in the failure message
  // below.
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  // With no pipe the list stays empty, and the caller's size check then fails.
  if (pipe == nullptr) return verdicts;
  // The whole output is gathered in 4096-byte chunks until fread returns 0.
  std::string out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose gives the script's exit status; a nonzero one is reported together with all of the
  // output.
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << out << "\n(python3-jsonschema comes with scripts/setup)";
  std::size_t start = 0;
  // Only text ending in a line feed becomes a verdict, so a last line without one would be
  // dropped; the script ends every line with one.
  for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
    verdicts.push_back(out.substr(start, end - start));
  }
  return verdicts;
}

// Texts that place findings in awkward spots: after accented letters and typographic quotes,
// on the line after a CR LF, and across a line feed.
constexpr const char* kAccented =
    "Caf\xC3\xA9 \xE2\x80\x9C"
    "bad\xE2\x80\x9D and very plain.\n";
// "bad" sits on the second line after a CR LF, at column 8, so the CR must shift neither the line
// nor the column.
constexpr const char* kCrLf = "A plain line.\r\nThen a bad one.\r\n";
// The two-line rule below matches across this line feed, giving a region that spans two lines.
constexpr const char* kAcrossLines = "bad\nvery\n";
// TOML turns the doubled backslash into one, so the pattern text holds a backslash and "n" rather
// than a raw line feed.
constexpr const char* kAcrossRules = R"([[rules]]
id = "two-lines"
category = "style"
severity = "warning"
description = "Across a line feed"
pattern = "bad\\nvery"
fix = "good"
)";

// The test is skipped, not failed, when the validator is missing.
TEST(SarifFormat, LogsAreValidAgainstTheSchema) {
  if (const std::string why = missing_validator(); !why.empty()) GTEST_SKIP() << why;
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("across.toml", kAcrossRules);
  box.write("accented.md", kAccented);
  box.write("crlf file.txt", kCrLf);
  box.write("across.md", kAcrossLines);
  box.write("folder/a.md", kMixed);
  box.write("folder/b.txt", kCrLf);
  box.write("folder/c.md", "Nothing to see.\n");
  box.write("clean.md", "A day.\n");
  box.write("before.txt", "A good day. It was fine.\n");
  box.write("after.txt", "A bad day. It was fine.\n");

  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
  };
  // Each row produces one SARIF log. Together they cover every input above plus standard input, a
  // file without findings, a batch folder, the --original comparison, the built-in rules and
  // --careful.
  const Case kCases[] = {
      {{"-c", "rules.toml", "--format", "sarif", "--severity", "suggestion", "accented.md"}, ""},
      {{"-c", "rules.toml", "--format", "sarif", "crlf file.txt"}, ""},
      {{"-c", "across.toml", "--format", "sarif", "across.md"}, ""},
      {{"-c", "rules.toml", "--format", "sarif"}, kMixed},
      {{"-c", "rules.toml", "--format", "sarif", "clean.md"}, ""},
      {{"-c", "rules.toml", "--format", "sarif", "--batch", "folder"}, ""},
      {{"-c", "rules.toml", "--format", "sarif", "--original", "before.txt", "after.txt"}, ""},
      // The built-in rules and the spelling check.
      {{"--format", "sarif", "--severity", "suggestion"}, "Teh quick fox, irregardless.\n"},
      {{"--format", "sarif", "--careful", "--severity", "suggestion", "accented.md"}, ""},
  };
  std::vector<std::string> docs;
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    const RunResult r = box.run(c.args, c.stdin_text);
    // Findings do not change the exit status without --ci, and nothing is written to standard
    // error.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The log must be a single line of JSON: its only line feed is the last character.
    ASSERT_TRUE(r.out.ends_with("}\n"));
    ASSERT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";
    docs.push_back(r.out);
  }
  // The validator itself must see a fault: a column of 0 and an unknown level.
  Json broken = Json::parse(docs[0]);
  // Two broken copies of the first log must be rejected, so a validator that accepts everything
  // cannot pass: columns start at 1, and "suggestion" is not a SARIF level.
  broken["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["region"]["startColumn"] = 0;
  docs.push_back(broken.dump());
  broken = Json::parse(docs[0]);
  broken["runs"][0]["results"][0]["level"] = "suggestion";
  docs.push_back(broken.dump());

  // Verdicts line up with docs: first one per row, then the two broken logs.
  const std::vector<std::string> verdicts = validate(box, docs);
  ASSERT_EQ(verdicts.size(), docs.size());
  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    SCOPED_TRACE(joined(kCases[i].args));
    EXPECT_EQ(verdicts[i], "ok");
  }
  // Each fault is recognised by the path or message text the script prints.
  EXPECT_NE(verdicts[std::size(kCases)].find("startColumn"), std::string::npos)
      << verdicts[std::size(kCases)];
  EXPECT_NE(verdicts[std::size(kCases) + 1].find("'suggestion' is not one of"), std::string::npos)
      << verdicts[std::size(kCases) + 1];
}

// Region of a result's first location; at() throws on a missing key, which fails the test.
const Json& region_of(const Json& result) {
  return result.at("locations").at(0).at("physicalLocation").at("region");
}

TEST(SarifFormat, DescribesTheRunItsRulesAndItsFindings) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("crlf.txt", kCrLf);
  const RunResult r = box.run({"-c", "rules.toml", "--format", "sarif", "crlf.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json log = Json::parse(r.out);
  const Json& run = log.at("runs").at(0);
  const Json& driver = run.at("tool").at("driver");

  // The version is the one the program reports.
  const std::string banner = box.run({"--version"}).out;
  // The banner's first line must be "MendWise v" followed by the version the log reports.
  EXPECT_EQ(banner.substr(0, banner.find('\n')),
            "MendWise v" + driver.at("version").get<std::string>());
  std::vector<std::string> ids;
  std::vector<std::string> levels;
  for (const Json& rule : driver.at("rules")) {
    ids.push_back(rule.at("id"));
    levels.push_back(rule.at("defaultConfiguration").at("level"));
  }
  // The driver lists the test rules, then spelling-misspelled and diff-regression, even though
  // this run reports neither; a suggestion's level is note.
  EXPECT_EQ(ids, (std::vector<std::string>{"test-error", "test-warning", "test-suggestion",
                                           "spelling-misspelled", "diff-regression"}));
  EXPECT_EQ(levels, (std::vector<std::string>{"error", "warning", "note", "warning", "warning"}));

  // The warning and the suggestion fall to the default minimum severity.
  const Json& results = run.at("results");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("ruleId"), "test-error");
  // ruleIndex points into the driver's rules array, where test-error comes first.
  EXPECT_EQ(results[0].at("ruleIndex"), 0);
  EXPECT_EQ(results[0].at("message").at("text"), "Bad word");
  // Lines and columns are 1-based and endColumn is one past the last character: "bad" in "Then a
  // bad one." covers columns 8 to 10. The CR LF above counts as one line break.
  EXPECT_EQ(region_of(results[0]),
            Json::parse(R"({"startLine":2,"startColumn":8,"endLine":2,"endColumn":11,)"
                        R"("snippet":{"text":"bad"}})"));
  // The fix is carried as a replacement whose inserted content is the rule's fix text.
  EXPECT_EQ(results[0]
                .at("fixes")
                .at(0)
                .at("artifactChanges")
                .at(0)
                .at("replacements")
                .at(0)
                .at("insertedContent"),
            Json::parse(R"({"text":"good"})"));
  // The checked file is the only artifact, named by the path given on the command line.
  EXPECT_EQ(run.at("artifacts"), Json::parse(R"([{"location":{"uri":"crlf.txt"},)"
                                             R"("roles":["analysisTarget"]}])"));
}

TEST(SarifFormat, DiffCorrectorFindingsPointAtTheirSentence) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("before.txt", "A good day. It was fine.\n");
  box.write("after.txt", "It was fine.\nA bad day.\n");
  const RunResult r =
      box.run({"-c", "rules.toml", "--format", "sarif", "--original", "before.txt", "after.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json log = Json::parse(r.out);
  const Json& results = log.at("runs").at(0).at("results");
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].at("ruleId"), "diff-regression");
  EXPECT_EQ(region_of(results[0]),
            Json::parse(R"({"startLine":2,"startColumn":1,"endLine":2,"endColumn":11,)"
                        R"("snippet":{"text":"A bad day."}})"));
}

TEST(GithubFormat, WritesOneCommandPerFinding) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("accented.md", kAccented);
  box.write("a,b.md", kMixed);
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    std::string expected;
  };
  // Columns count characters, not bytes: the accented letter and the opening quote before "bad"
  // each count as one column, though each takes several bytes. So "bad" starts at 7 and "very" at
  // 16. The suggestion appears only with --severity suggestion, as a notice.
  const Case kCases[] = {
      {{"-c", "rules.toml", "--format", "github", "--severity", "suggestion", "accented.md"},
       "",
       "::error file=accented.md,line=1,col=7,endLine=1,endColumn=10,title=test-error::Bad word\n"
       "::warning file=accented.md,line=1,col=16,endLine=1,endColumn=20,title=test-warning::Very\n"
       "::notice file=accented.md,line=1,col=21,endLine=1,endColumn=26,"
       "title=test-suggestion::Note only\n"},
      // A comma in the path is escaped; standard input has no file property.
      {{"-c", "rules.toml", "--format", "github", "a,b.md"},
       "",
       "::error file=a%2Cb.md,line=1,col=3,endLine=1,endColumn=6,title=test-error::Bad word\n"
       "::warning file=a%2Cb.md,line=1,col=11,endLine=1,endColumn=15,title=test-warning::Very\n"},
      {{"-c", "rules.toml", "--format", "github"},
       kCrLf,
       "::error line=2,col=8,endLine=2,endColumn=11,title=test-error::Bad word\n"},
      // No finding, no output at all.
      {{"-c", "rules.toml", "--format", "github"}, "A day.\n", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    const RunResult r = box.run(c.args, c.stdin_text);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.err, "");
  }
}

TEST(AnnotationFormats, BatchReportsEveryFileInOneDocument) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("docs/a.md", kMixed);
  box.write("docs/b.txt", kCrLf);
  box.write("docs/c.md", "A day.\n");

  // Batch mode with the github format still writes the .corrected file next to each input.
  const RunResult github = box.run({"-c", "rules.toml", "--format", "github", "--batch", "docs"});
  ASSERT_EQ(github.status, 0) << github.err;
  // The files are corrected as in every batch run; the commands replace the progress lines.
  EXPECT_EQ(box.read("docs/a.corrected"), kMixedCorrected);
  EXPECT_EQ(box.read("docs/b.corrected"), "A plain line.\r\nThen a good one.\r\n");
  EXPECT_EQ(github.out.find("\xE2\x86\x92"), std::string::npos) << github.out;
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; (end = github.out.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.push_back(github.out.substr(start, end - start));
  }
  std::sort(lines.begin(), lines.end());  // The folder's listing order is the file system's.
  EXPECT_EQ(
      lines,
      (std::vector<std::string>{
          "::error file=docs/a.md,line=1,col=3,endLine=1,endColumn=6,title=test-error::Bad word",
          "::error file=docs/b.txt,line=2,col=8,endLine=2,endColumn=11,title=test-error::Bad "
          "word",
          "::warning file=docs/a.md,line=1,col=11,endLine=1,endColumn=15,"
          "title=test-warning::Very"}));

  // A trailing slash on the folder changes no path: the URIs below still read "docs/a.md" and so
  // on.
  const RunResult sarif = box.run({"-c", "rules.toml", "--format", "sarif", "--batch", "docs/"});
  ASSERT_EQ(sarif.status, 0) << sarif.err;
  const Json log = Json::parse(sarif.out);
  const Json& run = log.at("runs").at(0);
  std::vector<std::string> uris;
  for (const Json& artifact : run.at("artifacts"))
    uris.push_back(artifact.at("location").at("uri"));
  std::sort(uris.begin(), uris.end());
  EXPECT_EQ(uris, (std::vector<std::string>{"docs/a.md", "docs/b.txt", "docs/c.md"}));
  // Three results: two from a.md and one from b.txt. c.md has none but is still listed as an
  // artifact.
  ASSERT_EQ(run.at("results").size(), 3u);
  for (const Json& result : run.at("results")) {
    // Each result names its own file, by path and by its index among the artifacts.
    const Json& location =
        result.at("locations").at(0).at("physicalLocation").at("artifactLocation");
    // The index must select the artifact whose URI the result repeats.
    const Json& artifact = run.at("artifacts").at(location.at("index").get<std::size_t>());
    EXPECT_EQ(location.at("uri"), artifact.at("location").at("uri"));
  }

  // Quiet: the files, and nothing on standard output.
  const RunResult quiet =
      box.run({"-c", "rules.toml", "--format", "sarif", "--batch", "docs", "--quiet"});
  // Quiet runs still exit with status 0.
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.out, "");
}

TEST(AnnotationFormats, CiStatusFollowsTheReportedFindings) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("errors/a.md", "A very day.\n");
  box.write("errors/b.md", "A bad day.\n");
  box.write("warnings/a.md", "A very day.\n");
  box.write("clean/a.md", "A plain day.\n");
  struct Case {
    std::vector<std::string> args;
    std::string stdin_text;
    int status;
  };
  // With --ci the status is 1 when any reported finding is an error, 2 when the worst is a warning
  // and 0 with none. --severity error drops the warning, giving 0, and without --ci the status is
  // 0 even with an error. In a batch the worst finding over all files decides, so the errors
  // folder, a warning in one file and an error in the other, gives 1.
  const Case kCases[] = {
      {{"--ci"}, "A bad and very day.\n", 1},
      {{"--ci"}, "A very day.\n", 2},
      {{"--ci"}, "A plain day.\n", 0},
      {{"--ci", "--severity", "error"}, "A very day.\n", 0},
      {{}, "A bad day.\n", 0},
      {{"--ci", "--batch", "errors"}, "", 1},
      {{"--ci", "--batch", "warnings"}, "", 2},
      {{"--ci", "--batch", "clean"}, "", 0},
      {{"--batch", "errors"}, "", 0},
  };
  // The exit status must not depend on the output format.
  for (const char* format : {"sarif", "github"}) {
    for (const Case& c : kCases) {
      std::vector<std::string> args = {"-c", "rules.toml", "--format", format};
      args.insert(args.end(), c.args.begin(), c.args.end());
      SCOPED_TRACE(joined(args));
      EXPECT_EQ(box.run(args, c.stdin_text).status, c.status);
    }
  }
}

}  // namespace
}  // namespace mendwise::e2e
