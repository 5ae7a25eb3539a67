#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ostream>

#include "file_handler/test_util.h"

namespace mendwise {

void PrintTo(const Config& c, std::ostream* os) {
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
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

/// Changes the current folder for one scope.
class ScopedCwd {
 public:
  explicit ScopedCwd(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
  ~ScopedCwd() { fs::current_path(old_); }

 private:
  fs::path old_;
};

Config with_format(std::string f) {
  Config c;
  c.format = std::move(f);
  return c;
}

TEST(ConfigParseFile, ReadsKnownTopLevelKeysOfTheRightType) {
  struct Case {
    const char* name;
    std::string toml;
    Config expected;
  };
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
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, c.expected);
  }
}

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
    write_file(dir / "c.toml", c.toml + "\n");
    auto parsed = Config::parse_file(dir / "c.toml");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->ignore_words, c.expected);
  }
}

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
  fs::permissions(dir.path(), fs::perms::all);
  write_file(dir / "secret.toml", "quiet = true\n");
  fs::permissions(dir / "secret.toml", fs::perms::owner_write);
  const fs::path p = dir / "secret.toml";
  const std::string result = testing::run_unprivileged(
      [&] { return std::string(Config::parse_file(p) ? "parsed" : "nothing"); });
  EXPECT_EQ(result, "nothing");
}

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
    fs::remove(rc);
    fs::remove(xdg_file);
    fs::remove(home_file);
    if (c.rc) write_file(rc, *c.rc);
    if (c.xdg) write_file(xdg_file, *c.xdg);
    if (c.home) write_file(home_file, *c.home);
    ScopedEnv xdg("XDG_CONFIG_HOME", c.xdg_set ? (dir / "xdg").c_str() : nullptr);
    EXPECT_EQ(Config::load(), c.expected);
  }
}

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

}  // namespace
}  // namespace mendwise
