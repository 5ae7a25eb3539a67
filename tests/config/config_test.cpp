/*
 * Tests how Config reads settings files. parse_file reads known top-level keys leniently: it drops
 * values of the wrong type and gives nothing for a file it cannot use. load takes, whole, the
 * first usable candidate in this order: .mendwiserc in the current folder, then
 * mendwise/mendwise.toml under XDG_CONFIG_HOME, or under HOME/.config when that variable is unset.
 * read_project reads strictly, reports errors with file and line, and find_project and
 * project_file search up the folder tree. ScopedEnv and ScopedCwd change the process-wide
 * environment and current folder, and restore them when they go out of scope.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>

#include "file_handler/test_util.h"

namespace mendwise {

// gtest finds this overload by argument-dependent lookup, so failed comparisons print each
// setting, or "absent" when it is empty.
void PrintTo(const Config& c, std::ostream* os) {
  // Generic over any optional whose value can be streamed, so the same lambda prints both string
  // and bool settings.
  auto opt = [&](const char* name, const auto& v) {
    *os << name << "=";
    if (v) {
      *os << *v;
    } else {
      *os << "absent";
    }
    *os << " ";
  };
  opt("severity", c.severity);
  opt("format", c.format);
  opt("quiet", c.quiet);
  opt("ci", c.ci);
  opt("no_color", c.no_color);
  opt("no_backup", c.no_backup);
  *os << "ignore_words=";
  if (c.ignore_words) {
    *os << "[";
    // Each word is printed in quotes, so an empty word shows as "" and stays distinct from an
    // absent list.
    for (const auto& w : *c.ignore_words) *os << "\"" << w << "\",";
    *os << "]";
  } else {
    *os << "absent";
  }
}

namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;
using Words = std::vector<std::string>;

/// Sets or removes environment variables for one scope and restores them afterwards.
class ScopedEnv {
 public:
  // Saves the old value as a std::string before changing it, because setenv and unsetenv may
  // invalidate the pointer that getenv returned. A null value removes the variable.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      // The last argument 1 replaces any existing value.
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the saved value; a variable that was absent before the scope is removed again.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  // The name of the variable, kept so the destructor can restore it.
  std::string name_;
  // Empty when the variable was absent before the scope.
  std::optional<std::string> old_;
};

/// Changes the current folder for one scope.
class ScopedCwd {
 public:
  // Saves the current folder before changing it, so the destructor can return there even if the
  // new folder has been removed.
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// Builds a Config with only format set, the one key the load tests tell apart.
Config with_format(std::string f) {
  Config c;
  c.format = std::move(f);
  return c;
}

// Every case writes its text to the same c.toml, replacing the previous contents, and parses it
// again.
TEST(ConfigParseFile, ReadsKnownTopLevelKeysOfTheRightType) {
  struct Case {
    const char* name;
    std::string toml;
    Config expected;
  };
  // Applies the given setter to a default Config to build the expected value.
  auto make = [](auto&& set) {
    Config c;
    set(c);
    return c;
  };
  const Case kCases[] = {
      {"empty document", "", Config{}},
      {"comments only", "# nothing here\n\n", Config{}},
      {"the example file",
       "format = \"json\"\nquiet = true\nignore_words = [\"Kubernetes\", \"gRPC\"]\n",
       make([](Config& c) {
         c.format = "json";
         c.quiet = true;
         c.ignore_words = Words{"Kubernetes", "gRPC"};
       })},
      {"every key",
       "severity = \"error\"\nformat = \"html\"\nquiet = false\nci = true\n"
       "no_color = true\nno_backup = false\nignore_words = \"a,b\"\n",
       make([](Config& c) {
         c.severity = "error";
         c.format = "html";
         c.quiet = false;
         c.ci = true;
         c.no_color = true;
         c.no_backup = false;
         c.ignore_words = Words{"a", "b"};
       })},
      // Strings are kept exactly as written; they are judged only when merged.
      {"strings unchanged", "severity = \" Error \"\nformat = \"JSON\"\n", make([](Config& c) {
         c.severity = " Error ";
         c.format = "JSON";
       })},
      {"literal and multi-line strings", "format = 'diff'\nseverity = \"\"\"\nwarning\"\"\"\n",
       make([](Config& c) {
         c.format = "diff";
         c.severity = "warning";
       })},
      // A value of the wrong type is ignored key by key; the rest still applies.
      {"integer flag", "quiet = 1\nci = true\n", make([](Config& c) { c.ci = true; })},
      {"string flag", "quiet = \"true\"\nno_color = 0\n", Config{}},
      {"non-string format", "format = 3\nseverity = true\nno_backup = true\n",
       make([](Config& c) { c.no_backup = true; })},
      {"format as array", "format = [\"json\"]\n", Config{}},
      {"ignore_words as number", "ignore_words = 7\n", Config{}},
      {"ignore_words as table", "[ignore_words]\na = \"x\"\n", Config{}},
      // Tables, arrays of tables and unknown keys are not read.
      {"keys inside a table", "[settings]\nquiet = true\nformat = \"json\"\n", Config{}},
      {"dotted key", "mendwise.quiet = true\n", Config{}},
      {"array of tables", "[[quiet]]\nx = 1\n", Config{}},
      {"unknown keys", "colour = true\nQuiet = true\nformat = \"color\"\n",
       make([](Config& c) { c.format = "color"; })},
      {"top level before a table", "quiet = true\n[other]\nci = true\n",
       make([](Config& c) { c.quiet = true; })},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    write_file(dir / "c.toml", c.toml);
    auto parsed = Config::parse_file(dir / "c.toml");
    // All of these files are usable, including an empty one; only their contents differ.
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

// A string value is split and trimmed, an array's strings are kept as written, and non-string
// elements are dropped. For example, "foo, bar," splits into "foo", " bar" and "", and trimming
// gives foo, bar and an empty word.
TEST(ConfigParseFile, IgnoreWordsStringOrArray) {
  struct Case {
    std::string toml;
    std::optional<Words> expected;
  };
  const Case kCases[] = {
      // A string is split at commas, each piece trimmed, empty pieces kept.
      {"ignore_words = \"foo, bar,\"", Words{"foo", "bar", ""}},
      {"ignore_words = \"\"", Words{""}},
      {"ignore_words = \"one\"", Words{"one"}},
      {"ignore_words = \" \\u00a0spaced\\u3000 ,\\ttab\\n\"", Words{"spaced", "tab"}},
      {"ignore_words = \",,\"", Words{"", "", ""}},
      // An array's strings are taken unchanged: not split, not trimmed.
      {"ignore_words = [\" foo \"]", Words{" foo "}},
      {"ignore_words = [\"a,b\", \"\"]", Words{"a,b", ""}},
      {"ignore_words = [\"x\", 1, true, [\"y\"], \"z\"]", Words{"x", "z"}},
      // No string element left: the key is absent.
      {"ignore_words = []", std::nullopt},
      {"ignore_words = [1, 2.5, false]", std::nullopt},
  };
  TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.toml);
    // The case texts have no final newline, so one is added here.
    write_file(dir / "c.toml", c.toml + "\n");
    auto parsed = Config::parse_file(dir / "c.toml");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->ignore_words, c.expected);
  }
}

// Each of these files must give nullopt rather than an empty Config: a missing file, a syntax
// error, a key set twice, an unclosed string, bytes that are not UTF-8 in a value or a comment, a
// folder, and a path below a missing folder.
TEST(ConfigParseFile, UnusableFilesGiveNothing) {
  TempDir dir;
  write_file(dir / "syntax.toml", "quiet = true\nformat = \n");
  write_file(dir / "twice.toml", "quiet = true\nquiet = false\n");
  write_file(dir / "unclosed.toml", "format = \"json\n");
  write_file(dir / "binary.toml", "format = \"j\xffson\"\n");
  write_file(dir / "latin1.toml", "# caf\xe9\nquiet = true\n");
  fs::create_directory(dir / "folder.toml");
  const fs::path kPaths[] = {
      dir / "missing.toml", dir / "syntax.toml", dir / "twice.toml",  dir / "unclosed.toml",
      dir / "binary.toml",  dir / "latin1.toml", dir / "folder.toml", dir / "missing" / "x.toml",
  };
  for (const fs::path& p : kPaths) {
    SCOPED_TRACE(p);
    EXPECT_EQ(Config::parse_file(p), std::nullopt);
  }
}

TEST(ConfigParseFile, UnreadableFileGivesNothing) {
  TempDir dir;
  // The folder gets full permissions so that the lambda can reach the file inside it.
  fs::permissions(dir.path(), fs::perms::all);
  write_file(dir / "secret.toml", "quiet = true\n");
  // The file keeps only the owner's write bit, so nobody has permission to read it.
  fs::permissions(dir / "secret.toml", fs::perms::owner_write);
  const fs::path p = dir / "secret.toml";
  // The lambda returns "parsed" or "nothing"; only "nothing" passes.
  const std::string result = testing::run_unprivileged(
      [&] { return std::string(Config::parse_file(p) ? "parsed" : "nothing"); });
  EXPECT_EQ(result, "nothing");
}

// The current folder and HOME are set once for all cases. Each case clears the three candidate
// files, writes only the ones it names, and sets or unsets XDG_CONFIG_HOME for that case alone.
TEST(ConfigLoad, TakesTheFirstUsableCandidateWhole) {
  TempDir dir;
  fs::create_directories(dir / "cwd");
  fs::create_directories(dir / "xdg" / "mendwise");
  fs::create_directories(dir / "home" / ".config" / "mendwise");
  const fs::path rc = dir / "cwd" / ".mendwiserc";
  const fs::path xdg_file = dir / "xdg" / "mendwise" / "mendwise.toml";
  const fs::path home_file = dir / "home" / ".config" / "mendwise" / "mendwise.toml";

  struct Case {
    const char* name;
    std::optional<std::string> rc, xdg, home;
    bool xdg_set;
    Config expected;
  };
  const Case kCases[] = {
      {"nothing anywhere", {}, {}, {}, true, Config{}},
      {"only .mendwiserc", "format = \"json\"", {}, {}, true, with_format("json")},
      {"only XDG", {}, "format = \"diff\"", {}, true, with_format("diff")},
      {"only HOME, XDG unset", {}, {}, "format = \"html\"", false, with_format("html")},
      // Values are never combined: the first file wins even for keys only the other sets.
      {"both: .mendwiserc wins whole",
       "format = \"json\"",
       "format = \"diff\"\nquiet = true",
       {},
       true,
       with_format("json")},
      {"empty .mendwiserc still wins", "", "format = \"diff\"", {}, true, Config{}},
      // An unusable candidate is passed over silently.
      {"syntax error in .mendwiserc",
       "format = ",
       "format = \"diff\"",
       {},
       true,
       with_format("diff")},
      {"non-UTF-8 .mendwiserc",
       "format = \"\xff\"",
       "format = \"diff\"",
       {},
       true,
       with_format("diff")},
      // With XDG_CONFIG_HOME set, the folder under HOME is never looked at.
      {"XDG set without mendwise file", {}, {}, "format = \"html\"", true, Config{}},
      {"XDG unset: HOME used",
       {},
       "format = \"diff\"",
       "format = \"html\"",
       false,
       with_format("html")},
  };
  ScopedCwd cwd(dir / "cwd");
  ScopedEnv home("HOME", (dir / "home").c_str());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Removing a file that does not exist only returns false, so clearing all three each time
    // works whatever the previous case wrote.
    fs::remove(rc);
    fs::remove(xdg_file);
    fs::remove(home_file);
    if (c.rc) write_file(rc, *c.rc);
    if (c.xdg) write_file(xdg_file, *c.xdg);
    if (c.home) write_file(home_file, *c.home);
    // Declared inside the loop body, so its destructor restores XDG_CONFIG_HOME at the end of each
    // case.
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_set ? (dir / "xdg").c_str() : nullptr);
    EXPECT_EQ(Config::load(), c.expected);
  }
}

// A folder named .mendwiserc is not a candidate, and the file inside it is not read, so the XDG
// file wins.
TEST(ConfigLoad, FolderNamedLikeTheFileIsSkipped) {
  TempDir dir;
  fs::create_directories(dir / "cwd" / ".mendwiserc");
  write_file(dir / "cwd" / ".mendwiserc" / "inner", "format = \"json\"");
  fs::create_directories(dir / "xdg" / "mendwise");
  write_file(dir / "xdg" / "mendwise" / "mendwise.toml", "format = \"diff\"");
  ScopedCwd cwd(dir / "cwd");
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
  EXPECT_EQ(Config::load(), with_format("diff"));
}

// An empty XDG_CONFIG_HOME counts as set: mendwise/mendwise.toml is looked up relative to the
// current folder. The file under HOME is therefore never reached, and json wins over html.
TEST(ConfigLoad, EmptyXdgValueIsRelativeToTheCurrentFolder) {
  TempDir dir;
  fs::create_directories(dir / "cwd" / "mendwise");
  write_file(dir / "cwd" / "mendwise" / "mendwise.toml", "format = \"json\"");
  fs::create_directories(dir / "home" / ".config" / "mendwise");
  write_file(dir / "home" / ".config" / "mendwise" / "mendwise.toml", "format = \"html\"");
  ScopedCwd cwd(dir / "cwd");
  ScopedEnv home("HOME", (dir / "home").c_str());
  ScopedEnv xdg("XDG_CONFIG_HOME", "");
  EXPECT_EQ(Config::load(), with_format("json"));
}

// With both variables unset, the .config folder under the current folder is not searched; only
// .mendwiserc in the current folder counts, as the second load shows.
TEST(ConfigLoad, NeitherXdgNorHomeLeavesOnlyTheCurrentFolder) {
  TempDir dir;
  fs::create_directories(dir / "cwd" / ".config" / "mendwise");
  write_file(dir / "cwd" / ".config" / "mendwise" / "mendwise.toml", "format = \"html\"");
  ScopedCwd cwd(dir / "cwd");
  ScopedEnv home("HOME", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(Config::load(), Config{});
  write_file(dir / "cwd" / ".mendwiserc", "format = \"json\"");
  EXPECT_EQ(Config::load(), with_format("json"));
}

// The folder is entered first and removed afterwards, so load runs while the current folder no
// longer exists and must fall through to the XDG file.
TEST(ConfigLoad, VanishedCurrentFolderIsNoCandidate) {
  TempDir dir;
  fs::create_directories(dir / "gone");
  fs::create_directories(dir / "xdg" / "mendwise");
  write_file(dir / "xdg" / "mendwise" / "mendwise.toml", "format = \"diff\"");
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
  ScopedCwd cwd(dir / "gone");
  fs::remove(dir / "gone");
  EXPECT_EQ(Config::load(), with_format("diff"));
}

// Every comma starts a new word, so n commas give n+1 words. For example, " , ," gives three empty
// words once the spaces are trimmed.
TEST(SplitWordList, SplitsAtEveryCommaAndTrimsUnicodeWhiteSpace) {
  struct Case {
    std::string value;
    Words expected;
  };
  const Case kCases[] = {
      {"", {""}},
      {"word", {"word"}},
      {"Foo, bar", {"Foo", "bar"}},
      {"a, b,", {"a", "b", ""}},
      {",", {"", ""}},
      {" , ,", {"", "", ""}},
      {"  spaced  out , x", {"spaced  out", "x"}},
      {"\t\n\v\f\rtabs\r\n", {"tabs"}},
      // No-break space, ideographic space, line separator, next line: all White_Space.
      {"\u00a0nbsp\u3000,\u2028ls\u0085", {"nbsp", "ls"}},
      // Zero-width space is not White_Space and stays.
      {"\u200bzw\u200b", {"\u200bzw\u200b"}},
      {"caf\u00e9,na\u00efve", {"caf\u00e9", "na\u00efve"}},
      // Bytes that are not UTF-8 are kept; only real white space around them goes.
      {" \xff ,\xe2\x80 ", {"\xff", "\xe2\x80"}},
      {"\xc2\xa0\xf0", {"\xf0"}},
      {"\xe3\x80\x80\xe3\x80", {"\xe3\x80"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(split_word_list(c.value), c.expected);
  }
}

// The project reading: the keys of the plain reading and the project's own, each strictly.
TEST(ConfigReadProject, ReadsEveryKey) {
  TempDir dir;
  const fs::path file = dir / ".mendwiserc";
  write_file(file,
             "careful = true\nvariant = \"en-GB\"\nwords = \"words.txt\"\n"
             "extra_rules = [\"a.toml\", \"b.toml\"]\n"
             "ignore_words = \"foo, bar\"\nseverity = \"error\"\n\n"
             "[rules]\nartifact-utilize = \"off\"\n"
             "spelling-misspelled = \"error\"\n");
  auto read = Config::read_project(file);
  // read_project returns a value or an error, and on failure the message is printed.
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->careful, true);
  EXPECT_EQ(read->variant, "en-GB");
  EXPECT_EQ(read->words, "words.txt");
  EXPECT_EQ(read->extra_rules, (Words{"a.toml", "b.toml"}));
  EXPECT_EQ(read->ignore_words, (Words{"foo", "bar"}));
  EXPECT_EQ(read->severity, "error");
  const std::map<std::string, std::string, std::less<>> rules = {{"artifact-utilize", "off"},
                                                                 {"spelling-misspelled", "error"}};
  EXPECT_EQ(read->rules, rules);
  EXPECT_EQ(read->path, file);
  // folder() is the folder that holds the file read.
  EXPECT_EQ(read->folder(), dir.path());
  // where maps a key, or a table-qualified key such as rules.spelling-misspelled, to "path:line".
  EXPECT_EQ(read->where("words"), file.string() + ":3");
  EXPECT_EQ(read->where("rules.spelling-misspelled"), file.string() + ":10");
  // The plain reading leaves the project's keys out.
  auto plain = Config::parse_file(file);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->words);
  EXPECT_TRUE(plain->extra_rules.empty());
  EXPECT_TRUE(plain->rules.empty());
}

TEST(ConfigReadProject, ErrorsNameTheFileAndLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;  // after "<file>:"
  };
  const Case kCases[] = {
      {"unknown key", "careful = true\nbogus = 1\n", "2: unknown key 'bogus'"},
      {"unknown table", "\n[colours]\nred = 1\n", "2: unknown key 'colours'"},
      {"flag of another type", "quiet = 1\n", "1: 'quiet' must be true or false"},
      {"string of another type", "words = [\"a\"]\n", "1: 'words' must be a string"},
      {"word list of numbers", "ignore_words = [\"a\", 2]\n",
       "1: 'ignore_words' must be a string or an array of strings"},
      {"rule files of another type", "extra_rules = 3\n",
       "1: 'extra_rules' must be a string or an array of strings"},
      {"rules not a table", "rules = \"off\"\n", "1: 'rules' must be a table of rule ids"},
      {"malformed rule level", "[rules]\nartifact-utilize = \"loud\"\n",
       "2: rule 'artifact-utilize': the value must be \"off\", \"suggestion\", \"warning\" "
       "or \"error\""},
      {"rule level of another type", "[rules]\n\nartifact-utilize = false\n",
       "3: rule 'artifact-utilize': the value must be \"off\", \"suggestion\", \"warning\" "
       "or \"error\""},
      {"syntax error", "quiet = true\ncareful = tru\n",
       "2: Error while parsing boolean: expected 'true', saw 'tru '"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / ".mendwiserc";
    write_file(file, c.text);
    auto read = Config::read_project(file);
    ASSERT_FALSE(read);
    // Every message starts with the file path and a colon, followed by the case's text.
    EXPECT_EQ(read.error().message, file.string() + ":" + c.error);
  }
  TempDir dir;
  const fs::path bad = dir / ".mendwiserc";
  // An invalid byte inside a string fails before any key is checked, and the message has no line
  // number.
  write_file(bad, "careful = \"\xFF\"\n");
  ASSERT_FALSE(Config::read_project(bad));
  EXPECT_EQ(Config::read_project(bad).error().message, bad.string() + " is not valid UTF-8");
}

TEST(ConfigFindProject, TheNearestFileUpTheTreeWins) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
  const fs::path deep = dir / "a" / "b" / "c";
  fs::create_directories(deep);
  fs::create_directories(dir / "xdg" / "mendwise");
  write_file(dir / "xdg" / "mendwise" / "mendwise.toml", "variant = \"en-US\"\n");
  // No project file: the user's file.
  auto found = Config::find_project(deep);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->variant, "en-US");
  EXPECT_EQ(found->path, dir / "xdg" / "mendwise" / "mendwise.toml");
  // Two up the tree: the nearer one, whole (its keys only).
  write_file(dir / "a" / ".mendwiserc", "careful = true\nvariant = \"en-GB\"\n");
  write_file(dir / "a" / "b" / ".mendwiserc", "careful = false\n");
  // The nearer file in a/b is taken whole: its careful setting applies, and a's variant is not
  // merged in.
  found = Config::find_project(deep);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->careful, false);
  EXPECT_FALSE(found->variant);
  EXPECT_EQ(found->path, dir / "a" / "b" / ".mendwiserc");
  // A folder of that name is passed over; a file that cannot be used is an error.
  fs::create_directories(deep / ".mendwiserc");
  // The folder named .mendwiserc in deep is passed over, so the search goes on up to the file in
  // a/b.
  EXPECT_EQ(Config::project_file(deep), dir / "a" / "b" / ".mendwiserc");
  write_file(dir / "a" / "b" / ".mendwiserc", "careful = maybe\n");
  // An unusable nearest file makes find_project fail instead of falling back to a's file.
  EXPECT_FALSE(Config::find_project(deep));
  // A relative folder is taken from the current folder.
  ScopedCwd cwd(dir / "a");
  // A relative start folder is resolved against the current folder, which is a here.
  EXPECT_EQ(Config::project_file("."), dir / "a" / ".mendwiserc");
}

TEST(ConfigFindProject, NoFileAnywhereIsTheEmptyConfiguration) {
  TempDir dir;
  ScopedEnv xdg("XDG_CONFIG_HOME", (dir / "xdg").c_str());
  fs::create_directories(dir / "here");
  // The search climbs past the temporary folder, so a .mendwiserc above it would change the
  // result; in that case the test is skipped.
  if (Config::project_file(dir.path().parent_path()))
    GTEST_SKIP() << "a .mendwiserc above the temporary folder";
  // XDG points at a folder with no mendwise file, so no candidate exists and the result must be an
  // empty Config rather than an error.
  auto found = Config::find_project(dir / "here");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, Config{});
}

}  // namespace
}  // namespace mendwise
