// The careful run's project configuration and suppression comments through the binary: which
// file is used, what it changes, what it gets wrong, and that the default run reads neither.
#include <gtest/gtest.h>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

// "teh" and "could of" have confident fixes; "Zorblaxian" is no English word.
constexpr const char* kText = "I seen teh cat. It could of been. Zorblaxian.\n";

TEST(ProjectE2e, SuppressionCommentsInTheCarefulRun) {
  Sandbox box;
  // A misspelling met again and again is taken for a name: each appears once.
  box.write("notes.md",
            "I seen teh cat.\n\n"
            "<!-- mendwise-disable -->\n"
            "Quoted: \"We definately could of been.\"\n"
            "<!-- mendwise-enable -->\n\n"
            "<!-- mendwise-disable-next-line spelling-misspelled, no-such-rule -->\n"
            "They accomodate it. It could of been.\n");
  const RunResult r = box.run({"--careful", "-o", "out.md", "notes.md"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("out.md"),
            "I seen the cat.\n\n"
            "<!-- mendwise-disable -->\n"
            "Quoted: \"We definately could of been.\"\n"
            "<!-- mendwise-enable -->\n\n"
            "<!-- mendwise-disable-next-line spelling-misspelled, no-such-rule -->\n"
            "They accomodate it. It could have been.\n");
  // The unknown rule is a finding of its own in every report, and counts for --ci: with the
  // could-of fixes switched off, it alone makes the status.
  box.write(".mendwiserc",
            "[rules]\ngrammar-preposition-could-of = \"off\"\n"
            "careful-grammar-modal-of = \"off\"\n");
  const RunResult github = box.run({"--careful", "--format", "github", "--ci", "notes.md"});
  EXPECT_EQ(github.status, 2) << github.out << github.err;
  EXPECT_NE(github.out.find("::warning file=notes.md,line=7,col=54"), std::string::npos)
      << github.out;
  EXPECT_NE(github.out.find("Unknown rule 'no-such-rule' in a suppression comment"),
            std::string::npos);
  // The default run reads no suppression comment.
  const RunResult plain = box.run({"-o", "plain.md", "notes.md"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(box.read("plain.md")->find("teh"), std::string::npos);
}

TEST(ProjectE2e, TheNearestConfigurationUpTheTree) {
  Sandbox box;
  box.write("docs/guide/a.md", kText);
  box.write(".mendwiserc", "careful = true\n[rules]\nspelling-misspelled = \"off\"\n");
  box.write("docs/.mendwiserc",
            "careful = true\nwords = \"words.txt\"\n[rules]\nspelling-misspelled = \"error\"\n");
  box.write("docs/words.txt", "zorblaxian\n");
  // From the current folder and from a folder below it, the file's folder decides.
  for (const char* cwd : {"work", "work/docs/guide"}) {
    SCOPED_TRACE(cwd);
    RunOptions options;
    options.cwd = cwd;
    const std::string path = box.work() / "docs/guide/a.md";
    const RunResult r = box.run({"--format", "json", path}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    // Careful: the nearer file's word list and levels; the farther file's are not read.
    EXPECT_NE(r.out.find("\"corrected\":\"I seen the cat. It could have been. Zorblaxian.\\n\""),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\"rule\":\"spelling-misspelled\",\"severity\":\"error\""),
              std::string::npos)
        << r.out;
  }
  // The farther file for a file beside it.
  box.write("b.md", kText);
  const RunResult r = box.run({"--format", "json", "b.md"});
  EXPECT_NE(r.out.find("\"corrected\":\"I seen teh cat. It could have been. Zorblaxian.\\n\""),
            std::string::npos)
      << r.out;
}

// A careful run over several inputs takes the project's rule levels for every file, as a run
// over one does (it once left them out).
TEST(ProjectE2e, RuleLevelsHoldForSeveralInputs) {
  Sandbox box;
  box.write(".mendwiserc",
            "[rules]\ngrammar-preposition-could-of = \"off\"\ncareful-grammar-modal-of = \"off\"\n"
            "spelling-misspelled = \"error\"\n");
  box.write("a.md", kText);
  box.write("docs/b.md", kText);
  const RunResult r = box.run({"--careful", "--format", "json", "a.md", "docs/b.md"});
  EXPECT_EQ(r.status, 0) << r.err;
  const RunResult one = box.run({"--careful", "--format", "json", "a.md"});
  ASSERT_EQ(one.status, 0) << one.err;
  // Each file's report is the report of a run over it alone.
  const std::string report = one.out.substr(0, one.out.find_last_not_of('\n') + 1);
  EXPECT_EQ(r.out, "{\"file\":\"a.md\",\"report\":" + report +
                       "}\n{\"file\":\"docs/b.md\",\"report\":" + report + "}\n");
  EXPECT_EQ(one.out.find("could-of"), std::string::npos) << one.out;
  EXPECT_EQ(one.out.find("modal-of"), std::string::npos) << one.out;
  EXPECT_NE(one.out.find("\"rule\":\"spelling-misspelled\",\"severity\":\"error\""),
            std::string::npos)
      << one.out;
}

TEST(ProjectE2e, WhatAConfigurationGetsWrongEndsTheCarefulRun) {
  struct Case {
    const char* name;
    std::string rc;
    std::vector<std::string> args;
    std::string err;  // after "Error: <work>/"
  };
  const Case kCases[] = {
      {"unknown key",
       "careful = true\nspellcheck = false\n",
       {"a.md"},
       ".mendwiserc:2: unknown key 'spellcheck'"},
      {"malformed rule level",
       "[rules]\nartifact-utilize = \"loud\"\n",
       {"--careful", "a.md"},
       ".mendwiserc:2: rule 'artifact-utilize': the value must be \"off\", \"suggestion\", "
       "\"warning\" or \"error\""},
      {"unknown rule",
       "[rules]\n\nno-such-rule = \"off\"\n",
       {"--careful", "a.md"},
       ".mendwiserc:3: no rule has the id 'no-such-rule'"},
      {"unreadable word list",
       "careful = true\nwords = \"lists\"\n",
       {"a.md"},
       ".mendwiserc:2: cannot read the word list {work}/lists: File '{work}/lists' is not a "
       "regular file"},
      {"missing rule file",
       "extra_rules = [\"own.toml\"]\n",
       {"--careful", "a.md"},
       ".mendwiserc:1: rule file {work}/own.toml: No such file or directory"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("a.md", kText);
    box.write(".mendwiserc", c.rc);
    box.write("lists/keep", "");
    const RunResult r = box.run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    std::string expected = "Error: " + (box.work() / c.err).string();
    for (std::size_t at; (at = expected.find("{work}")) != std::string::npos;) {
      expected.replace(at, 6, box.work().string());
    }
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    // The default run reads the same file as it always has, passing over what it does not
    // know.
    if (c.args.front() == "--careful") {
      const RunResult plain = box.run({"a.md"});
      EXPECT_EQ(plain.status, 0) << plain.err;
      EXPECT_EQ(plain.err, "");
    }
  }
}

TEST(ProjectE2e, ExtraRulesAreAddedToTheBuiltInOnes) {
  Sandbox box;
  box.write("a.md", kText);
  box.write("rules/team.toml",
            "[[rules]]\nid = \"team-cat\"\ncategory = \"style\"\nseverity = \"warning\"\n"
            "description = \"Say feline\"\npattern = \"\\\\bcat\\\\b\"\nfix = \"feline\"\n");
  box.write(".mendwiserc", "careful = true\nextra_rules = \"rules/team.toml\"\n");
  const RunResult r = box.run({"--format", "json", "a.md"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The careful run holds a style fix where nothing shows automatic rewriting, but reports it.
  EXPECT_NE(r.out.find("\"original\":\"cat\",\"rule\":\"team-cat\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"rule\":\"grammar-preposition-could-of\""), std::string::npos);
}

TEST(ProjectE2e, AddWordWritesTheProjectWordList) {
  Sandbox box;
  box.write(".mendwiserc", "words = \"team/words.txt\"\n");
  box.write("sub/keep", "");
  RunOptions options;
  options.cwd = "work/sub";
  const RunResult r = box.run({"--add-word", "Zorblaxian"}, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "Added 'Zorblaxian' to the project word list " +
                       (box.work() / "team/words.txt").string() + "\n");
  EXPECT_EQ(box.read("team/words.txt"), "zorblaxian");
  EXPECT_FALSE(box.exists((box.xdg() / "mendwise" / "mendwise_words.txt").string()));
  // Read by the careful run, not by the default run.
  box.write("a.md", kText);
  const RunResult careful = box.run({"--careful", "--format", "json", "a.md"});
  EXPECT_EQ(careful.out.find("Zorblaxian\",\"rule\""), std::string::npos) << careful.out;
  const RunResult plain = box.run({"--format", "json", "a.md"});
  EXPECT_NE(plain.out.find("Zorblaxian\",\"rule\""), std::string::npos) << plain.out;
}

}  // namespace
}  // namespace mendwise::e2e
