// Differential test against PCRE2 (UTF + UCP, so \w, \s, \d and \b are Unicode-aware):
// random patterns from the ground both dialects share, over random texts of ASCII,
// accented letters, a combining mark, no-break spaces and line breaks, comparing every
// match and every group span over all non-overlapping matches. Fixed seed, fixed count.
//
// Kept out of the shared ground, because the dialects differ there by design:
// - (?m) ^: PCRE2 does not match after a final line break; `$` is made end-only.
// - \w and \b around combining marks: PCRE2 10.42 takes \w as L, N and '_' (marks and
//   other connector punctuation came in 10.43), we take marks as word characters. Texts
//   for patterns with \w, \W, \b or \B leave out the combining mark. Beyond that the
//   texts hold no character where the two \w differ (No, Nl, Mc, Me, other Alphabetic).
// - Repetition of a group that can match the empty text: PCRE2 ends such a loop on an
//   empty iteration, the Thompson program records it; generated only over groups that
//   cannot match empty.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "regex/random_patterns.h"
#include "regex/regex.h"
#include "regex/regex_set.h"

namespace mendwise::regex {
namespace {

using difftest::Generator;
using difftest::show;

// The ground both dialects share. Texts for patterns with \w or \b leave out the combining
// mark, the last piece.
const difftest::Vocabulary kShared = {
    {"a", "b", "c", "A", "é", "\\.", " ", "1", "ab", "the"},
    {"[abc]", "[^a]", "[a-c]", "[é,]", "\\w", "\\s", "\\d", "\\W", "\\S", ".", "[-\\s]", "[^.]",
     "[\\w.]"},
    {"\\b", "\\B", "\\b", "^", "$"},
    {"a", "b", "c", "A", "B", "é", "É", "ñ", "\u00a0", " ", "\n", ".", ",", "1", "_", "-", "the",
     "ab", "e\u0301"},
    18,
};

// All matches by PCRE2, iterated the way Regex::find_all iterates.
bool pcre2_all(pcre2_code* code, const std::string& text, std::vector<Captures>& out) {
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(code, nullptr);
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  std::size_t pos = 0, last_end = kNoPos;
  bool ok = true;
  while (pos <= text.size()) {
    int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), pos, 0, md,
                         nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) {
      ok = false;
      break;
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
    Captures caps(groups + 1);
    for (uint32_t g = 0; g <= groups; ++g) {
      if (g < static_cast<uint32_t>(rc) && ov[2 * g] != PCRE2_UNSET) {
        caps[g] = Span{ov[2 * g], ov[2 * g + 1]};
      }
    }
    if (caps[0].start == caps[0].end && caps[0].end == last_end) {
      if (pos >= text.size()) break;
      pos = difftest::next_char(text, pos);
      continue;
    }
    out.push_back(caps);
    pos = caps[0].end;
    last_end = caps[0].end;
  }
  pcre2_match_data_free(md);
  return ok;
}

TEST(RegexDifferential, AgreesWithPcre2OnTheSharedDialect) {
  constexpr int kPatterns = 3000;
  constexpr int kTextsPerPattern = 8;
  Generator gen(kShared, 20240917);
  int cases = 0, compared = 0, differences = 0;
  for (int i = 0; i < kPatterns; ++i) {
    bool nullable = false;
    std::string pattern = gen.pattern(3, nullable);
    if (gen.pick(4) == 0) pattern = "(?i)" + pattern;
    const bool words =
        pattern.find("\\w") != std::string::npos || pattern.find("\\W") != std::string::npos ||
        pattern.find("\\b") != std::string::npos || pattern.find("\\B") != std::string::npos;
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value()) << pattern << ": " << re.error().message;
    int err = 0;
    PCRE2_SIZE err_at = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &err, &err_at, nullptr);
    ASSERT_NE(code, nullptr) << "PCRE2 rejects " << pattern;
    for (int t = 0; t < kTextsPerPattern; ++t) {
      std::string text = gen.text(words);
      ++cases;
      std::vector<Captures> want;
      if (!pcre2_all(code, text, want)) continue;  // PCRE2 hit one of its limits
      ++compared;
      std::string got = show(re->find_all(text));
      if (got != show(want)) {
        ++differences;
        if (differences <= 10) {
          ADD_FAILURE() << "pattern " << pattern << " text '" << text << "'\n  ours:  " << got
                        << "\n  pcre2: " << show(want);
        }
      }
    }
    pcre2_code_free(code);
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(compared, cases);
  std::printf("differential: %d cases (%d patterns x %d texts), %d compared, %d differences\n",
              cases, kPatterns, kTextsPerPattern, compared, differences);
}

// Rule-like patterns over long texts made of their own words, so that the prefilters and
// the DFA (which scan blocks of 16 and 32 bytes) meet candidates everywhere.
TEST(RegexDifferential, RulePatternsOverLongTexts) {
  const char* const kRules[] = {
      R"((?i)\b(the\s+list\s+of\s+\w+)\s+are\b)",
      R"((?i)\bin\s+order\s+to\b)",
      R"((?i)\b(could|would|should|might)\s+of\b)",
      R"([a-z]+,\s+(however|therefore)\s+[a-z]+)",
      R"((?i)\b(didn't|don't)\b[^.]{0,30}\b(nobody|no one|no\s+\w+)\b)",
      R"((?i)\b(?:was|were|is|are)\s+(?:\w+ed|\w+en|\w+n)\b)",
      R"((?i)\bas\s+(?:is|it)\b)",
      R"((?i)\bkelvin\b)",
      R"((?:^|\.\s+)(Because|Although)\s+[^.?!]*[.?!])",
      R"((?i)\ba\s+\w+)",
      R"(\bé\w*)",
  };
  const char* const kWords[] = {
      "the",    "The",    "list",        "LIST",    "of",       "items",   "are",       "in",
      "order",  "to",     "could",       "would",   "might",    "however", "therefore", "didn't",
      "nobody", "no",     "one",         "was",     "used",     "taken",   "is",        "as",
      "it",     "kelvin", "\u212Aelvin", "Because", "Although", "a",       "é",         "élan",
      "café",   "aſ",     "_x",          "it's",    "1st"};
  const char* const kGaps[] = {" ", "  ", ", ", ". ", "\n", "\u00a0", "-", ""};
  std::mt19937 rng(7);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  int cases = 0, differences = 0;
  std::size_t matches = 0;
  for (const char* pattern : kRules) {
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value()) << pattern;
    int err = 0;
    PCRE2_SIZE err_at = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED,
                      PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY, &err, &err_at, nullptr);
    ASSERT_NE(code, nullptr) << pattern;
    for (int t = 0; t < 40; ++t) {
      std::string text;
      std::size_t words = 20 + pick(400);
      for (std::size_t w = 0; w < words; ++w) {
        text += kWords[pick(std::size(kWords))];
        text += kGaps[pick(std::size(kGaps))];
      }
      std::vector<Captures> want;
      ASSERT_TRUE(pcre2_all(code, text, want));
      ++cases;
      matches += want.size();
      std::string got = show(re->find_all(text));
      if (got != show(want)) {
        ++differences;
        if (differences <= 5) {
          ADD_FAILURE() << "pattern " << pattern << " text '" << text << "'\n  ours:  " << got
                        << "\n  pcre2: " << show(want);
        }
      }
    }
    pcre2_code_free(code);
  }
  EXPECT_EQ(differences, 0);
  EXPECT_GT(matches, 500u);  // the texts do exercise the patterns
  std::printf("differential (long texts): %d cases, %zu matches, %d differences\n", cases, matches,
              differences);
}

// Starts marked for eight patterns at once (a set's shared pass) must give every pattern
// exactly the matches of its own search, and every match must begin on a marked byte.
TEST(RegexDifferential, MarkedStartsFindTheSameMatches) {
  const char* const kPatterns[] = {
      R"((?i)\bin\s+order\s+to\b)",
      R"((?i)\b(could|would|should|might)\s+of\b)",
      R"((?i)\b(?:was|were|is|are)\s+(?:\w+ed|\w+en|\w+n)\b)",
      R"((?i)\bas\s+(?:is|it)\b)",
      R"((?i)\bkelvin\b)",
      R"(\bé\w*)",
      R"((?i)\b(very|really|truly)\s+\w+)",
      R"(it's|its')",
      R"((?i)\b(didn't|don't)\b[^.]{0,30}\b(nobody|no one|no\s+\w+)\b)",
      R"(_x\d?)",
  };
  const char* const kWords[] = {
      "in",     "order", "to",     "could", "would",  "might", "of",     "was",
      "used",   "taken", "is",     "IS",    "as",     "it",    "kelvin", "\u212Aelvin",
      "é",      "élan",  "café",   "very",  "Really", "truly", "it's",   "its'",
      "didn't", "don't", "nobody", "no",    "_x",     "_x1",   "1st",    "ABC"};
  const char* const kGaps[] = {" ", "  ", ", ", ". ", "\n", "\u00a0", "-", "", "_"};
  constexpr std::size_t kCount = std::size(kPatterns);
  std::vector<Regex> regexes;
  for (const char* pattern : kPatterns) {
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value()) << pattern;
    regexes.push_back(std::move(*re));
  }
  // A set of eight and a set of two for every place in the list they can begin at; each set
  // marks texts of any length, so every text below goes through the shared pass.
  std::vector<RegexSet> sets8(kCount - 8 + 1);
  std::vector<RegexSet> sets2(kCount - 2 + 1);
  for (const std::size_t size : {std::size_t{8}, std::size_t{2}}) {
    std::vector<RegexSet>& sets = size == 8 ? sets8 : sets2;
    for (std::size_t first = 0; first < sets.size(); ++first) {
      RegexSet& set = sets[first];
      set.set_mark_min_text(0);
      for (std::size_t k = 0; k < size; ++k) {
        auto re = Regex::compile(kPatterns[first + k]);
        ASSERT_TRUE(re.has_value());
        ASSERT_EQ(set.add(std::move(*re)), k);
        ASSERT_TRUE(set.shares_marks(k)) << kPatterns[first + k];
      }
    }
  }
  std::mt19937 rng(11);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
  };
  std::size_t matches = 0;
  std::vector<std::uint8_t> marks;
  for (int t = 0; t < 60; ++t) {
    std::string text;
    const std::size_t words = t < 5 ? t : 1 + pick(500);  // the first few are tiny
    for (std::size_t w = 0; w < words; ++w) {
      text += kWords[pick(std::size(kWords))];
      text += kGaps[pick(std::size(kGaps))];
    }
    // Groups of eight and of two, from different places in the list.
    for (auto* sets : {&sets8, &sets2}) {
      const std::size_t first = pick(sets->size());
      const RegexSet& set = (*sets)[first];
      const std::vector<std::vector<Captures>> found = set.find_all(text);
      ASSERT_EQ(found.size(), set.size());
      for (std::size_t k = 0; k < set.size(); ++k) {
        if (!set.mark_starts(text, k, marks)) GTEST_SKIP() << "no AVX2 here";
        ASSERT_EQ(marks.size(), text.size());
        const std::vector<Captures> want = regexes[first + k].find_all(text);
        matches += want.size();
        ASSERT_EQ(show(found[k]), show(want)) << kPatterns[first + k] << " on '" << text << "'";
        for (const Captures& c : want) {
          ASSERT_NE(marks[c[0].start], 0)
              << kPatterns[first + k] << " at " << c[0].start << " of '" << text << "'";
        }
      }
    }
  }
  EXPECT_GT(matches, 1000u);  // the texts do exercise the patterns
}

}  // namespace
}  // namespace mendwise::regex
