// The code-scanning reports: GitHub workflow commands byte for byte, and the SARIF log read
// back as JSON (its validity against the published schema is checked end to end).
#include <gtest/gtest.h>

#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/test_findings.h"

namespace mendwise {
namespace {

using test::finding;
using Json = nlohmann::json;

// Makes a Style finding at the first occurrence of `original` in `text`, with its offset and
// length in bytes. If `original` is absent, the EXPECT_NE fails the test, naming the missing text.
Finding at(std::string_view text, std::string_view original, RuleSeverity severity,
           std::optional<std::string> suggestion, std::string rule_id = "rule-a",
           std::string description = "Described") {
  const std::size_t offset = text.find(original);
  EXPECT_NE(offset, std::string_view::npos) << original;
  return finding(std::move(rule_id), RuleCategory::Style, severity, std::move(description), offset,
                 original.size(), std::string(original), std::move(suggestion));
}

// Texts shared by both formats; the positions of their findings are worked out by hand.
constexpr std::string_view kAccented = "Caf\xC3\xA9 na\xC3\xAFve \xE2\x80\x9Cteh\xE2\x80\x9D\n";
constexpr std::string_view kCrLf = "first line\r\nsecond teh line\r\n";
constexpr std::string_view kSpanning = "end of the\nline and more\n";

// Each case compares the complete command text byte for byte.
TEST(FormatGithub, OneCommandPerFinding) {
  // `path` is nullopt for standard input, which yields no file property.
  struct Case {
    const char* name;
    std::optional<std::string_view> path;
    std::string_view text;
    std::vector<Finding> findings;
    std::string expected;
  };
  // Error maps to ::error, Warning to ::warning and Suggestion to ::notice. End columns are
  // exclusive, so "one" spans columns 1 to 4. In properties, ',' ':' and '%' become %2C %3A %25.
  // In the message only '%', CR and LF are encoded, which is why "::" survives there.
  const Case kCases[] = {
      {"no findings, no lines", "a.md", "text", {}, ""},
      {"severity picks the command",
       "a.md",
       "one two three",
       {at("one two three", "one", RuleSeverity::Error, "1"),
        at("one two three", "two", RuleSeverity::Warning, "2"),
        at("one two three", "three", RuleSeverity::Suggestion, std::nullopt)},
       "::error file=a.md,line=1,col=1,endLine=1,endColumn=4,title=rule-a::Described\n"
       "::warning file=a.md,line=1,col=5,endLine=1,endColumn=8,title=rule-a::Described\n"
       "::notice file=a.md,line=1,col=9,endLine=1,endColumn=14,title=rule-a::Described\n"},
      // Columns count characters: "Café naïve “" is 12 of them in 15 bytes.
      {"non-ASCII line",
       "docs/a.md",
       kAccented,
       {at(kAccented, "teh", RuleSeverity::Warning, "the")},
       "::warning file=docs/a.md,line=1,col=13,endLine=1,endColumn=16,title=rule-a::Described\n"},
      {"second line after CR LF",
       "a.txt",
       kCrLf,
       {at(kCrLf, "teh", RuleSeverity::Warning, "the")},
       "::warning file=a.txt,line=2,col=8,endLine=2,endColumn=11,title=rule-a::Described\n"},
      // The annotation service refuses columns on a region that spans lines.
      {"finding across a line feed",
       "a.md",
       kSpanning,
       {at(kSpanning, "the\nline", RuleSeverity::Error, "the line")},
       "::error file=a.md,line=1,endLine=2,title=rule-a::Described\n"},
      {"standard input has no file",
       std::nullopt,
       "x teh",
       {at("x teh", "teh", RuleSeverity::Warning, std::nullopt)},
       "::warning line=1,col=3,endLine=1,endColumn=6,title=rule-a::Described\n"},
      {"escapes in properties and data",
       "dir,1/a:b%.md",
       "word",
       {at("word", "word", RuleSeverity::Warning, std::nullopt, "id:1,2%",
           "50% off: a, b\r\nnext::line")},
       "::warning file=dir%2C1/a%3Ab%25.md,line=1,col=1,endLine=1,endColumn=5,"
       "title=id%3A1%2C2%25::50%25 off: a, b%0D%0Anext::line\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Empty findings give an empty string rather than any header line.
    EXPECT_EQ(format_github({c.path, c.text, c.findings}), c.expected);
  }
}

// Rule b is a copy of a with every field but the id's shape changed. A's Error level becomes SARIF
// "error", and b's Suggestion becomes "note".
std::vector<Rule> two_rules() {
  Rule a;
  a.id = "rule-a";
  a.category = RuleCategory::Grammar;
  a.severity = RuleSeverity::Error;
  a.description = "First rule";
  Rule b = a;
  b.id = "rule-b";
  b.category = RuleCategory::Artifact;
  b.severity = RuleSeverity::Suggestion;
  b.description = "Second rule";
  return {a, b};
}

// Adds each input in order and parses finish()'s output, so a log that is not valid JSON makes the
// parse throw and the test fail.
Json sarif_of(const std::vector<AnnotatedInput>& inputs) {
  const std::vector<Rule> rules = two_rules();
  SarifReport report(rules);
  for (const AnnotatedInput& input : inputs) report.add(input);
  return Json::parse(report.finish());
}

TEST(SarifReport, ToolListsEveryRuleWithItsLevel) {
  const Json log = sarif_of({});
  EXPECT_EQ(log.at("version"), "2.1.0");
  ASSERT_EQ(log.at("runs").size(), 1u);
  const Json& run = log["runs"][0];
  // Columns count code points, which is why "teh" in kAccented sits at column 13 and not at its
  // byte position 16.
  EXPECT_EQ(run.at("columnKind"), "unicodeCodePoints");
  EXPECT_EQ(run.at("results"), Json::array());
  const Json& driver = run.at("tool").at("driver");
  EXPECT_EQ(driver.at("name"), "mendwise");
  const Json& rules = driver.at("rules");
  // The loaded rules in order, then the spelling and diff checks the program adds.
  ASSERT_EQ(rules.size(), 4u);
  EXPECT_EQ(rules[0].at("id"), "rule-a");
  EXPECT_EQ(rules[0].at("shortDescription").at("text"), "First rule");
  EXPECT_EQ(rules[0].at("defaultConfiguration").at("level"), "error");
  EXPECT_EQ(rules[1].at("defaultConfiguration").at("level"), "note");
  // The rules the program adds follow the loaded ones: spelling-misspelled at index 2 with level
  // warning, then diff-regression at index 3.
  EXPECT_EQ(rules[2].at("id"), "spelling-misspelled");
  EXPECT_EQ(rules[2].at("defaultConfiguration").at("level"), "warning");
  EXPECT_EQ(rules[3].at("id"), "diff-regression");
}

TEST(SarifReport, ResultsPlaceFindingsAndCarryFixes) {
  const std::vector<Finding> accented = {at(kAccented, "teh", RuleSeverity::Error, "the")};
  const std::vector<Finding> crlf = {
      at(kCrLf, "teh", RuleSeverity::Suggestion, std::nullopt, "rule-b", "No fix here")};
  const std::vector<Finding> spanning = {
      at(kSpanning, "the\nline", RuleSeverity::Warning, "the line", "unknown-rule")};
  // The three inputs are a path with an accented letter and a space, a plain path, and standard
  // input. Each holds one finding.
  const Json log = sarif_of({{"notes/caf\xC3\xA9 1.md", kAccented, accented},
                             {"b.txt", kCrLf, crlf},
                             {std::nullopt, kSpanning, spanning}});
  const Json& run = log["runs"][0];

  // Paths are URI references: the space and the accented letter are percent-encoded.
  const Json& artifacts = run.at("artifacts");
  ASSERT_EQ(artifacts.size(), 3u);
  // "é" is the UTF-8 bytes C3 A9, encoded as %C3%A9, and the space becomes %20.
  EXPECT_EQ(artifacts[0].at("location").at("uri"), "notes/caf%C3%A9%201.md");
  EXPECT_EQ(artifacts[1].at("location").at("uri"), "b.txt");
  // The standard-input artifact has no location; it is marked only by its roles.
  EXPECT_FALSE(artifacts[2].contains("location"));
  EXPECT_EQ(artifacts[2].at("roles"), Json::array({"analysisTarget", "standardStream"}));

  struct Expected {
    std::string rule;
    int rule_index;  // -1: none
    std::string level;
    Json artifact;
    std::vector<int> region;  // start line, start column, end line, end column
    std::string snippet;
    std::optional<std::string> fix;
  };
  // The third finding names a rule that is not listed, so it has no ruleIndex and its level comes
  // from the finding's Warning severity. Unlike the GitHub command, SARIF keeps the columns of a
  // region that spans lines: {1,8,2,5}.
  const Expected kExpected[] = {
      {"rule-a",
       0,
       "error",
       {{"uri", "notes/caf%C3%A9%201.md"}, {"index", 0}},
       {1, 13, 1, 16},
       "teh",
       "the"},
      {"rule-b", 1, "note", {{"uri", "b.txt"}, {"index", 1}}, {2, 8, 2, 11}, "teh", std::nullopt},
      {"unknown-rule", -1, "warning", {{"index", 2}}, {1, 8, 2, 5}, "the\nline", "the line"},
  };
  const Json& results = run.at("results");
  ASSERT_EQ(results.size(), std::size(kExpected));
  for (std::size_t i = 0; i < results.size(); ++i) {
    const Json& r = results[i];
    const Expected& e = kExpected[i];
    SCOPED_TRACE(e.rule);
    EXPECT_EQ(r.at("ruleId"), e.rule);
    // An unknown rule leaves ruleIndex out entirely instead of writing -1.
    if (e.rule_index < 0) {
      EXPECT_FALSE(r.contains("ruleIndex"));
    } else {
      EXPECT_EQ(r.at("ruleIndex"), e.rule_index);
    }
    EXPECT_EQ(r.at("level"), e.level);
    const Json& location = r.at("locations").at(0).at("physicalLocation");
    EXPECT_EQ(location.at("artifactLocation"), e.artifact);
    const Json& region = location.at("region");
    EXPECT_EQ(region.at("startLine"), e.region[0]);
    EXPECT_EQ(region.at("startColumn"), e.region[1]);
    EXPECT_EQ(region.at("endLine"), e.region[2]);
    EXPECT_EQ(region.at("endColumn"), e.region[3]);
    EXPECT_EQ(region.at("snippet").at("text"), e.snippet);
    if (!e.fix) {
      EXPECT_FALSE(r.contains("fixes"));
      continue;
    }
    const Json& change = r.at("fixes").at(0).at("artifactChanges").at(0);
    EXPECT_EQ(change.at("artifactLocation"), e.artifact);
    const Json& replacement = change.at("replacements").at(0);
    EXPECT_EQ(replacement.at("insertedContent").at("text"), *e.fix);
    // The fix's deletedRegion must be exactly the reported region without its snippet, so a fix
    // replaces the very span shown.
    Json deleted = region;
    deleted.erase("snippet");
    EXPECT_EQ(replacement.at("deletedRegion"), deleted);
  }
  // A result's message is the finding's description.
  EXPECT_EQ(results[0].at("message").at("text"), "Described");
  EXPECT_EQ(results[1].at("message").at("text"), "No fix here");
}

// Findings come in text order; one that starts before the previous one ended (or on an
// earlier line) must still be placed from its own line's start.
TEST(SarifReport, PositionsDoNotDependOnTheOrderOfFindings) {
  constexpr std::string_view kText = "\xC3\xA9t\xC3\xA9 one\ntwo \xC3\xA9 three\n";
  // The findings are out of text order. The third starts before the second ends, and the fourth
  // repeats the first, so any position carried over from the previous finding would misplace them.
  const std::vector<Finding> findings = {
      at(kText, "three", RuleSeverity::Warning, std::nullopt),
      at(kText, "one", RuleSeverity::Warning, std::nullopt),
      at(kText, "one\ntwo", RuleSeverity::Warning, std::nullopt),
      at(kText, "three", RuleSeverity::Warning, std::nullopt),
  };
  const Json log = sarif_of({{"a.md", kText, findings}});
  // Each row holds start line, start column, end line and end column for the finding at the same
  // index.
  const int kExpected[][4] = {{2, 7, 2, 12}, {1, 5, 1, 8}, {1, 5, 2, 4}, {2, 7, 2, 12}};
  const Json& results = log["runs"][0]["results"];
  ASSERT_EQ(results.size(), std::size(kExpected));
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(i);
    const Json& region = results[i]["locations"][0]["physicalLocation"]["region"];
    EXPECT_EQ(region["startLine"], kExpected[i][0]);
    EXPECT_EQ(region["startColumn"], kExpected[i][1]);
    EXPECT_EQ(region["endLine"], kExpected[i][2]);
    EXPECT_EQ(region["endColumn"], kExpected[i][3]);
  }
}

// The one-input log written while it is made, and the workflow commands written to a stream,
// are the bytes that the built ones have.
TEST(SarifReport, StreamedLogsEqualTheBuiltOnes) {
  // Two findings on one text with different rules, plus an input with no path and no findings,
  // cover both a filled log and an empty one.
  const std::vector<Finding> accented = {
      at(kAccented, "teh", RuleSeverity::Error, "the"),
      at(kAccented, "na\xC3\xAFve", RuleSeverity::Warning, std::nullopt, "rule-b", "Second")};
  const std::vector<Finding> none;
  const std::vector<Rule> rules = two_rules();
  const AnnotatedInput inputs[] = {{"notes/a b.md", kAccented, accented},
                                   {std::nullopt, kCrLf, none}};
  for (const AnnotatedInput& input : inputs) {
    std::string written;
    // A sink that appends every piece it receives and always reports success.
    auto collect = [&](std::string_view piece) -> std::expected<void, Error> {
      written += piece;
      return {};
    };
    // The reference log, built in memory with add() and finish().
    SarifReport built(rules);
    built.add(input);
    {
      // Each stream lives in its own block and is finished before `written` is compared. A failed
      // finish stops the test.
      ReportStream out(collect, 16);
      SarifReport streamed(rules);
      // write_one emits the whole one-input log straight to the stream, without add().
      streamed.write_one(out, input);
      ASSERT_TRUE(out.finish());
    }
    // `built` is finished three times here, so the test expects finish() to return the same bytes
    // on every call.
    EXPECT_EQ(written, built.finish());
    written.clear();
    {
      ReportStream out(collect, 16);
      // The stream overload of finish() must write the same bytes as the string one.
      built.finish(out);
      ASSERT_TRUE(out.finish());
    }
    EXPECT_EQ(written, built.finish());
    written.clear();
    {
      ReportStream out(collect, 16);
      format_github(out, input);
      ASSERT_TRUE(out.finish());
    }
    // The streamed workflow commands must equal the string that format_github returns.
    EXPECT_EQ(written, format_github(input));
  }
}

}  // namespace
}  // namespace mendwise
