// --add-word through the binary: the message, quiet, precedence, and where the word file lives.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// Each case runs --add-word in a fresh sandbox and checks the exit status, the message on standard
// error, and the word file left behind, which lives under XDG_CONFIG_HOME, HOME or the current
// folder depending on the environment. The word is stored lower-cased while the message shows it
// as typed. Modes that win over --add-word are shown to leave no mendwise folder behind.
TEST(DictionaryE2e, AddWordStoresTheLowerCasedWord) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string config;  // .mendwiserc, empty for none
    std::string err;
  };
  const Case kCases[] = {
      {"message shows the word as typed",
       {"--add-word", "Kubernetes"},
       "",
       "Added 'Kubernetes' to personal dictionary\n"},
      {"--quiet", {"--add-word", "Kubernetes", "--quiet"}, "", ""},
      {"quiet from the configuration", {"--add-word", "Kubernetes"}, "quiet = true\n", ""},
      {"an input file is not read",
       {"--add-word", "Kubernetes", "missing.txt"},
       "",
       "Added 'Kubernetes' to personal dictionary\n"},
      {"--ci changes nothing",
       {"--ci", "--add-word", "Kubernetes"},
       "",
       "Added 'Kubernetes' to personal dictionary\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    if (!c.config.empty()) box.write(".mendwiserc", c.config);
    RunResult r = box.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // The file holds the lower-cased word with no trailing newline, even in the case naming
    // missing.txt, which shows the input file was never opened.
    EXPECT_EQ(box.read((box.xdg() / "mendwise" / "mendwise_words.txt").string()), "kubernetes");
  }
}

TEST(DictionaryE2e, WordsAccumulateSortedAcrossRuns) {
  Sandbox box;
  const std::string file = (box.xdg() / "mendwise" / "mendwise_words.txt").string();
  // The starting file has Windows line ends and a blank line.
  box.write(file, "pear\r\nNASA\r\n\r\n");
  for (const char* word : {"Zebra", "Café", "apple", "zebra"}) {
    RunResult r = box.run({"--add-word", word});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, std::string("Added '") + word + "' to personal dictionary\n");
  }
  // CRs are gone, the blank line is kept and sorts first, byte order puts NASA before apple, NASA
  // keeps its case while added words are lower-cased, and Zebra and zebra are stored once.
  EXPECT_EQ(box.read(file), "\nNASA\napple\ncafé\npear\nzebra");
}

TEST(DictionaryE2e, TheFolderFollowsTheEnvironment) {
  struct Case {
    const char* name;
    Env env;
    std::string file;  // relative to the sandbox root
  };
  // An empty XDG_CONFIG_HOME is not treated as unset: the folder becomes relative, so the file
  // lands under work/, the current folder.
  const Case kCases[] = {
      {"XDG_CONFIG_HOME", {}, "xdg/mendwise/mendwise_words.txt"},
      {"HOME when XDG_CONFIG_HOME is unset",
       {{"XDG_CONFIG_HOME", std::nullopt}},
       "home/.config/mendwise/mendwise_words.txt"},
      {"empty XDG_CONFIG_HOME: relative to the current folder",
       {{"XDG_CONFIG_HOME", ""}},
       "work/mendwise/mendwise_words.txt"},
      {"neither set",
       {{"XDG_CONFIG_HOME", std::nullopt}, {"HOME", std::nullopt}},
       "work/.mendwise/mendwise_words.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    RunOptions options;
    options.env = c.env;
    RunResult r = box.run({"--add-word", "Word"}, options);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Added 'Word' to personal dictionary\n");
    EXPECT_EQ(box.read((box.root() / c.file).string()), "word");
  }
}

TEST(DictionaryE2e, UnusableWordFileIsNotReported) {
  Sandbox box;
  const std::string file = (box.xdg() / "mendwise" / "mendwise_words.txt").string();
  // The content is not valid UTF-8, so it cannot be read as a word list.
  const std::string latin1 = "caf\xe9\n";
  box.write(file, latin1);
  RunResult r = box.run({"--add-word", "new"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Added 'new' to personal dictionary\n");
  // The run still reports success, yet the unusable file is left byte for byte and the new word is
  // not added.
  EXPECT_EQ(box.read(file), latin1);
}

TEST(DictionaryE2e, BatchWinsOverAddWord) {
  Sandbox box;
  box.write("docs/a.md", "Some text.\n");
  RunResult r = box.run({"--batch", "docs", "--add-word", "Kubernetes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(box.exists("docs/a.corrected"));
  EXPECT_EQ(r.err.find("Added"), std::string::npos);
  EXPECT_FALSE(box.exists((box.xdg() / "mendwise").string()));
}

TEST(DictionaryE2e, ListRulesWinsOverAddWord) {
  Sandbox box;
  RunResult r = box.run({"--list-rules", "--add-word", "Kubernetes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(box.exists((box.xdg() / "mendwise").string()));
}

}  // namespace
}  // namespace mendwise::e2e
