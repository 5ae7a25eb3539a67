// Rule files: parsing, whole-file rejection with line and column, and reading from disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "rules/rules.h"

namespace mendwise {
namespace {

namespace fs = std::filesystem;

// These are the same lower-case words that rule files must use for category and severity; a
// capitalised word is rejected further down.
TEST(RuleText, SeverityAndCategoryWords) {
  EXPECT_EQ(to_string(RuleSeverity::Error), "error");
  EXPECT_EQ(to_string(RuleSeverity::Warning), "warning");
  EXPECT_EQ(to_string(RuleSeverity::Suggestion), "suggestion");
  EXPECT_EQ(to_string(RuleCategory::Grammar), "grammar");
  EXPECT_EQ(to_string(RuleCategory::Style), "style");
  EXPECT_EQ(to_string(RuleCategory::Spelling), "spelling");
  EXPECT_EQ(to_string(RuleCategory::Artifact), "artifact");
}

// The top-level title key is ignored. The first pattern is a basic string whose doubled
// backslashes become single ones, and the third rule lists its keys in reverse order.
TEST(ParseRules, ReadsEveryFieldInFileOrder) {
  const char* doc = R"(title = "house rules"

[[rules]]
id = "style-one"
category = "style"
severity = "suggestion"
description = "'in order to' → 'to'"
pattern = "(?i)\\bin\\s+order\\s+to\\b"
fix = "to"

[[rules]]
id = "spelling-two"
category = "spelling"
severity = "error"
description = "second"
pattern = '\bteh\b'

[[rules]]
fix = ""
pattern = "x"
description = "keys in any order"
severity = "warning"
category = "artifact"
id = "artifact-three"
)";
  auto rules = parse_rules(doc, "rules.toml");
  ASSERT_TRUE(rules.has_value()) << rules.error().message;
  const std::vector<Rule> expected = {
      {"style-one", RuleCategory::Style, RuleSeverity::Suggestion, "'in order to' → 'to'",
       R"((?i)\bin\s+order\s+to\b)", "to"},
      // A literal string keeps its backslashes as they stand; no fix key means no fix.
      {"spelling-two", RuleCategory::Spelling, RuleSeverity::Error, "second", R"(\bteh\b)",
       std::nullopt},
      // An empty fix is a fix: the empty text.
      {"artifact-three", RuleCategory::Artifact, RuleSeverity::Warning, "keys in any order", "x",
       ""},
  };
  // Rule equality covers all six fields, so the escape handling, the absent fix and the empty fix
  // are each checked.
  EXPECT_EQ(*rules, expected);
}

TEST(ParseRules, AcceptedShapes) {
  struct Case {
    const char* name;
    const char* doc;
    std::size_t count;
  };
  const Case kCases[] = {
      {"empty array", "rules = []\n", 0},
      {"inline tables",
       R"(rules = [{id = "a", category = "grammar", severity = "error", description = "d", pattern = "p"}])",
       1},
      {"extra keys in a rule and at the top are ignored",
       "version = 2\n[meta]\nauthor = \"x\"\n[[rules]]\nid = \"a\"\ncategory = \"grammar\"\n"
       "severity = \"error\"\ndescription = \"d\"\npattern = \"p\"\nenabled = false\n"
       "tags = [1, 2]\n",
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto rules = parse_rules(c.doc, "rules.toml");
    ASSERT_TRUE(rules.has_value()) << rules.error().message;
    EXPECT_EQ(rules->size(), c.count);
  }
  // Extra keys such as enabled and tags leave no trace on the rule, and the fix stays empty
  // because none was given.
  auto extra = parse_rules(kCases[2].doc, "rules.toml");
  ASSERT_TRUE(extra.has_value());
  EXPECT_EQ((*extra)[0], (Rule{"a", RuleCategory::Grammar, RuleSeverity::Error, "d", "p", {}}));
}

// Any single error rejects the whole file. The message gives the line and the 1-based column of
// the offending value. For rules = [3] that is column 10, the 3. A missing key is placed at the
// table's header, and the missing key reported first follows the field order id, category,
// severity, description, pattern.
TEST(ParseRules, RejectsTheWholeFileWithLineAndColumn) {
  struct Case {
    const char* name;
    const char* doc;
    const char* message;
  };
  // A complete, valid rule to put beside the broken one.
  const char* kGood =
      "[[rules]]\nid = \"ok\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
      "description = \"d\"\npattern = \"p\"\n\n";
  const std::string after_good = std::string(kGood);
  const Case kCases[] = {
      // Documents without rules.
      {"empty file", "", "TOML parse error at line 1, column 1: missing field `rules`"},
      {"no rules key", "title = \"x\"\n[other]\nrules = []\n",
       "TOML parse error at line 1, column 1: missing field `rules`"},
      {"rules is a string", "\nrules = \"x\"\n",
       "TOML parse error at line 2, column 9: invalid type: string \"x\", expected a sequence"},
      {"rules is a table", "[rules]\nid = \"a\"\n",
       "TOML parse error at line 1, column 1: invalid type: map, expected a sequence"},
      {"a rule that is not a table", "rules = [3]\n",
       "TOML parse error at line 1, column 10: invalid type: integer `3`, expected a table"},
      // TOML syntax, duplicate keys included.
      {"duplicate key", "[[rules]]\nid = \"a\"\nid = \"b\"\n",
       "TOML parse error at line 3, column 6: Error while parsing key-value pair: cannot "
       "redefine existing string 'id'"},
      {"unterminated string", "[[rules]]\nid = \"a\n",
       "TOML parse error at line 2, column 8: Error while parsing string: unescaped control "
       "characters other than TAB (U+0009) are explicitly prohibited"},
      {"bad escape", "[[rules]]\npattern = \"\\b\\w\"\n",
       "TOML parse error at line 2, column 15: Error while parsing string: unknown escape "
       "sequence '\\w'"},
      // Missing keys: the table is named by its header; the first missing key in field order.
      {"missing pattern",
       "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
       "description = \"d\"\nfix = \"x\"\n",
       "TOML parse error at line 1, column 1: missing field `pattern`"},
      {"several missing: id first", "\n\n[[rules]]\nseverity = \"error\"\n",
       "TOML parse error at line 3, column 1: missing field `id`"},
      {"several missing: category before description",
       "[[rules]]\nid = \"a\"\nseverity = \"error\"\npattern = \"p\"\n",
       "TOML parse error at line 1, column 1: missing field `category`"},
      {"empty rule table", "rules = [{}]\n",
       "TOML parse error at line 1, column 10: missing field `id`"},
      // Wrong types and unknown words, at the value.
      {"integer severity",
       "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = 3\ndescription = \"d\"\n"
       "pattern = \"p\"\n",
       "TOML parse error at line 4, column 12: invalid type: integer `3`, expected a string"},
      {"boolean fix",
       "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
       "description = \"d\"\npattern = \"p\"\nfix = true\n",
       "TOML parse error at line 7, column 7: invalid type: boolean `true`, expected a string"},
      {"array pattern",
       "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
       "description = \"d\"\npattern = [\"p\"]\n",
       "TOML parse error at line 6, column 11: invalid type: sequence, expected a string"},
      {"capitalised category",
       "[[rules]]\nid = \"a\"\ncategory = \"Grammar\"\nseverity = \"error\"\n"
       "description = \"d\"\npattern = \"p\"\n",
       "TOML parse error at line 3, column 12: unknown variant `Grammar`, expected one of "
       "`grammar`, `style`, `spelling`, `artifact`"},
      {"unknown severity",
       "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"fatal\"\n"
       "description = \"d\"\npattern = \"p\"\n",
       "TOML parse error at line 4, column 12: unknown variant `fatal`, expected one of "
       "`error`, `warning`, `suggestion`"},
      // Several problems in one table: the first value in the file wins, and a bad value is
      // found before a missing key.
      {"first bad value in file order", "[[rules]]\nseverity = \"loud\"\ncategory = 7\n",
       "TOML parse error at line 2, column 12: unknown variant `loud`, expected one of "
       "`error`, `warning`, `suggestion`"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto rules = parse_rules(c.doc, "rules.toml");
    ASSERT_FALSE(rules.has_value());
    EXPECT_EQ(rules.error().message, c.message);
  }

  // A valid rule before the broken one does not save the file.
  auto mixed = parse_rules(after_good + "[[rules]]\nid = \"b\"\n", "rules.toml");
  ASSERT_FALSE(mixed.has_value());
  EXPECT_EQ(mixed.error().message,
            "TOML parse error at line 8, column 1: missing field `category`");
}

// Duplicate ids are kept as separate rules in file order; parsing does not merge or reject them.
TEST(ParseRules, IdsNeedNotBeUnique) {
  const char* doc =
      "[[rules]]\nid = \"same\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
      "description = \"one\"\npattern = \"a\"\n"
      "[[rules]]\nid = \"same\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
      "description = \"two\"\npattern = \"b\"\n";
  auto rules = parse_rules(doc, "rules.toml");
  ASSERT_TRUE(rules.has_value()) << rules.error().message;
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[0].description, "one");
  EXPECT_EQ((*rules)[1].description, "two");
}

// A document that fails to parse adds none of its rules, even a valid one like "lost" next to the
// broken one. The empty document fails for lack of a rules key and is skipped too. The remaining
// rules are joined in document order.
TEST(ParseRuleDocuments, SkipsADocumentThatDoesNotParse) {
  auto rule_doc = [](const char* id) {
    return std::string("[[rules]]\nid = \"") + id +
           "\"\ncategory = \"style\"\nseverity = \"warning\"\ndescription = \"d\"\n"
           "pattern = \"p\"\n";
  };
  const std::string first = rule_doc("first");
  const std::string broken = rule_doc("lost") + "[[rules]]\nid = 3\n";
  const std::string last = rule_doc("last-1") + "\n" + rule_doc("last-2");
  const std::string_view documents[] = {first, broken, "", last};
  std::vector<std::string> ids;
  for (const Rule& r : parse_rule_documents(documents)) ids.push_back(r.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"first", "last-1", "last-2"}));
}

// A fresh folder per test, removed afterwards.
class LoadRules : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so parallel runs and separate tests
  // each get their own folder. remove_all first clears anything left behind by an earlier run.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("mendwise-rules-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Binary mode writes the bytes unchanged. The temporary stream is closed at the end of that
  // statement, so the file is complete before its path is returned.
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// The file order of the rules, b before a, is kept, and the non-ASCII description comes back
// intact.
TEST_F(LoadRules, ReadsAFile) {
  const std::string doc =
      "[[rules]]\nid = \"b\"\ncategory = \"style\"\nseverity = \"warning\"\n"
      "description = \"Café\"\npattern = \"b\"\n\n"
      "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
      "description = \"d\"\npattern = \"a\"\nfix = \"A\"\n";
  auto rules = load_rules(write("rules.toml", doc));
  ASSERT_TRUE(rules.has_value()) << rules.error().message;
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_EQ((*rules)[0].id, "b");
  EXPECT_EQ((*rules)[0].description, "Café");
  EXPECT_EQ((*rules)[1].id, "a");
  EXPECT_EQ((*rules)[1].fix, "A");
}

// Reading failures carry the system's error text alone. The folder gets its own rules.toml to show
// that a directory path is refused, not searched for a rule file.
TEST_F(LoadRules, FailuresOfReading) {
  const fs::path folder = dir_ / "folder.toml";
  fs::create_directories(folder);
  // A valid rule file inside the folder must not be picked up.
  std::ofstream(folder / "rules.toml") << "rules = []\n";

  struct Case {
    const char* name;
    fs::path path;
    const char* message;
  };
  // The Latin-1 byte \xe9 is not valid UTF-8, so the read fails before any TOML parsing. A
  // truncated array is reported by the TOML parser with its own line and column.
  const Case kCases[] = {
      {"missing file", dir_ / "absent.toml", "No such file or directory"},
      {"a directory", folder, "Is a directory"},
      {"a path through a file", write("plain.txt", "x") / "rules.toml", "Not a directory"},
      {"not UTF-8", write("latin1.toml", "rules = []\n# caf\xe9\n"),
       "stream did not contain valid UTF-8"},
      {"syntax error passes the TOML error up", write("bad.toml", "rules = [\n"),
       "TOML parse error at line 1, column 11: Error while parsing array: encountered "
       "end-of-file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    auto rules = load_rules(c.path);
    ASSERT_FALSE(rules.has_value());
    EXPECT_EQ(rules.error().message, c.message);
  }
}

// A named pipe nobody writes to and an endless device would block the run or fill memory:
// they are refused before anything is read. A pipe made by the shell (`-c <(cmd)`) is read.
TEST_F(LoadRules, PathsThatAreNotFiles) {
  const fs::path fifo = dir_ / "rules.toml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& path : {fifo, fs::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    auto rules = load_rules(path);
    ASSERT_FALSE(rules.has_value());
    // The path is refused by its kind before anything is read, so neither an unwritten fifo nor an
    // endless device can make load_rules hang or grow without limit.
    EXPECT_EQ(rules.error().message, "File '" + path.string() + "' is not a regular file");
  }

  // /dev/null is an empty file.
  auto none = load_rules("/dev/null");
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "TOML parse error at line 1, column 1: missing field `rules`");

  // An anonymous pipe, reached through /proc/self/fd, is loaded. The short document fits in the
  // pipe's buffer, so the write returns at once, and closing the write end first lets the read
  // stop at end of data instead of waiting.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string doc =
      "[[rules]]\nid = \"a\"\ncategory = \"grammar\"\nseverity = \"error\"\n"
      "description = \"d\"\npattern = \"a\"\n";
  ASSERT_EQ(::write(ends[1], doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  ::close(ends[1]);
  auto rules = load_rules("/proc/self/fd/" + std::to_string(ends[0]));
  ::close(ends[0]);
  ASSERT_TRUE(rules.has_value()) << rules.error().message;
  ASSERT_EQ(rules->size(), 1u);
  EXPECT_EQ((*rules)[0].id, "a");
}

TEST_F(LoadRules, UnreadableFile) {
  // Root ignores permission bits, so the open would succeed and the test would check nothing.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permissions";
  const fs::path path = write("locked.toml", "rules = []\n");
  // With every permission removed, the open fails and the system's "Permission denied" text is
  // passed up unchanged.
  fs::permissions(path, fs::perms::none);
  auto rules = load_rules(path);
  ASSERT_FALSE(rules.has_value());
  EXPECT_EQ(rules.error().message, "Permission denied");
}

}  // namespace
}  // namespace mendwise
