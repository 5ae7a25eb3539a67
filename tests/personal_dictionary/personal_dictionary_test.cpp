/*
 * Checks where PersonalDictionary puts its folder and word file, how add_word merges words into
 * that file, which files and folders it leaves untouched, and the reasons word_refusal gives.
 * Where the folder goes depends on XDG_CONFIG_HOME, HOME and the current folder. Each case builds
 * an Environment first, which sets both variables and moves into a fresh scratch folder, then
 * undoes all of it when it goes out of scope, so no case sees another's state. A test writes any
 * starting file before it constructs PersonalDictionary, calls add_word, then reads the file back
 * byte for byte.
 */
#include "personal_dictionary/personal_dictionary.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <initializer_list>

#include "file_handler/test_util.h"

namespace mendwise {
namespace {

namespace fs = std::filesystem;
using testing::list_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

/// Points XDG_CONFIG_HOME and HOME where a test wants them (nullptr removes the variable) and
/// makes a scratch folder the current one; restores everything afterwards.
class Environment {
 public:
  // old_cwd_ is read in the initialiser list, before the body moves into the scratch folder, so
  // the destructor can return to where the process started.
  Environment(const char* xdg, const char* home) : old_cwd_(fs::current_path()) {
    save("XDG_CONFIG_HOME", xdg);
    save("HOME", home);
    fs::current_path(dir_.path());
  }
  // The body restores the current folder first. dir_ is destroyed after this body, so the process
  // is no longer inside the scratch folder when that happens.
  ~Environment() {
    fs::current_path(old_cwd_);
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  const TempDir& dir() const { return dir_; }

 private:
  // The old value is recorded before it is changed, with nullopt when the variable was unset. That
  // lets the destructor unset it again instead of leaving it set to an empty string.
  void save(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }

  TempDir dir_;
  fs::path old_cwd_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// XDG_CONFIG_HOME wins whenever it is set, even to the empty string, and gives <xdg>/mendwise,
// with a trailing slash not doubling. Without it, HOME gives <home>/.config/mendwise, and an empty
// HOME makes that path relative. With neither, the path is ".mendwise" in the current folder.
// Relative values stay relative.
TEST(PersonalDictionaryLocation, FromXdgThenHomeThenTheCurrentFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  const Case kCases[] = {
      {"/x/config", "/h", "/x/config/mendwise"},
      {"/x/config/", "/h", "/x/config/mendwise"},
      {"relative/cfg", "/h", "relative/cfg/mendwise"},
      // Set to the empty value still counts as set.
      {"", "/h", "mendwise"},
      {nullptr, "/home/u", "/home/u/.config/mendwise"},
      {nullptr, "", ".config/mendwise"},
      {nullptr, nullptr, ".mendwise"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "<unset>") + " " + (c.home ? c.home : "<unset>"));
    Environment env(c.xdg, c.home);
    PersonalDictionary dict;
    EXPECT_EQ(dict.config_dir(), c.expected);
    EXPECT_EQ(dict.word_file(), c.expected / "mendwise_words.txt");
    // Working out the folder touches nothing on disk.
    EXPECT_TRUE(list_names(env.dir().path()).empty());
  }
}

// The existing lines are read, with a carriage return dropped only before a line feed, and the
// lower-cased new word is added. Duplicates collapse, the entries are sorted by byte value and
// written back joined by line feeds with no final one. Existing entries are not lower-cased:
// "NASA" stays and sorts before "apple" because 'N' is below 'a'. "é" starts with byte 0xC3, so it
// sorts after "zed". In "pear\napple\n\n" the blank line is an entry "", and it sorts first.
TEST(PersonalDictionaryAddWord, MergesIntoTheWordFile) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file yet
    std::vector<std::string> words;
    std::string after;
  };
  const Case kCases[] = {
      {"first use", std::nullopt, {"Zyxt"}, "zyxt"},
      {"existing word", "apple\nzyxt", {"zyxt"}, "apple\nzyxt"},
      {"existing word, upper case typed", "apple\nzyxt", {"ZYXT"}, "apple\nzyxt"},
      {"full Unicode lower-casing", std::nullopt, {"Café"}, "café"},
      {"non-ASCII capitals", std::nullopt, {"ÉCOLE", "ΣΟΦΙΑ"}, "école\nσοφια"},
      {"blank line is an entry", "pear\napple\n\n", {"fig"}, "\napple\nfig\npear"},
      {"hand-written capitals stay and sort first",
       "zebra\nNASA\napple",
       {"Mars"},
       "NASA\napple\nmars\nzebra"},
      {"CRLF rewritten with LF", "beta\r\nalpha\r\n", {"gamma"}, "alpha\nbeta\ngamma"},
      {"lone CR at the end stays", "beta\r", {"alpha"}, "alpha\nbeta\r"},
      {"entries kept untrimmed", " spaced \nTab\t", {"x"}, " spaced \nTab\t\nx"},
      {"duplicates in the file collapse", "b\na\nb\na", {"c"}, "a\nb\nc"},
      {"empty file", "", {"one"}, "one"},
      {"file holding one line feed", "\n", {"one"}, "\none"},
      {"no trimming of the word", std::nullopt, {" Padded "}, " padded "},
      {"empty word", "a", {""}, "\na"},
      {"byte order, not alphabetical", "é\nz", {"ab", "Zed"}, "ab\nz\nzed\né"},
      {"several words in one run", std::nullopt, {"b", "a", "c", "a"}, "a\nb\nc"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir xdg;
    // XDG_CONFIG_HOME points at a fresh temporary folder. Because it is set, HOME is never
    // consulted, so the value given for HOME does not matter here.
    Environment env(xdg.path().c_str(), "/nonexistent-home");
    const fs::path file = xdg / "mendwise" / "mendwise_words.txt";
    if (c.before) {
      fs::create_directories(file.parent_path());
      write_file(file, *c.before);
    }
    PersonalDictionary dict;
    for (const std::string& w : c.words) dict.add_word(w);
    EXPECT_EQ(read_file(file), c.after);
    // Only the word file remains in the folder after each rewrite, so no temporary or backup file
    // is left beside it.
    EXPECT_EQ(list_names(xdg / "mendwise"), std::vector<std::string>{"mendwise_words.txt"});
  }
}

// Each expected path is relative to the scratch current folder. The missing folders are created,
// several levels deep when needed ("deep/er/cfg").
TEST(PersonalDictionaryAddWord, CreatesTheFolderWhereTheEnvironmentSays) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected_file;  // relative to the current folder
  };
  const Case kCases[] = {
      {"", "/nonexistent", "mendwise/mendwise_words.txt"},
      {nullptr, nullptr, ".mendwise/mendwise_words.txt"},
      {"deep/er/cfg", nullptr, "deep/er/cfg/mendwise/mendwise_words.txt"},
      {nullptr, "h", "h/.config/mendwise/mendwise_words.txt"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected_file);
    Environment env(c.xdg, c.home);
    PersonalDictionary dict;
    dict.add_word("Word");
    EXPECT_EQ(read_file(env.dir() / c.expected_file.string()), "word");
  }
}

TEST(PersonalDictionaryAddWord, NewFolderGetsDefaultPermissions) {
  TempDir xdg;
  Environment env(xdg.path().c_str(), nullptr);
  // With a umask of 027, the 0750 folder and 0640 file show they were created with the ordinary
  // 0777 and 0666 modes filtered by the mask. The old mask is restored right after so that later
  // tests are unaffected.
  const mode_t old_mask = ::umask(027);
  PersonalDictionary dict;
  dict.add_word("x");
  ::umask(old_mask);
  struct stat st;
  ASSERT_EQ(::stat((xdg / "mendwise").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0750u);
  ASSERT_EQ(::stat((xdg / "mendwise" / "mendwise_words.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(PersonalDictionaryAddWord, UnusableFileOrFolderIsLeftAlone) {
  // Not UTF-8: the file stays byte for byte.
  {
    TempDir xdg;
    Environment env(xdg.path().c_str(), nullptr);
    // The file holds bytes that are not UTF-8 and CRLF line ends. Since it is not rewritten at
    // all, even its line ends stay as they are.
    const std::string latin1 = "caf\xe9\r\nna\xefve\n";
    fs::create_directories(xdg / "mendwise");
    write_file(xdg / "mendwise" / "mendwise_words.txt", latin1);
    PersonalDictionary dict;
    dict.add_word("new");
    EXPECT_EQ(read_file(xdg / "mendwise" / "mendwise_words.txt"), latin1);
    EXPECT_EQ(list_names(xdg / "mendwise"), std::vector<std::string>{"mendwise_words.txt"});
  }
  // A folder where the word file should be.
  {
    TempDir xdg;
    Environment env(xdg.path().c_str(), nullptr);
    // A folder stands at the word file's path; add_word neither removes it nor writes anything
    // beside it.
    fs::create_directories(xdg / "mendwise" / "mendwise_words.txt");
    PersonalDictionary dict;
    dict.add_word("new");
    EXPECT_TRUE(fs::is_directory(xdg / "mendwise" / "mendwise_words.txt"));
    EXPECT_EQ(list_names(xdg / "mendwise"), std::vector<std::string>{"mendwise_words.txt"});
  }
  // A file where the folder should be: nothing is created.
  {
    TempDir xdg;
    Environment env(xdg.path().c_str(), nullptr);
    write_file(xdg / "mendwise", "not a folder");
    PersonalDictionary dict;
    dict.add_word("new");
    EXPECT_EQ(read_file(xdg / "mendwise"), "not a folder");
  }
  // A word that is not UTF-8 is not added: it would spoil the file for every later run.
  {
    TempDir xdg;
    Environment env(xdg.path().c_str(), nullptr);
    fs::create_directories(xdg / "mendwise");
    write_file(xdg / "mendwise" / "mendwise_words.txt", "kept");
    PersonalDictionary dict;
    // The invalid word leaves the file untouched. The following valid word still merges normally,
    // so the refusal leaves no lasting state.
    dict.add_word("bad\xff");
    EXPECT_EQ(read_file(xdg / "mendwise" / "mendwise_words.txt"), "kept");
    dict.add_word("good");
    EXPECT_EQ(read_file(xdg / "mendwise" / "mendwise_words.txt"), "good\nkept");
  }
}

TEST(PersonalDictionaryAddWord, UnreadableFileIsLeftAlone) {
  TempDir xdg;
  // The folders get every permission so that the lambda, run through run_unprivileged, can reach
  // and write into them.
  fs::permissions(xdg.path(), fs::perms::all);
  fs::create_directories(xdg / "mendwise");
  fs::permissions(xdg / "mendwise", fs::perms::all);
  write_file(xdg / "mendwise" / "mendwise_words.txt", "secret");
  // Writable by everyone but readable by no one: only the read stops the rewrite.
  fs::permissions(xdg / "mendwise" / "mendwise_words.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write);
  const std::string dir = xdg.path().string();
  // Environment is not used here, so the lambda sets XDG_CONFIG_HOME itself. Returning "done"
  // shows that add_word came back normally even though it could not read the file.
  const std::string result = testing::run_unprivileged([&] {
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    PersonalDictionary dict;
    dict.add_word("new");
    return std::string("done");
  });
  EXPECT_EQ(result, "done");
  EXPECT_EQ(read_file(xdg / "mendwise" / "mendwise_words.txt"), "secret");
  EXPECT_EQ(list_names(xdg / "mendwise"), std::vector<std::string>{"mendwise_words.txt"});
}

TEST(PersonalDictionaryAddWord, SymlinkedWordFileStaysALink) {
  TempDir xdg;
  Environment env(xdg.path().c_str(), nullptr);
  fs::create_directories(xdg / "mendwise");
  fs::create_directories(xdg / "dotfiles");
  write_file(xdg / "dotfiles" / "words", "kept");
  // The word file is a symbolic link to a file elsewhere. The merge must write through the link to
  // its target ("added\nkept") and leave the link itself in place.
  fs::create_symlink(xdg / "dotfiles" / "words", xdg / "mendwise" / "mendwise_words.txt");
  PersonalDictionary dict;
  dict.add_word("added");
  EXPECT_TRUE(fs::is_symlink(xdg / "mendwise" / "mendwise_words.txt"));
  EXPECT_EQ(read_file(xdg / "dotfiles" / "words"), "added\nkept");
}

// The word commands (--add-word, the language server's) refuse a word that would damage
// the word file or could not be a word; add_word itself stays as it was.
TEST(WordRefusal, EmptyLineBreaksControlsAndLength) {
  // Builds a string of n copies of s, used for the length case of 50 'a' followed by 50 "é".
  auto repeated = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::string word;
    std::optional<std::string> refusal;
  };
  // The limit counts characters, not bytes: 50 'a' plus 50 "é" is 100 characters but 150 bytes,
  // and is accepted, while 101 'a' is refused. U+2028 and U+0085 count as line breaks, not as
  // controls; tab, NUL, ESC and DEL count as controls. The NUL row passes its length of 3 so that
  // the zero byte is kept in the string.
  const Case kCases[] = {
      {"a word", "Kubernetes", std::nullopt},
      {"accented", "Café", std::nullopt},
      {"inner space and hyphen", "New-York City", std::nullopt},
      {"a hundred characters, bytes beyond", std::string(50, 'a') + repeated("é", 50),
       std::nullopt},
      {"empty", "", "it is empty"},
      {"line feed", "one\ntwo", "it holds a line break"},
      {"carriage return", "one\r", "it holds a line break"},
      {"line separator", "one\u2028two", "it holds a line break"},
      {"next line (C1)", "one\u0085", "it holds a line break"},
      {"tab", "one\ttwo", "it holds a control character"},
      {"nul", std::string("a\0b", 3), "it holds a control character"},
      {"escape", "a\x1b[31m", "it holds a control character"},
      {"delete", "a\x7f", "it holds a control character"},
      {"not UTF-8", "caf\xE9", "it is not valid UTF-8"},
      {"101 characters", std::string(101, 'a'), "it is longer than 100 characters"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // word_refusal returns nullopt to accept a word, or otherwise the reason text shown in the
    // table.
    EXPECT_EQ(word_refusal(c.word), c.refusal);
  }
}

}  // namespace
}  // namespace mendwise
