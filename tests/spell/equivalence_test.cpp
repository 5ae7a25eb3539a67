// The checker's indexed suggestion search against the plain procedure (reference.h): the same
// answer, including which of several equally good candidates wins, for generated words.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "spell/inputs.h"
#include "spell/reference.h"
#include "spell/spell.h"
#include "text/text.h"

namespace mendwise {
namespace {

std::vector<std::string_view> all_words(const SpellChecker& checker) {
  std::vector<std::string_view> out;
  for (const auto& bucket : checker.words_by_length())
    out.insert(out.end(), bucket.begin(), bucket.end());
  return out;
}

// Runs both on `count` words from `next` and reports the first few differences.
template <typename Next>
void expect_same_answers(const SpellChecker& checker, const reference::Checker& plain, int count,
                         Next next) {
  int differences = 0;
  int suggestions = 0;
  for (int i = 0; i < count && differences < 10; ++i) {
    const std::string word = next();
    const std::optional<std::string> want = plain.auto_fix(word);
    const std::optional<std::string> got = checker.auto_fix(word);
    if (got != want || checker.check(word) != plain.check(word)) {
      ++differences;
      ADD_FAILURE() << "word '" << word << "': got " << got.value_or("(none)") << ", want "
                    << want.value_or("(none)");
    }
    if (want) ++suggestions;
  }
  // The mix must exercise both outcomes.
  EXPECT_GT(suggestions, count / 10);
  EXPECT_LT(suggestions, count);
}

TEST(SpellEquivalence, BuiltInListGeneratedWords) {
  const SpellChecker checker;
  const reference::Checker plain(builtin_word_list(), reference::Shortcut::kCharacterCounts);
  spell_inputs::Generator gen(all_words(checker), 20261217);
  expect_same_answers(checker, plain, 20000, [&] { return gen.any(); });
}

// The procedure exactly as written (a full table for every candidate) is slow, so it sees
// fewer words; it also vouches for the shortcut the test above takes.
TEST(SpellEquivalence, BuiltInListWithoutShortcut) {
  const SpellChecker checker;
  const reference::Checker plain(builtin_word_list());
  spell_inputs::Generator gen(all_words(checker), 4);
  expect_same_answers(checker, plain, 200, [&] { return gen.any(); });
}

TEST(SpellEquivalence, BuiltInListCachedAnswersKeepCapitalisation) {
  const SpellChecker checker;
  const reference::Checker plain(builtin_word_list(), reference::Shortcut::kCharacterCounts);
  spell_inputs::Generator gen(all_words(checker), 7);
  // Every misspelling is asked in three spellings; the later ones come from the cache.
  for (int i = 0; i < 300; ++i) {
    const std::string word = gen.misspelling(1 + gen.below(2));
    std::string upper = word;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    for (const std::string& w : {word, upper, word}) {
      SCOPED_TRACE(w);
      EXPECT_EQ(checker.auto_fix(w), plain.auto_fix(w));
    }
  }
}

// Words with characters no list word has (digits, apostrophes, other scripts): with three
// or more of them nothing is within reach; with one or two the search still runs. Also words
// around the longest list words' byte lengths.
TEST(SpellEquivalence, BuiltInListForeignCharactersAndLengthLimits) {
  const SpellChecker checker;
  const reference::Checker plain(builtin_word_list(), reference::Shortcut::kCharacterCounts);
  const char* const kWords[] = {"1",
                                "10",
                                "100",
                                "1000",
                                "1st",
                                "3rd",
                                "a1b2",
                                "x1y2z3",
                                "teh1",
                                "teh12",
                                "teh123",
                                "don't",
                                "'tis",
                                "o'clock",
                                "''",
                                "'''",
                                "'a'b'",
                                "rock'n'roll",
                                "ΣΙΓΜΑ",
                                "σί",
                                "σίγ",
                                "жук",
                                "жу",
                                "日本",
                                "日本語",
                                "cafés",
                                "éé",
                                "ééé",
                                "ñu",
                                "ÅÄÖ",
                                "ß",
                                "straße",
                                "naïve",
                                "coöperate",
                                "K",
                                "İstanbul",
                                "ǆungla",
                                "e’er",
                                "counterrevolutionaries",
                                "counterrevolutionar",
                                "internationalizations",
                                "abcdefghijklmn",
                                "abcdefghijklmno",
                                "abcdefghijklmnop",
                                "xxxxxxxxxxxxxxxxxxxxxxxxxxxx1"};
  for (const char* word : kWords) {
    SCOPED_TRACE(word);
    EXPECT_EQ(checker.auto_fix(word), plain.auto_fix(word));
    EXPECT_EQ(checker.check(word), plain.check(word));
  }
  EXPECT_EQ(checker.auto_fix("1000"), std::nullopt);
  EXPECT_EQ(checker.auto_fix("x1y2z3"), std::nullopt);
  EXPECT_EQ(checker.auto_fix("10"), "ad");
  EXPECT_EQ(checker.auto_fix("teh1"), "the");
}

// A list of more than 65,536 words numbers its words with 32 bits instead of 16: the built-in
// list followed by misspellings of its words, which also make ties with the words they copy.
TEST(SpellEquivalence, ListOfMoreThan65536Words) {
  const SpellChecker builtin;
  spell_inputs::Generator gen(all_words(builtin), 65537);
  std::string list(builtin_word_list());
  for (int i = 0; i < 4000; ++i) list += gen.misspelling(1 + gen.below(2)) + "\n";
  const SpellChecker checker(list);
  std::size_t words = 0;
  for (const auto& bucket : checker.words_by_length()) words += bucket.size();
  ASSERT_GT(words, 65536u);
  const reference::Checker plain(list, reference::Shortcut::kCharacterCounts);
  expect_same_answers(checker, plain, 3000, [&] { return gen.any(); });
}

// Small lists over a few letters make distance ties, transpositions and neighbouring lengths
// common; the accented letter makes byte and character lengths differ.
TEST(SpellEquivalence, SmallAlphabetLists) {
  std::mt19937 rng(99);
  const std::u32string alphabet = U"abcé";
  auto random_word = [&](int min, int max) {
    std::string w;
    const int n = std::uniform_int_distribution<int>(min, max)(rng);
    for (int i = 0; i < n; ++i) {
      text::append_utf8(w, alphabet[std::uniform_int_distribution<int>(0, 3)(rng)]);
    }
    return w;
  };
  for (int list_number = 0; list_number < 40; ++list_number) {
    std::string list;
    const int size = std::uniform_int_distribution<int>(1, 120)(rng);
    for (int i = 0; i < size; ++i) list += random_word(1, 7) + "\n";
    SCOPED_TRACE(list);
    const SpellChecker checker(list);
    const reference::Checker plain(list);
    ASSERT_EQ(checker.words_by_length().size(), plain.words_by_length().size());
    int differences = 0;
    for (int i = 0; i < 1000 && differences < 5; ++i) {
      std::string word = random_word(0, 9);
      if (i % 7 == 0 && !word.empty()) word[0] = char(std::toupper(word[0]));
      const auto want = plain.auto_fix(word);
      const auto got = checker.auto_fix(word);
      if (got != want) {
        ++differences;
        ADD_FAILURE() << "word '" << word << "': got " << got.value_or("(none)") << ", want "
                      << want.value_or("(none)");
      }
    }
  }
}

// The words one edit away, from the index, against every list word of distance 1 by the full
// table: generated words on the built-in list (lower-cased, as the careful run asks), and
// small lists with an accented letter, repeated lines and the empty word.
TEST(SpellEquivalence, WordsOneEditAway) {
  struct Word {
    std::string_view bytes;
    std::vector<char32_t> chars;
  };
  auto decoded = [](const std::vector<std::string_view>& words) {
    std::vector<Word> out;
    for (std::string_view w : words) out.push_back({w, reference::chars_of(w)});
    return out;
  };
  auto plain_one_edit = [](const std::vector<Word>& words, std::string_view low) {
    std::set<std::string> out;
    std::vector<std::uint32_t> table;
    const std::vector<char32_t> q = reference::chars_of(low);
    for (const Word& w : words) {
      if (w.chars.size() + 1 < q.size() || q.size() + 1 < w.chars.size()) continue;
      if (reference::osa_distance(q, w.chars, table) == 1) out.emplace(w.bytes);
    }
    return out;
  };
  auto indexed = [](const SpellChecker& checker, std::string_view low) {
    const std::vector<std::string_view> found = checker.words_one_edit_from(low);
    std::set<std::string> out(found.begin(), found.end());
    EXPECT_EQ(out.size(), found.size()) << "a word found twice";
    return out;
  };
  const SpellChecker builtin;
  const std::vector<Word> words = decoded(all_words(builtin));
  spell_inputs::Generator gen(all_words(builtin), 31);
  int with_words = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string low = text::to_lower(i % 3 == 0 ? gen.any() : gen.misspelling(1));
    SCOPED_TRACE(low);
    const std::set<std::string> want = plain_one_edit(words, low);
    EXPECT_EQ(indexed(builtin, low), want);
    with_words += !want.empty();
  }
  EXPECT_GT(with_words, 30);
  EXPECT_TRUE(builtin.words_one_edit_from("teh\xff").empty());

  const char* const kList = "abc\nabé\nab\nabc\nbac\nabcd\nx\n";
  const SpellChecker small(kList);
  const std::vector<Word> small_words = decoded(all_words(small));
  for (const char* low : {"abc", "ab", "abe", "a", "", "acb", "abéd", "xy", "qqq"}) {
    SCOPED_TRACE(low);
    EXPECT_EQ(indexed(small, low), plain_one_edit(small_words, low));
  }
  // A repeated line is one word; the word itself is not one edit from itself.
  EXPECT_EQ(indexed(small, "ab"), (std::set<std::string>{"abc", "abé"}));
  EXPECT_EQ(indexed(small, ""), (std::set<std::string>{"x"}));
}

// Words longer than 64 characters take the table instead of the bit-parallel distance.
TEST(SpellEquivalence, LongWords) {
  std::mt19937 rng(5);
  auto random_word = [&](int n) {
    std::string w;
    for (int i = 0; i < n; ++i) w.push_back("ab"[std::uniform_int_distribution<int>(0, 1)(rng)]);
    return w;
  };
  std::string list;
  for (int i = 0; i < 60; ++i) list += random_word(62 + i % 6) + "\n";
  const SpellChecker checker(list);
  const reference::Checker plain(list);
  std::vector<std::string> words;
  for (const auto& bucket : plain.words_by_length())
    words.insert(words.end(), bucket.begin(), bucket.end());
  for (int i = 0; i < 400; ++i) {
    std::string w = words[i % words.size()];
    const int edits = i % 4;
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = std::uniform_int_distribution<std::size_t>(0, w.size() - 2)(rng);
      if (e % 2) {
        std::swap(w[at], w[at + 1]);
      } else {
        w[at] = w[at] == 'a' ? 'b' : 'a';
      }
    }
    SCOPED_TRACE(w);
    EXPECT_EQ(checker.auto_fix(w), plain.auto_fix(w));
  }
}

}  // namespace
}  // namespace mendwise
