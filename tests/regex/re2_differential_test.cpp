// Differential test against RE2, whose dialect and leftmost-first semantics are the closest
// to ours: random patterns from the ground both share, over random texts, comparing every
// match and every group span over all non-overlapping matches. Fixed seed, fixed count.
//
// RE2's \w, \d, \s and \b are ASCII (and its \s leaves out \v): patterns using any of them
// (or their negations) are run over ASCII texts without \v only. Everything else (Unicode
// classes, case folding with the Kelvin sign, long s and final sigma, `.`, multi-line
// anchors) meets accented, Greek and combining characters and no-break spaces too.
// Repetition of a group that can match the empty text is generated only in bounded, optional
// forms, as for PCRE2.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "regex/random_patterns.h"
#include "regex/re2_iterate.h"
#include "regex/regex.h"

namespace mendwise::regex {
namespace {

using difftest::Generator;
using difftest::re2_all;
using difftest::show;

const difftest::Vocabulary kWithRe2 = {
    {"a", "b", "c", "A", "é", "\\.", " ", "1", "ab", "the", "k", "s", "σ"},
    {"[abc]", "[^a]",       "[a-c]", "[é,]",        "\\w",          "\\s",    "\\d",
     "\\W",   "\\S",        "\\D",   ".",           "[-\\s]",       "[^.]",   "[\\w.]",
     "\\pL",  "\\p{Greek}", "\\PL",  "[[:alpha:]]", "[[:^digit:]]", "(?s:.)", "[^\\n]"},
    {"\\b", "\\B", "^", "$", "\\A", "\\z", "(?m:^)", "(?m:$)"},
    {"a",  "b",      "c",       "A", "B", "k", "s",   "S",      " ",     "\n",
     "\t", ".",      ",",       "1", "_", "-", "the", "ab",     "é",     "É",
     "ñ",  "\u00a0", "e\u0301", "σ", "Σ", "ς", "α",   "\u212A", "\u017F"},
    18,  // the ASCII pieces
};

bool uses_ascii_classes(const std::string& pattern) {
  for (const char* c : {"\\w", "\\W", "\\d", "\\D", "\\s", "\\S", "\\b", "\\B"}) {
    if (pattern.find(c) != std::string::npos) return true;
  }
  return false;
}

RE2::Options quiet() {
  RE2::Options options;
  options.set_log_errors(false);
  return options;
}

// Compares every match of both engines on one text; the first few differences are reported.
struct Tally {
  int cases = 0;
  int differences = 0;
  std::size_t matches = 0;
  void compare(const std::string& pattern, const Regex& ours, const RE2& theirs,
               const std::string& text) {
    ++cases;
    const std::vector<Captures> want = re2_all(theirs, text);
    matches += want.size();
    const std::string got = show(ours.find_all(text));
    if (got != show(want) && ++differences <= 10) {
      ADD_FAILURE() << "pattern " << pattern << " text '" << text << "'\n  ours: " << got
                    << "\n  re2:  " << show(want);
    }
  }
};

TEST(RegexDifferential, AgreesWithRe2OnTheSharedDialect) {
  constexpr int kPatterns = 3000;
  constexpr int kTextsPerPattern = 8;
  Generator gen(kWithRe2, 20261217);
  Tally tally;
  for (int i = 0; i < kPatterns; ++i) {
    bool nullable = false;
    std::string pattern = gen.pattern(3, nullable);
    if (gen.pick(4) == 0) pattern = "(?i)" + pattern;
    const bool ascii = uses_ascii_classes(pattern);
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value()) << pattern << ": " << re.error().message;
    RE2 other(pattern, quiet());
    ASSERT_TRUE(other.ok()) << "RE2 rejects " << pattern << ": " << other.error();
    for (int t = 0; t < kTextsPerPattern; ++t) tally.compare(pattern, *re, other, gen.text(ascii));
  }
  EXPECT_EQ(tally.differences, 0);
  // The texts do exercise the patterns.
  EXPECT_GT(tally.matches, static_cast<std::size_t>(tally.cases));
  std::printf(
      "differential (RE2): %d cases (%d patterns x %d texts), %zu matches, %d differences\n",
      tally.cases, kPatterns, kTextsPerPattern, tally.matches, tally.differences);
}

// Rule-like patterns over long ASCII texts made of their own words, where the prefilters and
// the DFA scan whole blocks.
TEST(RegexDifferential, AgreesWithRe2OnRulePatternsOverLongAsciiTexts) {
  const char* const kRules[] = {
      R"((?i)\b(the\s+list\s+of\s+\w+)\s+are\b)",
      R"((?i)\b(could|would|should|might)\s+of\b)",
      R"([a-z]+,\s+(however|therefore)\s+[a-z]+)",
      R"((?i)\b(didn't|don't)\b[^.]{0,30}\b(nobody|no one|no\s+\w+)\b)",
      R"((?i)\b(?:was|were|is|are)\s+(?:\w+ed|\w+en|\w+n)\b)",
      R"((?:^|\.\s+)(Because|Although)\s+[^.?!]*[.?!])",
      R"(a.*b|a)",
      R"((?:\w+\s){2}\w+[.!?]|\w{6})",
      R"(\b\w+\b[^!]*!|\bof\b)",
  };
  const char* const kWords[] = {
      "the",     "The",       "list",   "LIST",   "of", "items", "are",  "could", "would", "might",
      "however", "therefore", "didn't", "nobody", "no", "one",   "was",  "used",  "taken", "is",
      "Because", "Although",  "a",      "b",      "ab", "_x",    "it's", "1st",   "!"};
  const char* const kGaps[] = {" ", "  ", ", ", ". ", "\n", "-", ""};
  std::mt19937 rng(17);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  Tally tally;
  for (const char* pattern : kRules) {
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value()) << pattern;
    RE2 other(pattern, quiet());
    ASSERT_TRUE(other.ok()) << pattern;
    for (int t = 0; t < 30; ++t) {
      std::string text;
      for (std::size_t w = 20 + pick(600); w > 0; --w) {
        text.append(kWords[pick(std::size(kWords))]).append(kGaps[pick(std::size(kGaps))]);
      }
      tally.compare(pattern, *re, other, text);
    }
  }
  EXPECT_EQ(tally.differences, 0);
  EXPECT_GT(tally.matches, 1000u);
}

}  // namespace
}  // namespace mendwise::regex
