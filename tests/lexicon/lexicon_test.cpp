#include "lexicon/lexicon.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace mendwise {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small lexicon in the generated format, for the case and variant rules.
const Lexicon& small() {
  static const std::string english =
      "Bourne\t5\n"
      "bourne\t3\n"
      "color\t1B\n"
      "colour\t2A\n"
      "CPU\t2\n"
      "cyclic\t2\n"
      "iPhone\t5\n"
      "Paris\t2\n";
  static const std::string technical = "cron\nstdout\n";
  static const Lexicon lexicon(english, technical);
  return lexicon;
}

struct Case {
  const char* word;
  Variant variant;
  int level;  // 0: unknown
  bool other_variant;
};

TEST(Lexicon, KnowsWordsByCaseAndVariant) {
  const Case cases[] = {
      {"cyclic", Variant::Any, 2, false},
      {"Cyclic", Variant::Any, 2, false},  // a sentence's first word
      {"CYCLIC", Variant::Any, 2, false},  // a heading in capitals
      {"cYclic", Variant::Any, 0, false},  // not how anyone writes it
      {"Paris", Variant::Any, 2, false},
      {"PARIS", Variant::Any, 2, false},
      {"paris", Variant::Any, 0, false},   // a name needs its capital
      {"bourne", Variant::Any, 3, false},  // listed in lower case as well
      {"cpu", Variant::Any, 2, false},     // abbreviations in any case
      {"Cpu", Variant::Any, 2, false},
      {"iPhone", Variant::Any, 5, false},
      {"iphone", Variant::Any, 0, false},
      {"stdout", Variant::Any, 5, false},  // technical words in any case
      {"Cron", Variant::Any, 5, false},
      {"colour", Variant::Any, 2, false},  // no variant: every spelling is right
      {"color", Variant::Any, 1, false},
      {"colour", Variant::US, 2, true},
      {"color", Variant::US, 1, false},
      {"color", Variant::GB, 1, true},
      {"color", Variant::AU, 1, true},
      {"colour", Variant::CA, 2, false},
      {"acyclic", Variant::Any, 0, false},
      {"", Variant::Any, 0, false},
  };
  for (const Case& c : cases) {
    const auto known = small().lookup(c.word, c.variant);
    SCOPED_TRACE(c.word);
    ASSERT_EQ(known.has_value(), c.level != 0);
    if (!known) continue;
    EXPECT_EQ(known->level, c.level);
    EXPECT_EQ(known->other_variant, c.other_variant);
  }
  EXPECT_EQ(small().level_of("colour"), 2);
  EXPECT_EQ(small().level_of("paris"), 0);
}

// Every entry of the compiled-in lists is found: the binary search over line starts agrees
// with the order the generator writes.
TEST(Lexicon, FindsEveryEntryOfTheBuiltInLists) {
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  for (const char* name : {"english.txt", "technical.txt"}) {
    std::istringstream lines(read_file(root / "src" / "lexicon" / name));
    std::string line;
    std::size_t n = 0;
    while (std::getline(lines, line)) {
      const std::string word = line.substr(0, line.find('\t'));
      ASSERT_TRUE(Lexicon::builtin().lookup(word)) << name << ": " << word;
      ++n;
    }
    EXPECT_GT(n, 5000u) << name;
  }
}

TEST(Lexicon, KnowsTheWordsOfRealDocumentation) {
  for (const char* word :
       {"acyclic", "rehydration", "preinstalled", "preprocessing", "precompiled", "embedder",
        "ethanol", "quadrat",     "installer",    "payouts",       "extensible",  "tuple",
        "cron",    "stdout",      "eval",         "fallback",      "cpu",         "profilers",
        "codecs",  "systemd",     "colour",       "organise"}) {
    EXPECT_TRUE(Lexicon::builtin().lookup(word)) << word;
  }
  for (const char* slip : {"recieve", "teh", "chalanges", "prople", "occured"}) {
    EXPECT_FALSE(Lexicon::builtin().lookup(slip)) << slip;
  }
  // The rarest level holds archaic forms and listed misspellings, which the careful run
  // still weighs as slips.
  EXPECT_EQ(Lexicon::builtin().lookup("untill")->level, 5);
  EXPECT_EQ(Lexicon::builtin().level_of("people"), 1);
  EXPECT_EQ(Lexicon::builtin().level_of("phalanges"), 2);
  // Technical words are known in their own right, whatever level an English list gives them.
  EXPECT_TRUE(Lexicon::builtin().lookup("cron")->technical);
}

TEST(Lexicon, VariantNames) {
  EXPECT_EQ(parse_variant("en-GB"), Variant::GB);
  EXPECT_EQ(parse_variant("en_us"), Variant::US);
  EXPECT_EQ(parse_variant("EN-CA"), Variant::CA);
  EXPECT_EQ(parse_variant("en-AU"), Variant::AU);
  EXPECT_FALSE(parse_variant("en"));
  EXPECT_FALSE(parse_variant("de-DE"));
}

// The committed lists are what scripts/gen-words makes from their sources, where installed.
std::string regenerate(const std::string& arguments, const std::string& tag) {
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("gen-words-" + tag + "-" + std::to_string(getpid()));
  const std::string command = "python3 '" + (root / "scripts" / "gen-words").string() + "' " +
                              arguments + " --output '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string generated = read_file(out);
  std::filesystem::remove(out);
  return generated;
}

TEST(Lexicon, RegeneratingTheEnglishListGivesTheCommittedBytes) {
  if (!std::filesystem::exists("/usr/share/dict/american-english-insane") ||
      !std::filesystem::exists("/usr/share/dict/canadian-english-insane")) {
    GTEST_SKIP() << "the SCOWL lists are not installed (scripts/setup installs them)";
  }
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  EXPECT_EQ(regenerate("--lexicon", "english"), read_file(root / "src/lexicon/english.txt"));
}

TEST(Lexicon, RegeneratingTheTechnicalListGivesTheCommittedBytes) {
  std::filesystem::path npm;
  if (const char* given = std::getenv("MENDWISE_NPM_WORDS")) {
    npm = given;
  } else if (const char* home = std::getenv("HOME")) {
    npm = std::filesystem::path(home) / ".cache/mendwise/npm-words";
  }
  if (npm.empty() || !std::filesystem::exists(npm / "cspell-dict-companies")) {
    GTEST_SKIP() << "the npm word lists are not fetched (scripts/fetch-npm-words)";
  }
  const std::filesystem::path root = MENDWISE_SOURCE_DIR;
  EXPECT_EQ(regenerate("--technical --npm-dir '" + npm.string() + "'", "technical"),
            read_file(root / "src/lexicon/technical.txt"));
}

}  // namespace
}  // namespace mendwise
