// The interactive review through the built binary, with standard input on a pseudo-terminal:
// the dialogue goes to standard error, the reviewed text to standard output.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

// Three findings on "the colour is very nice.\n": an error with a fix, a warning whose fix
// is empty, and a warning without a fix. "zorp" serves the runs with an original text.
const char kRules[] = R"([[rules]]
id = "test-colour"
category = "style"
severity = "error"
description = "British spelling"
pattern = "colour"
fix = "color"

[[rules]]
id = "test-very"
category = "style"
severity = "warning"
description = "Weak intensifier"
pattern = "very "
fix = ""

[[rules]]
id = "test-nice"
category = "style"
severity = "warning"
description = "Vague word"
pattern = "nice"

[[rules]]
id = "test-zorp"
category = "grammar"
severity = "error"
description = "Not a word"
pattern = "zorp"
fix = "ran"
)";

// Every review reads this file but none may change it: each case checks that in.txt is still
// exactly this text afterwards.
const char kInput[] = "the colour is very nice.\n";
// Bold red marks the original span in the first context line and bold green marks its replacement
// in the second.
const std::string kRed = "\x1b[1;31m";
const std::string kGreen = "\x1b[1;32m";
const std::string kReset = "\x1b[0m";
// The prompt ends without a newline, so whatever comes next (another block or the closing line)
// starts with its own "\n".
const std::string kPrompt = "  Apply? [Y/n/a/q] ";

// Expected dialogue for finding i of the three in kInput; any i other than 1 or 2 yields the third
// block. Verbose adds the rule id line. The context shows the text before the match and the match
// itself, never the text after it.
std::string block(int i, bool verbose) {
  switch (i) {
    case 1:
      return "\n1/3 \u2717 [error] British spelling\n" +
             std::string(verbose ? "  Rule: test-colour\n" : "") +
             "  colour\u2192 color\n"
             "  Context: the " +
             kRed + "colour" + kReset + "\n  the " + kGreen + "color" + kReset + "\n" + kPrompt;
    case 2:
      // An empty fix still prints the arrow and a trailing space, and its green span is empty:
      // kGreen is followed directly by kReset.
      return "\n2/3 \u26A0 [warning] Weak intensifier\n" +
             std::string(verbose ? "  Rule: test-very\n" : "") +
             "  very \u2192 \n"
             "  Context: the colour is " +
             kRed + "very " + kReset + "\n  the colour is " + kGreen + kReset + "\n" + kPrompt;
    default:
      // With no fix at all, "(no suggestion)" stands in both the summary line and the green span.
      return "\n3/3 \u26A0 [warning] Vague word\n" +
             std::string(verbose ? "  Rule: test-nice\n" : "") +
             "  nice\u2192 (no suggestion)\n"
             "  Context: the colour is very " +
             kRed + "nice" + kReset + "\n  the colour is very " + kGreen + "(no suggestion)" +
             kReset + "\n" + kPrompt;
  }
}

// Answers typed on a pseudo-terminal, followed by end of input.
RunOptions on_terminal(std::string answers) {
  // The harness puts standard input on a pseudo-terminal; once the answers run out, the review
  // sees end of input.
  RunOptions options;
  options.stdin_text = std::move(answers);
  options.terminal = true;
  return options;
}

// The total counts all findings, including those never shown after "a" or "q", so closing(3, 3)
// can follow a single block.
std::string closing(int accepted, int total) {
  return "\nAccepted " + std::to_string(accepted) + "/" + std::to_string(total) + " changes.\n";
}

TEST(ReviewE2e, AnswersDecideTheText) {
  struct Case {
    const char* name;
    std::vector<std::string> extra_args;
    std::string answers;
    std::string out;
    std::string err;
  };
  // Enter and "Y" accept like "y"; "a" accepts the rest unseen; "q" or "Quit" rejects the rest;
  // end of input accepts all remaining but still shows each block; anything else rejects. The
  // reviewed text is printed with an extra newline after the input's own.
  const Case kCases[] = {
      {"yes, no, enter",
       {"-v"},
       "y\nn\n\n",
       "the color is very nice.\n\n",
       block(1, true) + block(2, true) + block(3, true) + closing(2, 3)},
      {"no, yes, quit",
       {},
       "n\nY\nq\n",
       "the colour is nice.\n\n",
       block(1, false) + block(2, false) + block(3, false) + closing(1, 3)},
      {"all at the first", {}, "a\n", "the color is nice.\n\n", block(1, false) + closing(3, 3)},
      {"quit at the first",
       {},
       "Quit\n",
       "the colour is very nice.\n\n",
       block(1, false) + closing(0, 3)},
      {"end of input accepts everything",
       {},
       "",
       "the color is nice.\n\n",
       block(1, false) + block(2, false) + block(3, false) + closing(3, 3)},
      {"unknown answers reject",
       {},
       "yes please\nok\nnope\n",
       "the colour is very nice.\n\n",
       block(1, false) + block(2, false) + block(3, false) + closing(0, 3)},
      // The review still runs with --quiet; only the text is not printed.
      {"quiet",
       {"-q"},
       "y\ny\ny\n",
       "",
       block(1, false) + block(2, false) + block(3, false) + closing(3, 3)},
      // Colours are part of the dialogue whatever the report options say.
      {"no-color",
       {"--no-color", "--format", "json"},
       "y\nn\nn\n",
       "the color is very nice.\n\n",
       block(1, false) + block(2, false) + block(3, false) + closing(1, 3)},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("in.txt", kInput);
    std::vector<std::string> args = {"-c", "rules.toml", "--interactive", "in.txt"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    RunResult r = box.run(args, on_terminal(c.answers));
    // Every answer pattern exits with status 0, even when error findings are rejected.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(box.read("in.txt"), kInput);
  }
}

// --in-place, -o and --ci are all overridden by --interactive: the text goes only to standard
// output and the status stays 0.
TEST(ReviewE2e, NoFilesWrittenAndNoCiStatus) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("in.txt", kInput);
  RunResult r = box.run(
      {"-c", "rules.toml", "--interactive", "--in-place", "--ci", "-o", "out.txt", "in.txt"},
      on_terminal("y\ny\nn\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "the color is nice.\n\n");
  EXPECT_EQ(r.err, block(1, false) + block(2, false) + block(3, false) + closing(2, 3));
  EXPECT_EQ(box.read("in.txt"), kInput);
  // --in-place would normally leave a backup; none is made here.
  EXPECT_FALSE(box.exists("in.bak"));
  EXPECT_FALSE(box.exists("out.txt"));
}

// With nothing to review there is no prompt and no closing line, the answer is never read, and the
// text is still printed.
TEST(ReviewE2e, NoFindings) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("in.txt", "the cat sat.\n");
  RunResult r = box.run({"-c", "rules.toml", "--interactive", "in.txt"}, on_terminal("y\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "the cat sat.\n\n");
  EXPECT_EQ(r.err, "No issues found.\n");
}

// Only the error finding is reviewed and counted (1/1); the filtered-out warnings leave "very
// nice" untouched in the output.
TEST(ReviewE2e, SeverityFilterDecidesWhatIsReviewed) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("in.txt", kInput);
  RunResult r = box.run({"-c", "rules.toml", "--interactive", "--severity", "error", "in.txt"},
                        on_terminal("y\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "the color is very nice.\n\n");
  EXPECT_EQ(r.err, "\n1/1 \u2717 [error] British spelling\n  colour\u2192 color\n  Context: the " +
                       kRed + "colour" + kReset + "\n  the " + kGreen + "color" + kReset + "\n" +
                       kPrompt + closing(1, 1));
}

// These calls pass a plain string, not on_terminal, so standard input is not a terminal; the run
// must then match one without --interactive and write nothing to standard error.
TEST(ReviewE2e, WithoutATerminalTheOptionIsIgnored) {
  Sandbox box;
  box.write("rules.toml", kRules);
  box.write("in.txt", kInput);
  RunResult plain = box.run({"-c", "rules.toml", "in.txt"}, "y\n");
  RunResult r = box.run({"-c", "rules.toml", "--interactive", "in.txt"}, "y\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, plain.out);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.find("Apply?"), std::string::npos);
}

TEST(ReviewE2e, ContextNeverCutsACharacter) {
  // Seven em dashes (three bytes each) and a space put "colour" at byte 22, so the 20-byte
  // window would start at byte 2, inside the first dash; it starts at the second dash.
  Sandbox box;
  box.write("rules.toml", kRules);
  // Seven three-byte dashes plus the space make 22 bytes before "colour".
  const std::string dashes = "\u2014\u2014\u2014\u2014\u2014\u2014\u2014";
  box.write("in.txt", dashes + " colour\n");
  RunResult r = box.run({"-c", "rules.toml", "--interactive", "in.txt"}, on_terminal("y\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, dashes + " color\n\n");
  // Six dashes survive: the window moves forward to the next character boundary, and "..." marks
  // that text was cut in both context lines.
  const std::string six = "\u2014\u2014\u2014\u2014\u2014\u2014";
  EXPECT_EQ(r.err, "\n1/1 \u2717 [error] British spelling\n  colour\u2192 color\n  Context: ..." +
                       six + " " + kRed + "colour" + kReset + "\n  ..." + six + " " + kGreen +
                       "color" + kReset + "\n" + kPrompt + closing(1, 1));
}

TEST(ReviewE2e, WithAnOriginalTextAcceptedFindingsRestoreSentences) {
  // The diff corrector reverts "the dog zorp." (one error) to "the dog ran."; its finding
  // holds a sentence number, and the review shows the humanized sentence in its place.
  const std::string dialogue =
      "\n1/1 \u26A0 [warning] Humanized version introduced more errors; reverted to original "
      "(0 err/0 warn vs 1 err/0 warn)\n"
      "  the dog zorp.\u2192 the dog ran.\n"
      "  Context: the cat sat.\n" +
      kRed + "the dog zorp." + kReset + "\n  the cat sat.\n" + kGreen + "the dog ran." + kReset +
      "\n" + kPrompt;
  // Unlike the first table, the outputs here have no doubled newline: the corrected sentences come
  // back on one line joined by spaces, ending in a single newline.
  struct Case {
    const char* name;
    std::vector<std::string> extra_args;
    std::string answers;
    std::string out;
    std::string err;
  };
  // The revert finding is a warning, so --severity error removes it from review and the humanized
  // sentence stays; rejecting it does the same.
  const Case kCases[] = {
      {"accepted", {}, "y\n", "the cat sat. the dog ran. it rained.\n", dialogue + closing(1, 1)},
      {"rejected", {}, "n\n", "the cat sat. the dog zorp. it rained.\n", dialogue + closing(0, 1)},
      {"filtered out",
       {"--severity", "error"},
       "y\n",
       "the cat sat. the dog zorp. it rained.\n",
       "No issues found.\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sandbox box;
    box.write("rules.toml", kRules);
    box.write("orig.txt", "the cat sat. the dog ran.\n");
    box.write("in.txt", "the cat sat.\nthe dog zorp.\nit rained.\n");
    std::vector<std::string> args = {"-c",       "rules.toml",    "--original",
                                     "orig.txt", "--interactive", "in.txt"};
    args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
    RunResult r = box.run(args, on_terminal(c.answers));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
}  // namespace mendwise::e2e
