// The informational commands through the built binary: version banner, update notice, rule
// list, adding a word, the usage banner, and which of them wins when several are given.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/fixtures.h"
#include "e2e/harness.h"
#include "regex/regex.h"
#include "rules/rules.h"
#include "version.h"

namespace mendwise::e2e {
namespace {
namespace fs = std::filesystem;

const std::string kBanner = "MendWise v" + std::string(kVersion) +
                            "\nRule-based grammar corrector for the AI content pipeline\n";
const std::string kNotice = kBanner + "Check " MENDWISE_RELEASE_URL " for updates\n";
const std::string kRuleList =
    "test-error [error] grammar - Bad word\n"
    "test-warning [warning] style - Very\n"
    "test-suggestion [suggestion] artifact - Note only\n";
const std::string kUsage = "MendWise v" + std::string(kVersion) +
                           " — fix what humanizers break\n"
                           "Usage: mendwise [OPTIONS] [INPUT]\n"
                           "       echo \"text\" | mendwise [OPTIONS]\n"
                           "Try 'mendwise --help' for more information.\n";

/// A sandbox with a rule file, a broken rule file, an input text and a folder of texts.
void populate(const Sandbox& box) {
  box.write("rules.toml", kRules);
  box.write("broken.toml", "[[rules]]\nid = 1\n");
  box.write("a.md", kMixed);
  box.write("docs/d.md", kMixed);
}

fs::path word_file(const Sandbox& box) { return box.xdg() / "mendwise" / "mendwise_words.txt"; }

/// Nothing that a correcting run, batch mode or --add-word would leave behind.
void expect_untouched(const Sandbox& box) {
  EXPECT_EQ(box.read("a.md"), kMixed);
  EXPECT_FALSE(box.exists("a.bak"));
  EXPECT_FALSE(box.exists("out.txt"));
  EXPECT_FALSE(box.exists("docs/d.corrected"));
  EXPECT_FALSE(fs::exists(word_file(box)));
}

struct Case {
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

const Case kCases[] = {
    // The version banner wins over everything, also over a rule file that cannot be loaded.
    {{"--version"}, kBanner, "", 0},
    {{"--version", "-q"}, kBanner, "", 0},
    {{"--check-updates", "--version"}, kBanner, "", 0},
    {{"--version", "--list-rules", "-c", "broken.toml"}, kBanner, "", 0},
    {{"--version", "-c", "missing.toml", "--batch", "docs", "--add-word", "zyxt"}, kBanner, "", 0},
    {{"--version", "-i", "-o", "out.txt", "a.md"}, kBanner, "", 0},
    {{"--version", "missing.md"}, kBanner, "", 0},
    // The update notice comes next.
    {{"--check-updates"}, kNotice, "", 0},
    {{"--check-updates", "-q"}, kNotice, "", 0},
    {{"--check-updates", "--list-rules", "-c", "broken.toml", "-i", "a.md"}, kNotice, "", 0},
    // The rule list, after the rules were loaded; quiet does not silence it.
    {{"--list-rules", "-c", "rules.toml"}, kRuleList, "", 0},
    {{"--list-rules", "-c", "rules.toml", "-q"}, kRuleList, "", 0},
    {{"--list-rules", "-c", "rules.toml", "--batch", "docs", "--add-word", "zyxt"},
     kRuleList,
     "",
     0},
    {{"--list-rules", "-c", "rules.toml", "-i", "a.md"}, kRuleList, "", 0},
    {{"--list-rules", "-c", "missing.toml"}, "", "Error: No such file or directory\n", 1},
    // --add-word needs the rules loaded first, even though it does not use them.
    {{"--add-word", "zyxt", "-c", "missing.toml"}, "", "Error: No such file or directory\n", 1},
    // Batch mode wins over --add-word.
    {{"--batch", "missing", "--add-word", "zyxt"}, "", "Error: No such file or directory\n", 1},
};

TEST(Info, TheEarliestStepWins) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    populate(box);
    RunResult r = box.run(c.args, kMixed);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    expect_untouched(box);
  }
}

TEST(Info, TheBuiltInRuleListHasOneLinePerRule) {
  Sandbox box;
  RunResult r = box.run({"--list-rules"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::istringstream lines(r.out);
  std::vector<std::string> list;
  for (std::string line; std::getline(lines, line);) list.push_back(line);
  // One line per built-in rule, in the rule set's order.
  const std::vector<Rule> rules = load_embedded_rules();
  ASSERT_EQ(list.size(), rules.size());
  for (std::size_t i = 0; i < rules.size(); ++i) {
    EXPECT_TRUE(list[i].starts_with(rules[i].id + " [")) << list[i];
  }
  EXPECT_EQ(list.front(),
            "grammar-sv-agreement-1 [error] grammar - Subject-verb agreement: 'The list of items "
            "are'");
  auto shape = regex::Regex::compile(
      R"(^[a-z0-9-]+ \[(error|warning|suggestion)\] (grammar|style|artifact) - .+$)");
  ASSERT_TRUE(shape.has_value());
  for (const std::string& line : list) {
    EXPECT_EQ(shape->find_all(line).size(), 1u) << line;
  }
  // Grammar, then style, then artifact.
  EXPECT_TRUE(list.back().starts_with("artifact-")) << list.back();
}

TEST(Info, AnEmptyRuleFileListsNothing) {
  Sandbox box;
  box.write("none.toml", "rules = []\n");
  RunResult r = box.run({"--list-rules", "-c", "none.toml"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(Info, AddWordStoresTheWordAndEchoesItAsTyped) {
  struct AddCase {
    std::vector<std::string> args;
    std::string err;
    std::string stored;
  };
  const AddCase kAddCases[] = {
      {{"--add-word", "Kubernetes"}, "Added 'Kubernetes' to personal dictionary\n", "kubernetes"},
      {{"--add-word", "Kubernetes", "-q"}, "", "kubernetes"},
      {{"--add-word", "Café", "-v"}, "Added 'Café' to personal dictionary\n", "café"},
      {{"--add-word", ""}, "Added '' to personal dictionary\n", ""},
      // The input is not read: a missing file is no error, and nothing is corrected.
      {{"--add-word", "zyxt", "missing.md"}, "Added 'zyxt' to personal dictionary\n", "zyxt"},
      {{"--add-word", "zyxt", "-i", "a.md", "--ci"},
       "Added 'zyxt' to personal dictionary\n",
       "zyxt"},
  };
  for (const AddCase& c : kAddCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    populate(box);
    RunResult r = box.run(c.args, kMixed);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(box.read(word_file(box).string()), c.stored);
    EXPECT_EQ(box.read("a.md"), kMixed);
    EXPECT_FALSE(box.exists("a.bak"));
  }
}

TEST(Info, BatchModeWinsOverAddWord) {
  Sandbox box;
  populate(box);
  RunResult r = box.run({"-c", "rules.toml", "--batch", "docs", "--add-word", "zyxt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "docs/d.md → docs/d.corrected (3 issues)\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(fs::exists(word_file(box)));
}

struct TerminalCase {
  std::vector<std::string> args;
  std::string typed;  // Typed on the terminal, followed by end of input.
  std::string out;
  std::string err;
  int status;
};

const TerminalCase kTerminalCases[] = {
    // No input and no output file on a terminal: the usage banner.
    {{}, "", kUsage, "", 0},
    {{"-v", "--ci"}, "", kUsage, "", 0},
    {{"-i"}, "", kUsage, "", 0},
    {{"--interactive"}, "", kUsage, "", 0},
    {{"--original", "a.md"}, "", kUsage, "", 0},
    {{"-q"}, "", "", "", 0},
    // After the rules were loaded and after the earlier commands.
    {{"-c", "missing.toml"}, "", "", "Error: No such file or directory\n", 1},
    {{"--list-rules", "-c", "rules.toml"}, "", kRuleList, "", 0},
    {{"--add-word", "zyxt"}, "", "", "Added 'zyxt' to personal dictionary\n", 0},
    // An input file: no banner.
    {{"-c", "rules.toml", "--format", "json", "--severity", "error", "a.md"},
     "",
     "{\"changes\":[{\"category\":\"grammar\",\"description\":\"Bad word\",\"length\":3,"
     "\"offset\":2,\"original\":\"bad\",\"rule\":\"test-error\",\"severity\":\"error\","
     "\"suggestion\":\"good\"}],\"corrected\":\"A good and really plain day.\\n\","
     "\"original\":\"A bad and very plain day.\\n\"}\n",
     "",
     0},
};

TEST(Info, TheUsageBannerShowsOnATerminalWithNothingToRead) {
  for (const TerminalCase& c : kTerminalCases) {
    SCOPED_TRACE(joined(c.args));
    Sandbox box;
    populate(box);
    RunOptions options;
    options.terminal = true;
    options.stdin_text = c.typed;
    RunResult r = box.run(c.args, options);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(Info, AnOutputFileOnATerminalGetsTheTypedText) {
  Sandbox box;
  populate(box);
  RunOptions options;
  options.terminal = true;
  options.stdin_text = "A bad day.\n";
  RunResult r = box.run({"-c", "rules.toml", "-o", "out.txt"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(box.read("out.txt"), "A good day.\n");
}

TEST(Info, NoBannerWhenStandardInputIsAPipe) {
  Sandbox box;
  RunResult r = box.run({}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Empty input — nothing to do.\n");
}

}  // namespace
}  // namespace mendwise::e2e
