// SpellChecker: the built-in word list, building the dictionary, check and auto_fix.
#include "spell/spell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "spell/reference.h"
#include "text/text.h"

namespace mendwise {
namespace {

std::vector<std::string_view> lines_of(std::string_view list) {
  std::vector<std::string_view> out;
  for (std::size_t pos = 0; pos < list.size();) {
    const std::size_t end = list.find('\n', pos);
    out.push_back(list.substr(pos, end - pos));
    pos = end == std::string_view::npos ? list.size() : end + 1;
  }
  return out;
}

// The word with every accented letter replaced by its plain letter.
std::string plain_spelling(std::string_view word) {
  static const std::map<char32_t, char> kPlain = {
      {U'â', 'a'}, {U'ä', 'a'}, {U'å', 'a'}, {U'ç', 'c'}, {U'è', 'e'}, {U'é', 'e'},
      {U'ê', 'e'}, {U'ñ', 'n'}, {U'ó', 'o'}, {U'ö', 'o'}, {U'û', 'u'}};
  std::string out;
  for (std::size_t pos = 0; pos < word.size();) {
    const char32_t c = text::decode(word, pos);
    if (c >= 'a' && c <= 'z') {
      out.push_back(static_cast<char>(c));
    } else if (auto it = kPlain.find(c); it != kPlain.end()) {
      out.push_back(it->second);
    } else {
      out += "?";  // not allowed in the list; the format test reports the word
    }
  }
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The built-in word list.

TEST(WordList, SizeAndLineEnds) {
  const std::string_view list = builtin_word_list();
  EXPECT_EQ(list.size(), kBuiltinWordListBytes);
  EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')),
            kBuiltinWordCount);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list.back(), '\n');
  EXPECT_EQ(list.find('\r'), std::string_view::npos);
}

TEST(WordList, EntriesAreLowerCaseWordsInAlphabeticalOrder) {
  const std::vector<std::string_view> words = lines_of(builtin_word_list());
  ASSERT_EQ(words.size(), kBuiltinWordCount);
  std::set<std::string_view> seen;
  std::string previous;
  for (std::string_view w : words) {
    SCOPED_TRACE(std::string(w));
    std::size_t chars = 0;
    for (std::size_t pos = 0; pos < w.size(); ++chars) text::decode(w, pos);
    EXPECT_GE(chars, 2u);
    EXPECT_LE(chars, 14u);
    const std::string plain = plain_spelling(w);
    EXPECT_EQ(plain.find('?'), std::string::npos);
    EXPECT_TRUE(seen.insert(w).second) << "repeated";
    // Accented letters sort as their plain letters (no two entries share a plain spelling).
    EXPECT_LT(previous, plain);
    previous = plain;
  }
  auto place = [&](std::string_view w) {
    return std::find(words.begin(), words.end(), w) - words.begin();
  };
  EXPECT_EQ(place("attaché") + 1, place("attached"));
  EXPECT_LT(place("echos"), place("éclair"));
  EXPECT_LT(place("éclair"), place("eclectic"));
  EXPECT_EQ(words.front(), "aardvark");
}

// The committed list is what scripts/gen-words makes from the system's wamerican list.
TEST(WordList, RegeneratingGivesTheCommittedBytes) {
  const std::filesystem::path source = "/usr/share/dict/american-english";
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << source;
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("gen-words-test-" + std::to_string(getpid()));
  const std::string command = "python3 '" + (root / "scripts" / "gen-words").string() +
                              "' --source '" + source.string() + "' --output '" + out.string() +
                              "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string generated = read_file(out);
  std::filesystem::remove(out);
  EXPECT_EQ(generated, read_file(root / "src" / "spell" / "words.txt"));
  EXPECT_EQ(generated, builtin_word_list());
}

TEST(WordList, GeneratorRefusesASourceWithTheWrongCounts) {
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("gen-words-bad-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "source") << "apple\nbanana\nCherry\nx\n";
  const std::string command = "python3 '" + (root / "scripts" / "gen-words").string() +
                              "' --source '" + (dir / "source").string() + "' --output '" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  EXPECT_NE(std::system(command.c_str()), 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  EXPECT_EQ(read_file(dir / "err"), "gen-words: got 2 lines and 13 bytes, expected " +
                                        std::to_string(kBuiltinWordCount) + " lines and " +
                                        std::to_string(kBuiltinWordListBytes) + " bytes\n");
  std::filesystem::remove_all(dir);
}

// Building the dictionary.

TEST(SpellCheckerBuild, BuiltInListGroupsEveryWordByByteLength) {
  const SpellChecker checker;
  const auto& by_length = checker.words_by_length();
  std::size_t total = 0;
  for (std::size_t bytes = 0; bytes < by_length.size(); ++bytes) {
    for (std::string_view w : by_length[bytes]) EXPECT_EQ(w.size(), bytes);
    total += by_length[bytes].size();
  }
  EXPECT_EQ(total, kBuiltinWordCount);
  ASSERT_GT(by_length.size(), 2u);
  EXPECT_EQ(by_length[2].front(), "ad");
  // 15 bytes: the one 14-letter word with an accent.
  ASSERT_EQ(by_length.size(), 16u);
  EXPECT_EQ(by_length[15].size(), 1u);
}

// The built-in checker takes the index the build compiled in; it must be the one the list
// gives today and answer exactly as a checker built at run time does.
TEST(SpellCheckerBuild, BuiltInIndexIsTheListsOwn) {
  const SpellChecker builtin;
  const SpellChecker built(builtin_word_list());
  ASSERT_FALSE(builtin_index_image().empty());
  EXPECT_TRUE(built.index_image() == builtin_index_image());
  EXPECT_TRUE(builtin.index_image() == builtin_index_image());
  EXPECT_EQ(builtin.words_by_length(), built.words_by_length());
  // Its words are read from the compiled-in index, not from a copy made at start-up.
  const std::string_view image = builtin_index_image();
  const char* first = builtin.words_by_length()[2].front().data();
  EXPECT_TRUE(first >= image.data() && first < image.data() + image.size());
  for (const char* word : {"teh", "recieve", "Wendesday", "zzzzqx", "naive", "na\u00efvet", "a",
                           "colour", "seperately", "xylophonist", "\u00e9lan"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(builtin.check(word), built.check(word));
    EXPECT_EQ(builtin.auto_fix(word), built.auto_fix(word));
  }
}

TEST(SpellCheckerBuild, LinesAreSplitTrimmedAndGrouped) {
  struct Case {
    const char* name;
    std::string list;
    std::map<std::size_t, std::vector<std::string>> by_length;
  };
  const Case kCases[] = {
      {"line feeds, the last line without one", "cat\ndog\nox", {{2, {"ox"}}, {3, {"cat", "dog"}}}},
      {"carriage return before line feed", "cat\r\nox\r\n", {{2, {"ox"}}, {3, {"cat"}}}},
      {"white space trimmed, Unicode too", " cat\t\n\u00a0ox\u3000\n", {{2, {"ox"}}, {3, {"cat"}}}},
      {"empty and blank lines skipped", "\n\ncat\n \t\n\r\n\u2003\n", {{3, {"cat"}}}},
      {"inner space kept", "ice cream\n", {{9, {"ice cream"}}}},
      {"list order kept in a bucket", "dog\ncat\nant\n", {{3, {"dog", "cat", "ant"}}}},
      {"byte length, not characters", "été\nete\n", {{3, {"ete"}}, {5, {"été"}}}},
      {"a repeated word is listed twice", "cat\ncat\n", {{3, {"cat", "cat"}}}},
      {"a line that is not UTF-8 is left out", "cat\n\xff\xfe\nox\n", {{2, {"ox"}}, {3, {"cat"}}}},
      {"nothing at all", "", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SpellChecker checker(c.list);
    std::map<std::size_t, std::vector<std::string>> got;
    const auto& by_length = checker.words_by_length();
    for (std::size_t bytes = 0; bytes < by_length.size(); ++bytes) {
      for (std::string_view w : by_length[bytes]) got[bytes].emplace_back(w);
    }
    EXPECT_EQ(got, c.by_length);
  }
}

// check.

TEST(SpellCheckerCheck, KnowsEveryWordOfTheList) {
  const SpellChecker builtin;
  for (std::string_view w : lines_of(builtin_word_list())) {
    ASSERT_TRUE(builtin.check(w)) << w;
  }
  // Lists of every size around the few words the set hashes ahead while it is built.
  std::string list;
  for (int size = 1; size <= 20; ++size) {
    list += "w" + std::to_string(size) + "\n";
    const SpellChecker checker(list);
    for (int k = 1; k <= size; ++k) {
      EXPECT_TRUE(checker.check("w" + std::to_string(k))) << size << " words, w" << k;
    }
    EXPECT_FALSE(checker.check("w" + std::to_string(size + 1)));
  }
}

TEST(SpellCheckerCheck, IgnoresCaseOfTheWordButNotOfTheList) {
  const SpellChecker builtin;
  struct Case {
    const char* word;
    bool known;
  };
  const Case kCases[] = {
      {"the", true},    {"The", true},    {"THE", true},     {"tHe", true},
      {"éclair", true}, {"ÉCLAIR", true}, {"Attaché", true}, {"attache", false},
      {"teh", false},   {"", false},      {"a", false},      {"don't", false},
      {"the ", false},  {"10", false},    {"\xff", false},   {"th\xc3", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(builtin.check(c.word), c.known);
  }
  // The list itself is not lower-cased: a capitalised entry matches no word.
  const SpellChecker custom("Nimbex\nzorb\n");
  EXPECT_FALSE(custom.check("Nimbex"));
  EXPECT_FALSE(custom.check("nimbex"));
  EXPECT_TRUE(custom.check("ZORB"));
}

// auto_fix with the built-in list.

struct FixCase {
  const char* word;
  std::optional<std::string> fix;
};

void expect_fixes(const SpellChecker& checker, const std::vector<FixCase>& cases) {
  for (const FixCase& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(checker.auto_fix(c.word), c.fix);
  }
}

TEST(SpellCheckerAutoFix, BuiltInList) {
  const SpellChecker checker;
  expect_fixes(
      checker,
      {
          // Known words get nothing, whatever their case.
          {"the", std::nullopt},
          {"THE", std::nullopt},
          {"ÉCLAIRS", std::nullopt},
          // Only the first letter is raised, and only when the word starts upper case.
          {"teh", "the"},
          {"Teh", "The"},
          {"TEH", "The"},
          {"tEH", "the"},
          // wired and weird: one swap away, same letters and length; wired shares two leading
          // characters.
          {"wierd", "wired"},
          {"Wierd", "Wired"},
          // A swap of neighbours is one edit.
          {"recieve", "receive"},
          // Two digits: every two-letter word is two edits away, shares no letter; the first wins.
          {"10", "ad"},
          {"99", "ad"},
          {"100", std::nullopt},
          {"12345", std::nullopt},
          // The apostrophe is part of the word.
          {"don't", "donut"},
          {"'hello'", "hello"},
          {"'Hello'", "hello"},
          // One accented letter is two bytes: the two-letter words are two edits away.
          {"é", "ad"},
          {"É", "Ad"},
          // An accented first letter is never raised.
          {"Éclaire", "éclair"},
          // Lower-casing can lengthen the word: "İ" becomes "i" and a combining dot.
          {"İt", "It"},
          // Nothing within two edits.
          {"xqzvjkw", std::nullopt},
          {"zzzzzzzzzzzzzzzzzzzz", std::nullopt},
          // The empty word: the two-letter words are two insertions away.
          {"", "ad"},
          // Not UTF-8.
          {"teh\xff", std::nullopt},
      });
}

TEST(SpellCheckerAutoFix, AnswersFromTheCacheKeepTheirOwnCapitalisation) {
  const SpellChecker checker;
  expect_fixes(checker, {{"teh", "the"}, {"Teh", "The"}, {"teh", "the"}, {"TEH", "The"}});
}

// auto_fix on small lists: the keys one by one.

TEST(SpellCheckerAutoFix, ChoosesByDistanceLettersLengthPrefixThenListOrder) {
  struct Case {
    const char* name;
    const char* list;
    const char* word;
    std::optional<std::string> fix;
  };
  const Case kCases[] = {
      {"distance 2 is kept", "abcxy\n", "abcde", "abcxy"},
      {"distance 3 is dropped", "axxxe\n", "abcde", std::nullopt},
      {"distance before shared letters", "badce\nabcdx\n", "abcde", "abcdx"},
      {"a swap is one edit", "abcdz\nbacde\n", "abcde", "bacde"},
      {"two swaps are two edits", "badce\n", "abcde", "badce"},
      {"a swapped pair is not edited again", "abc\n", "ca", std::nullopt},
      {"shared letters before length", "abcdq\nabcdee\n", "abcde", "abcdee"},
      {"length before common prefix", "abcd'\nbacd\n", "abcd", "bacd"},
      {"longer common prefix first", "xbcd\naxcd\n", "abcd", "axcd"},
      {"the earlier in the list wins a full tie", "bat\ncat\n", "at", "bat"},
      {"... whatever the order", "cat\nbat\n", "at", "cat"},
      {"byte length decides the buckets", "abéé\n", "abc", std::nullopt},
      {"... two bytes more is still in", "abéé\n", "abcd", "abéé"},
      {"characters count the edits", "éb\n", "eb", "éb"},
      {"a capital in the list counts as its letter", "xab\nTab\n", "tab", "Tab"},
      {"digits the list has are letters like any other", "a1b2c3\n", "a1b2c3x", "a1b2c3"},
      {"... and accented letters", "\u00e9\u00e8\u00eaa\n", "\u00e9\u00e8\u00eaab",
       "\u00e9\u00e8\u00eaa"},
      {"... and apostrophes", "'n'\n", "'n''", "'n'"},
      {"three characters the list lacks", "abcd\n", "ab1'\u00e9", std::nullopt},
      {"a one-letter word", "a\nb\n", "q", "a"},
      {"... raised", "a\nb\n", "Q", "A"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const SpellChecker checker(c.list);
    EXPECT_EQ(checker.auto_fix(c.word), c.fix);
    EXPECT_EQ(reference::Checker(c.list).auto_fix(c.word), c.fix) << "the plain procedure";
  }
}

}  // namespace
}  // namespace mendwise
