// The careful run through the binary: protected Markdown and prose, every route, the reports.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

// Every kind of protected Markdown, each holding words the default run would "correct", and
// one prose slip that the careful run must fix.
constexpr const char* kMarkdown =
    "---\n"
    "title: Teh notes\n"
    "---\n"
    "# Release notse\n"
    "\n"
    "Run `teh --recieve` first, then see <https://exmaple.org/teh> or\n"
    "[the docs](https://help.github.com/teh \"Teh title\") and ![logo](imgs/teh.png).\n"
    "<!-- teh comment -->\n"
    "<span class=\"teh\">Teh</span>\n"
    "\n"
    "```bash\n"
    "teh --dry-run recieve\n"
    "```\n"
    "\n"
    "    teh indentd code\n"
    "\n"
    "Write to teh@example.org, read ~/teh.txt and v2.4.1 of config.yaml.\n"
    "\n"
    "[ref]: https://example.org/teh \"Teh\"\n"
    "\n"
    "We will wait untill noon.\n";

TEST(Careful, ProtectedMarkdownIsNeitherReportedNorChanged) {
  Sandbox box;
  box.write("notes.md", kMarkdown);
  const RunResult r = box.run({"--careful", "notes.md", "-o", "out.md"});
  ASSERT_EQ(r.status, 0) << r.err;
  // A slip in a heading is prose too.
  std::string expected = kMarkdown;
  expected.replace(expected.rfind("untill"), 6, "until");
  expected.replace(expected.find("notse"), 5, "notes");
  EXPECT_EQ(box.read("out.md"), expected);

  // The report names the one prose slip and the heading's word, nothing inside protected text.
  const RunResult json = box.run({"--careful", "--format", "json", "notes.md"});
  EXPECT_EQ(json.out.find("\"original\":\"teh"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"original\":\"notse\""), std::string::npos) << json.out;

  EXPECT_EQ(json.out.find("\"original\":\"indentd\""), std::string::npos) << json.out;

  // Read as plain text, the same file's Markdown is not protected: its words are reported
  // (those written once; "teh", written all over, is a term of the text).
  const RunResult text = box.run({"--careful", "--markup", "text", "--format", "json", "notes.md"});
  EXPECT_NE(text.out.find("\"original\":\"indentd\""), std::string::npos) << text.out;
}

// A document of each markup: misspellings inside its tags, commands, roles, literals, code and
// comments, which the careful run must leave as they are, and one prose slip it must fix.
TEST(Careful, OtherMarkupsKeepTheirMarkupAndFixTheirProse) {
  struct MarkupFile {
    const char* name;
    std::string text;
  };
  const MarkupFile kFiles[] = {
      {"doc.html",
       "<!DOCTYPE html>\n"
       "<html lang=\"en\">\n"
       "<!-- recieve teh comment -->\n"
       "<p class=\"seperate\">We will wait untill noon &amp; leave.</p>\n"
       "<pre>occured acheive</pre>\n"
       "<script>var beleive = 1;</script>\n"
       "<p>Press <kbd>Tommorow</kbd> then <code>wierd</code>.</p>\n"},
      {"doc.tex",
       "\\documentclass{article}\n"
       "\\usepackage{recieve}\n"
       "\\begin{document}\n"
       "\\section{Results}\\label{sec:seperate}\n"
       "We will wait untill noon, see \\ref{fig:occured} and $acheive + beleive$. % wierd comment\n"
       "\\begin{verbatim}\n"
       "tommorow code\n"
       "\\end{verbatim}\n"
       "\\end{document}\n"},
      {"doc.rst",
       "Results\n"
       "=======\n"
       "\n"
       "We will wait untill noon, see :ref:`seperate` and ``occured``.\n"
       "\n"
       ".. code-block:: python\n"
       "\n"
       "   acheive = beleive\n"
       "\n"
       ".. wierd comment\n"
       "\n"
       "Example::\n"
       "\n"
       "   tommorow literal\n"},
      {"doc.adoc",
       "= Results\n"
       ":seperate: value\n"
       "\n"
       "We will wait untill noon, see `occured` and link:https://x.org/acheive[the site].\n"
       "\n"
       "----\n"
       "beleive code\n"
       "----\n"
       "\n"
       "// wierd comment\n"},
  };
  for (const MarkupFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    Sandbox box;
    box.write(f.name, f.text);
    const RunResult r = box.run({"--careful", f.name, "-o", "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = f.text;
    expected.replace(expected.find("untill"), 6, "until");
    EXPECT_EQ(box.read("out"), expected);
  }
}

TEST(Careful, NamesNumbersAndContractionsStayInProse) {
  Sandbox box;
  const std::string prose =
      "Marcus said we don't need 10 minutes. NASA, iPhone and GmbH are fine; it's today's\n"
      "plan and the students' notes. Licensor said \"hello\" and 'quoted' words stay. Perl runs\n"
      "at www.example.org and in /usr/bin/env. Teh end.\n";
  const RunResult r = box.run({"--careful", "--format", "json"}, prose);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string expected = prose;
  expected.replace(expected.find("Teh"), 3, "The");
  // One change applied, whatever else is reported.
  std::size_t applied = 0;
  for (std::size_t at = r.out.find("\"applied\":true"); at != std::string::npos;
       at = r.out.find("\"applied\":true", at + 1)) {
    ++applied;
  }
  EXPECT_EQ(applied, 1u) << r.out;
  const RunResult fixed = box.run({"--careful"}, prose);
  EXPECT_EQ(fixed.out.substr(0, expected.size()), expected);
  // A capitalised unknown word inside a sentence is a name: reported, never fixed.
  const RunResult name = box.run({"--careful", "--format", "json"}, "We met Vantrixo there.\n");
  EXPECT_NE(name.out.find("\"applied\":false,\"category\":\"spelling\""), std::string::npos)
      << name.out;
  EXPECT_NE(name.out.find("\"suggestion\":null"), std::string::npos) << name.out;
}

TEST(Careful, HeldFixesAreFindingsNotChanges) {
  Sandbox box;
  const std::string text = "Terminated, we left it.\n";
  const RunResult json = box.run({"--careful", "--format", "json"}, text);
  EXPECT_NE(json.out.find("{\"applied\":false,\"category\":\"artifact\",\"description\":"
                          "\"'terminate' \xE2\x86\x92 'end'\""),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"suggestion\":\"Ended\""), std::string::npos);
  // The text report shows the held fix as a finding without a change.
  const RunResult report = box.run({"--careful"}, text);
  EXPECT_NE(report.out.find("artifact-terminate: \"Terminated\" \xE2\x86\x92 \"-\""),
            std::string::npos)
      << report.out;
  EXPECT_EQ(report.out.substr(0, text.size()), text);

  // The default run's JSON is as it always was: no "applied" member.
  const RunResult plain = box.run({"--format", "json"}, text);
  EXPECT_EQ(plain.out.find("applied"), std::string::npos);
}

TEST(Careful, EveryRouteTakesIt) {
  Sandbox box;
  const std::string text = "Teh plan, see https://exmaple.org/plan.\n";
  const std::string fixed = "The plan, see https://exmaple.org/plan.\n";

  box.write("a.txt", text);
  RunResult r = box.run({"--careful", "-i", "a.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("a.txt"), fixed);
  EXPECT_EQ(box.read("a.bak"), text);

  box.write("docs/b.md", text);
  r = box.run({"--careful", "--batch", "docs"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("docs/b.corrected"), fixed);

  // From the configuration file.
  box.write(".mendwiserc", "careful = true\n");
  box.write("c.txt", text);
  r = box.run({"c.txt", "-o", "c.out"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(box.read("c.out"), fixed);
}

TEST(Careful, TheUsersWordsAreKnown) {
  Sandbox box;
  ASSERT_EQ(box.run({"--add-word", "Qwzxly"}).status, 0);
  const RunResult careful = box.run({"--careful", "--format", "json"}, "We use qwzxly daily.\n");
  EXPECT_EQ(careful.out.find("qwzxly\",\"rule\""), std::string::npos) << careful.out;
  // The default run does not read the word file.
  const RunResult plain = box.run({"--format", "json"}, "We use qwzxly daily.\n");
  EXPECT_NE(plain.out.find("Possible misspelling: 'qwzxly'"), std::string::npos) << plain.out;
}

TEST(Careful, InteractiveReviewOffersOnlyAppliedFixes) {
  Sandbox box;
  box.write("r.txt", "Terminated, teh end.\n");
  RunOptions options;
  options.terminal = true;
  options.stdin_text = "y\ny\n";
  const RunResult r = box.run({"--careful", "--interactive", "r.txt"}, options);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Terminated, the end."), std::string::npos) << r.out;
}

TEST(Careful, ItsOwnRulesComeAfterTheBuiltInOnesAndARuleFileReplacesBoth) {
  Sandbox box;
  const RunResult plain = box.run({"--list-rules"});
  const RunResult careful = box.run({"--careful", "--list-rules"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(careful.status, 0) << careful.err;
  // The built-in list unchanged first, then the careful run's own rules.
  ASSERT_GT(careful.out.size(), plain.out.size());
  EXPECT_EQ(careful.out.substr(0, plain.out.size()), plain.out);
  EXPECT_EQ(plain.out.find("careful-tortured"), std::string::npos);
  EXPECT_NE(careful.out.find("careful-tortured", plain.out.size()), std::string::npos);

  // They fix what the built-in rules leave, in the careful run only.
  const std::string text = "We trained a counterfeit consciousness model.\n";
  EXPECT_NE(box.run({"--careful", "--format", "json"}, text).out.find("careful-tortured"),
            std::string::npos);
  box.write("t.txt", text);
  ASSERT_EQ(box.run({"--careful", "t.txt", "-o", "t.careful"}).status, 0);
  EXPECT_EQ(box.read("t.careful"), "We trained an artificial intelligence model.\n");
  ASSERT_EQ(box.run({"t.txt", "-o", "t.plain"}).status, 0);
  EXPECT_EQ(box.read("t.plain"), text);

  // A rule file replaces the built-in rules and the careful run's own alike. (Its rule is a
  // grammar rule: a style fix is a plain-English revert, applied only in rewritten text.)
  box.write("one.toml",
            "[[rules]]\nid = \"style-one\"\ncategory = \"grammar\"\nseverity = \"warning\"\n"
            "description = \"one\"\npattern = \"model\"\nfix = \"design\"\n");
  const RunResult listed = box.run({"--careful", "-c", "one.toml", "--list-rules"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("style-one"), std::string::npos);
  EXPECT_EQ(listed.out.find("careful-"), std::string::npos) << listed.out;
  ASSERT_EQ(box.run({"--careful", "-c", "one.toml", "t.txt", "-o", "t.file"}).status, 0);
  EXPECT_EQ(box.read("t.file"), "We trained a counterfeit consciousness design.\n");
}

}  // namespace
}  // namespace mendwise::e2e
