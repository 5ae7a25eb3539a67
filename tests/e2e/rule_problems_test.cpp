// Rules that cannot be trusted, through the built binary: the rule list names them on
// standard error, the careful run leaves them out and says which, and the default run keeps
// its usual silence.
#include <gtest/gtest.h>

#include <string>

#include "e2e/harness.h"

namespace mendwise::e2e {
namespace {

constexpr const char* kHostileRules = R"([[rules]]
id = "good"
category = "grammar"
severity = "error"
description = "Bad word"
pattern = "\\bbad\\b"
fix = "good"

[[rules]]
id = "empty"
category = "style"
severity = "warning"
description = "Matches the empty text"
pattern = "x*"
fix = "!"

[[rules]]
id = "groups"
category = "style"
severity = "warning"
description = "Names groups it does not have"
pattern = "\\bvery\\b"
fix = "{1}{2}{-1}{"

[[rules]]
id = "nested"
category = "style"
severity = "warning"
description = "Too many copies"
pattern = "(?:x{1000}){40}"
fix = "x"
)";

const std::string kReasons[] = {
    "rule 'empty'|: its pattern can match the empty text, so it matches between any two "
    "characters",
    "rule 'groups'|: its fix names {1}, {2}, but the pattern has no capture groups (groups are "
    "numbered from 1)",
    "rule 'nested'|: its pattern does not compile: invalid pattern at byte 11: counted "
    "repetition too large: {40} makes 40000 copies of an expression, more than 1000 (nested "
    "counts multiply)",
};

/// The messages for the three rules, each "[mendwise] rules.toml: rule 'id'" + `between` +
/// ": reason".
std::string messages(const std::string& between) {
  std::string out;
  for (const std::string& reason : kReasons) {
    const std::size_t bar = reason.find('|');
    out +=
        "[mendwise] rules.toml: " + reason.substr(0, bar) + between + reason.substr(bar + 1) + "\n";
  }
  return out;
}

TEST(RuleProblems, TheRuleListNamesThemOnStandardError) {
  Sandbox box;
  box.write("rules.toml", kHostileRules);
  for (const char* quiet : {"-v", "-q"}) {
    SCOPED_TRACE(quiet);
    const RunResult r = box.run({"-c", "rules.toml", "--list-rules", quiet});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "good [error] grammar - Bad word\n"
              "empty [warning] style - Matches the empty text\n"
              "groups [warning] style - Names groups it does not have\n"
              "nested [warning] style - Too many copies\n");
    EXPECT_EQ(r.err, messages(""));
  }
  // The built-in rules have nothing to say.
  const RunResult builtin = box.run({"--list-rules"});
  EXPECT_EQ(builtin.err, "");
  const RunResult careful = box.run({"--list-rules", "--careful"});
  EXPECT_EQ(careful.err, "");
}

TEST(RuleProblems, TheCarefulRunLeavesThemOutAndSaysWhich) {
  Sandbox box;
  box.write("rules.toml", kHostileRules);
  RunResult r = box.run({"-c", "rules.toml", "--careful", "-o", "out.txt"},
                        std::string("A bad and very xxx day.\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, messages(" left out"));
  EXPECT_EQ(box.read("out.txt"), "A good and very xxx day.\n");
  // Batch mode and JSON Lines run carefully the same way.
  box.write("docs/a.md", "A bad and very xxx day.\n");
  r = box.run({"-c", "rules.toml", "--careful", "--batch", "docs"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, messages(" left out"));
  EXPECT_EQ(box.read("docs/a.corrected"), "A good and very xxx day.\n");
  r = box.run({"-c", "rules.toml", "--careful", "--jsonl"},
              std::string("{\"text\":\"A bad day.\"}\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, messages(" left out"));
  // Quiet: left out without a word.
  r = box.run({"-c", "rules.toml", "--careful", "-q", "-o", "quiet.txt"},
              std::string("A bad and very xxx day.\n"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(box.read("quiet.txt"), "A good and very xxx day.\n");
}

// The default run as it always was: the uncompilable rule left out silently, the others kept,
// an empty match a finding whose fix is inserted, an unknown placeholder kept as written.
TEST(RuleProblems, TheDefaultRunKeepsItsSpecifiedSilence) {
  Sandbox box;
  box.write("rules.toml", kHostileRules);
  const RunResult r = box.run({"-c", "rules.toml", "-o", "out.txt"}, std::string("a bad, very x"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // (Empty matches inside "bad" land inside its fix: fixes apply front to back, as always.)
  EXPECT_EQ(box.read("out.txt"), "!a! !go!o!d!,! !{1}{2}{-!1!}!{! !");
}

}  // namespace
}  // namespace mendwise::e2e
