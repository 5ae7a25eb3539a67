// Unit tests of the regular-expression engine: parser errors, program dumps, capture
// semantics, iteration, Unicode classes, case folding, context before the start position.
#include "regex/regex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "regex/regex_set.h"

namespace mendwise::regex {
namespace {

// Spans of every match written as "[s,e](s,e)(-)..." : group 0 in brackets, then each
// group in parentheses, "-" for a group that did not take part.
std::string show(const std::vector<Captures>& all) {
  std::string out;
  for (const Captures& caps : all) {
    for (std::size_t g = 0; g < caps.size(); ++g) {
      const Span& s = caps[g];
      std::string body =
          s.matched() ? std::to_string(s.start) + "," + std::to_string(s.end) : std::string("-");
      out += g == 0 ? "[" + body + "]" : "(" + body + ")";
    }
  }
  return out;
}

std::string find_all(std::string_view pattern, std::string_view text) {
  auto re = Regex::compile(pattern);
  if (!re) return "error: " + re.error().message;
  return show(re->find_all(text));
}

struct Case {
  const char* pattern;
  const char* text;
  const char* want;
};

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("pattern ") + c.pattern + " text '" + c.text + "'");
    EXPECT_EQ(find_all(c.pattern, c.text), c.want);
  }
}

TEST(RegexParse, ErrorsNameTheProblemAndPosition) {
  struct ErrCase {
    const char* pattern;
    const char* message;
  };
  const ErrCase kCases[] = {
      // Syntax outside the dialect.
      {"a(?=b)", "invalid pattern at byte 1: look-around is not supported"},
      {"(?!b)", "invalid pattern at byte 0: look-around is not supported"},
      {"(?<=a)b", "invalid pattern at byte 0: look-around is not supported"},
      {"(?<!a)b", "invalid pattern at byte 0: look-around is not supported"},
      {"(a)\\1", "invalid pattern at byte 3: backreferences are not supported"},
      {"(?P<n>a)(?P=n)", "invalid pattern at byte 8: backreferences are not supported"},
      {"\\k<n>", "invalid pattern at byte 0: backreferences are not supported"},
      {"\\q", "invalid pattern at byte 0: unrecognized escape sequence \\q"},
      {"\\Z", "invalid pattern at byte 0: unrecognized escape sequence \\Z"},
      {"\\b{start}", "invalid pattern at byte 0: special word boundaries are not supported"},
      {"\\<", "invalid pattern at byte 0: special word boundaries are not supported"},
      {"(?-u:\\b)", "invalid pattern at byte 3: ASCII mode (-u) is not supported"},
      {"(?R)", "invalid pattern at byte 2: the CRLF flag R is not supported"},
      {"(?y)", "invalid pattern at byte 2: unknown flag"},
      // Malformed patterns.
      {"(a", "invalid pattern at byte 0: unclosed group"},
      {"a)", "invalid pattern at byte 1: unopened group"},
      {"[a", "invalid pattern at byte 0: unclosed character class"},
      {"[]", "invalid pattern at byte 0: unclosed character class"},
      {"[z-a]", "invalid pattern at byte 1: invalid character class range"},
      {"[[:alfa:]]", "invalid pattern at byte 1: unknown ASCII class 'alfa'"},
      {"*", "invalid pattern at byte 0: repetition operator missing expression"},
      {"a|*", "invalid pattern at byte 2: repetition operator missing expression"},
      {"(?i)*", "invalid pattern at byte 4: repetition operator missing expression"},
      {"(?m){1,1}", "invalid pattern at byte 4: repetition operator missing expression"},
      {"a{2,1}", "invalid pattern at byte 1: invalid counted repetition: min > max"},
      {"a{", "invalid pattern at byte 1: unclosed counted repetition"},
      {"a{x}", "invalid pattern at byte 1: invalid counted repetition"},
      {"(?)", "invalid pattern at byte 0: empty flag group"},
      {"(?i-)", "invalid pattern at byte 4: expected a flag after '-'"},
      {"(?ii)", "invalid pattern at byte 3: duplicate flag"},
      {"(?P<1a>x)", "invalid pattern at byte 4: invalid character in group name"},
      {"(?P<a>x)(?P<a>y)", "invalid pattern at byte 12: duplicate group name 'a'"},
      {"\\p{NoSuchClass}", "invalid pattern at byte 2: unknown Unicode class 'NoSuchClass'"},
      {"\\x{110000}",
       "invalid pattern at byte 2: hexadecimal escape is not a Unicode scalar value"},
      {"\\xZ", "invalid pattern at byte 2: invalid hexadecimal escape"},
      {"a\\", "invalid pattern at byte 1: incomplete escape sequence"},
      {"\xff", "invalid pattern: not valid UTF-8"},
      // Counted repetitions past RE2's limit, nested ones multiplied.
      {"a{1001}",
       "invalid pattern at byte 1: counted repetition too large: {1001} makes 1001 copies of "
       "an expression, more than 1000 (nested counts multiply)"},
      {"a{1000}{1000}",
       "invalid pattern at byte 7: counted repetition too large: {1000} makes 1000000 copies "
       "of an expression, more than 1000 (nested counts multiply)"},
      {"(?:\\pL{1000}){1000}",
       "invalid pattern at byte 13: counted repetition too large: {1000} makes 1000000 "
       "copies of an expression, more than 1000 (nested counts multiply)"},
      {"(?:x{1000}){40}",
       "invalid pattern at byte 11: counted repetition too large: {40} makes 40000 copies of "
       "an expression, more than 1000 (nested counts multiply)"},
      {"(?:a{2,}){501,}?",
       "invalid pattern at byte 9: counted repetition too large: {501,}? makes 1002 copies of "
       "an expression, more than 1000 (nested counts multiply)"},
  };
  for (const ErrCase& c : kCases) {
    SCOPED_TRACE(c.pattern);
    auto re = Regex::compile(c.pattern);
    ASSERT_FALSE(re.has_value());
    EXPECT_EQ(re.error().message, c.message);
  }
}

// RE2's rule: counted repetitions make at most 1000 copies of an expression, the counts of
// nested ones multiplied (the upper bound of each, or its lower one when it has none; a count
// of 0 multiplies by 1). Checked as the pattern is read, before the tree is compiled.
TEST(RegexLimits, CountedRepetitionsFollowRE2) {
  struct LimitCase {
    std::string pattern;
    bool compiles;
  };
  const LimitCase kCases[] = {
      {"a{1000}", true},
      {"a{1001}", false},
      {"a{0,1000}", true},
      {"a{0,1001}", false},
      {"a{1000,}", true},
      {"a{1001,}", false},
      {"(?:a{10}){100}", true},
      {"(?:a{10}){101}", false},
      {"(?:a{2}){500}", true},
      {"(?:a{2}){501}", false},
      {"((a{2}){2}){250}", true},
      {"((a{2}){2}){251}", false},
      {"(?:a{1000})*", true},
      {"(?:a{1000})+", true},
      {"(?:a{1000})?", true},
      {"(?:a{1000}){0}", true},
      {"(?:a{1000}){0,1}", true},
      {"(?:a{1000}){2}", false},
      {"(?:a{500}|b{3}){2}", true},
      {"(?:a{501}|b){2}", false},
      {"(?:a{10}(?:b{9}){10}){10}", true},
      {"(?:a{10}(?:b{10}){10}){11}", false},
      {"(?:(?:x{1000}){1000}){0}", false},
      {"(?:){1000}{1000}", false},
      {"z{4294967296}", false},
      {"z{0,4294967296}", false},
      {"^.{1,2500}", false},
      {"(?:x{1000}){40}", false},
      {"(?:\\w{1000}){199}", false},
  };
  for (const LimitCase& c : kCases) {
    SCOPED_TRACE(c.pattern);
    auto re = Regex::compile(c.pattern);
    if (c.compiles) {
      EXPECT_TRUE(re.has_value()) << re.error().message;
    } else {
      ASSERT_FALSE(re.has_value());
      EXPECT_NE(re.error().message.find("counted repetition too large: "), std::string::npos)
          << re.error().message;
    }
  }
  // What compiles also matches as written.
  const std::string long_line(3000, 'a');
  EXPECT_EQ(find_all("^.{1,1000}", long_line), "[0,1000]");
  EXPECT_EQ(find_all("^.{1,1000}", "ab\ncd"), "[0,2]");
  EXPECT_EQ(find_all("a{1000}", std::string(2003, 'a')), "[0,1000][1000,2000]");
  EXPECT_EQ(find_all("(?:a{10}){100}", std::string(2003, 'a')), "[0,1000][1000,2000]");
}

// Beyond RE2's rule, the characters a match can span (each unbounded repetition taken at its
// lower count, or once) are at most 1000: repetitions side by side make as long a chain of
// instructions to keep alive as nested ones. RE2 refuses most such patterns by the size of
// its program, which counts a Unicode class as hundreds of instructions where ours is one.
TEST(RegexLimits, AMatchSpansAtMostAThousandCharacters) {
  const std::string x1000 = "x{1000}", w1000 = "\\w{1000}";
  std::string x40, w199;
  for (int k = 0; k < 40; ++k) x40 += x1000;
  for (int k = 0; k < 199; ++k) w199 += w1000;
  struct SpanCase {
    std::string pattern;
    std::string error;  // empty: compiles
  };
  const SpanCase kCases[] = {
      {"a{999}b", ""},
      {"a{1000}b",
       "pattern too large: a match can span 1001 characters (each unbounded repetition taken "
       "once), more than 1000"},
      {std::string(1000, 'a'), ""},
      {std::string(1001, 'a'),
       "pattern too large: a match can span 1001 characters (each unbounded repetition taken "
       "once), more than 1000"},
      {"(?:ab){500}", ""},
      {"(?:ab){501}",
       "invalid pattern at byte 6: counted repetition too large: with {501} a match can span "
       "1002 characters, more than 1000"},
      {"x{1000}|y{1000}|z{1000}", ""},
      {"(?:a|bb|ccc){333}", ""},
      {"\\w+(?:\\s+\\w+){0,99}[.!?]*", ""},
      {"(?:\\w+\\s+){500}", ""},
      {"(?:\\w+\\s+){501}",
       "invalid pattern at byte 10: counted repetition too large: with {501} a match can span "
       "1002 characters, more than 1000"},
      {"a*b*c*.*", ""},
      {x40,
       "pattern too large: a match can span 40000 characters (each unbounded repetition taken "
       "once), more than 1000"},
      {w199,
       "pattern too large: a match can span 199000 characters (each unbounded repetition taken "
       "once), more than 1000"},
  };
  for (const SpanCase& c : kCases) {
    SCOPED_TRACE(c.pattern.substr(0, 60));
    auto re = Regex::compile(c.pattern);
    if (c.error.empty()) {
      EXPECT_TRUE(re.has_value()) << re.error().message;
    } else {
      ASSERT_FALSE(re.has_value());
      EXPECT_EQ(re.error().message, c.error);
    }
  }
}

// The program's size is worked out from the syntax tree with the repetitions multiplied out,
// and checked before anything is built. Within the limits above, only alternatives make a
// program that large: k alternatives of n characters take k x n instructions, k - 1 splits,
// and four more around them.
TEST(RegexLimits, ProgramSizeIsCheckedBeforeBuilding) {
  const std::string too_large =
      "pattern too large: the compiled program exceeds 200000 instructions";
  const auto alternatives = [](int count, int length) {
    std::string out;
    for (int k = 0; k < count; ++k) {
      if (k > 0) out += '|';
      out += std::string(static_cast<std::size_t>(length), static_cast<char>('a' + k % 26));
    }
    return out;
  };
  // 28,571 x 7 + 3 = 200,000: at the bound.
  auto at = Regex::compile(alternatives(28'571, 6));
  EXPECT_TRUE(at.has_value()) << at.error().message;
  auto over = Regex::compile("(?:" + alternatives(28'571, 6) + ")b");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, too_large);
  // A list of words, the usual reason for a long pattern, is far from it.
  auto words = Regex::compile("\\b(?:" + alternatives(10'000, 8) + ")\\b");
  ASSERT_TRUE(words.has_value()) << words.error().message;
  EXPECT_EQ(show(words->find_all("x cccccccc dddd")), "[2,10]");
}

// A pattern longer than the limit is refused before it is read: a hundred megabytes cost
// nothing to refuse.
TEST(RegexLimits, PatternLengthIsCheckedBeforeParsing) {
  const std::string at_limit(kMaxPatternBytes, 'a');
  auto over = Regex::compile(at_limit + "a");
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "pattern too long: 262145 bytes, more than 262144");
  // Not even read: invalid UTF-8 and an unclosed group past the limit are not what is said.
  auto invalid = Regex::compile(at_limit + "(\xff");
  ASSERT_FALSE(invalid.has_value());
  EXPECT_EQ(invalid.error().message, "pattern too long: 262146 bytes, more than 262144");
  const std::string huge(std::size_t{100} << 20, '(');
  auto hundred_mb = Regex::compile(huge);
  ASSERT_FALSE(hundred_mb.has_value());
  EXPECT_EQ(hundred_mb.error().message.rfind("pattern too long: 104857600 bytes", 0), 0u);
  // Below it, the tree and the program hold each distinct class once, and the distinct
  // classes together hold a bounded number of ranges: a class of hundreds of ranges written
  // 40,000 times is one class; 400 distinct ones are too many.
  std::string same;
  for (int k = 0; k < 40000; ++k) same += k % 2 ? "\\pL|" : "[\\pL]|";
  same += "x";
  auto repeated = Regex::compile(same);
  ASSERT_TRUE(repeated.has_value()) << repeated.error().message;
  // 80,000 instructions and one table of its ranges, not 40,000 tables.
  EXPECT_LT(repeated->save().size(), std::size_t{1} << 20);
  const auto distinct = [](int count) {
    std::string classes;
    for (int k = 0; k < count; ++k) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%X", 0x2200 + k);
      classes += "[\\pL\\x{" + std::string(hex) + "}]";
    }
    return classes;
  };
  EXPECT_TRUE(Regex::compile(distinct(300)).has_value());
  auto many = Regex::compile(distinct(400));
  ASSERT_FALSE(many.has_value());
  EXPECT_EQ(many.error().message,
            "pattern too large: its distinct character classes hold more than 250000 ranges");
  // At the limit the pattern is read as usual.
  std::string commented = "(?x)a#";
  commented.resize(kMaxPatternBytes, '-');
  auto at = Regex::compile(commented);
  ASSERT_TRUE(at.has_value()) << at.error().message;
  EXPECT_EQ(show(at->find_all("xa")), "[1,2]");
}

TEST(RegexMatch, AClassWithoutMembersNeverMatches) {
  run_cases({
      {"[^\\x00-\\x{10FFFF}]", "ab", ""},
      {"x|[^\\x00-\\x{10FFFF}]b", "bxb", "[1,2]"},
      {"x[^\\x00-\\x{10FFFF}]*y", "xy xay", "[0,2]"},
      {"x(?:[^\\x00-\\x{10FFFF}]{3})?y", "xy", "[0,2]"},
      {"(?i)[^\\x00-\\x{10FFFF}]|a", "A", "[0,1]"},
      {"(?:(?:[^\\x00-\\x{10FFFF}]){10}){100}", "aaa", ""},
  });
}

TEST(RegexParse, DeepNestingNeedsNoRecursion) {
  // 10,000 nested groups: parsed, compiled, searched and destroyed without deep recursion.
  std::string open(10000, '('), close(10000, ')');
  std::string noncap;
  for (int i = 0; i < 10000; ++i) noncap += "(?:";
  auto re = Regex::compile(noncap + "a" + close);
  ASSERT_TRUE(re.has_value());
  EXPECT_EQ(show(re->find_all("xa")), "[1,2]");
  // With captures the thread table would be too big: a clean error, no crash.
  auto caps = Regex::compile(open + "a" + close);
  ASSERT_FALSE(caps.has_value());
  EXPECT_EQ(caps.error().message, "pattern too large: too many capture groups for its size");
  // Nested repetitions.
  std::string stars = "a";
  for (int i = 0; i < 5000; ++i) stars = "(?:" + stars + ")*";
  auto st = Regex::compile(stars);
  ASSERT_TRUE(st.has_value());
  EXPECT_EQ(show(st->find_all("aab")), "[0,2][3,3]");
}

TEST(RegexDump, ProgramsAsTables) {
  struct DumpCase {
    const char* pattern;
    const char* dump;
  };
  const DumpCase kCases[] = {
      {"a", "0: fail\n1: char 'a' -> 3\n2*: save 0 -> 1\n3: save 1 -> 4\n4: match\n"},
      {"a|b",
       "0: fail\n1: char 'a' -> 5\n2: char 'b' -> 5\n3: split 1, 2\n4*: save 0 -> 3\n"
       "5: save 1 -> 6\n6: match\n"},
      {"a+?",
       "0: fail\n1: char 'a' -> 2\n2: split 4, 1\n3*: save 0 -> 1\n4: save 1 -> 5\n5: match\n"},
      {"(a)?",
       "0: fail\n1: save 2 -> 2\n2: char 'a' -> 3\n3: save 3 -> 6\n4: split 1, 6\n"
       "5*: save 0 -> 4\n6: save 1 -> 7\n7: match\n"},
      // Counted repetition: two copies, then one optional copy.
      {"a{2,3}",
       "0: fail\n1: char 'a' -> 2\n2: char 'a' -> 5\n3: char 'a' -> 4\n4: nop -> 7\n"
       "5: split 3, 4\n6*: save 0 -> 1\n7: save 1 -> 8\n8: match\n"},
      // A star over something that can match empty is (x+)?.
      {"(a*)*",
       "0: fail\n1: save 2 -> 3\n2: char 'a' -> 3\n3: split 2, 4\n4: save 3 -> 5\n"
       "5: split 1, 8\n6: split 1, 8\n7*: save 0 -> 6\n8: save 1 -> 9\n9: match\n"},
      // Case folding reaches the Kelvin sign.
      {"(?i)k",
       "0: fail\n1: class [Kk\\x{212A}] -> 3\n2*: save 0 -> 1\n3: save 1 -> 4\n4: match\n"},
      {"[^a-c]",
       "0: fail\n1: class [\\x{0}-`d-\\x{10FFFF}] -> 3\n2*: save 0 -> 1\n3: save 1 -> 4\n"
       "4: match\n"},
      {"\\bx$",
       "0: fail\n1: assert word-boundary -> 2\n2: char 'x' -> 3\n3: assert end-text -> 5\n"
       "4*: save 0 -> 1\n5: save 1 -> 6\n6: match\n"},
      {"(?m)^.$",
       "0: fail\n1: assert begin-line -> 2\n2: any-not-nl -> 3\n3: assert end-line -> 5\n"
       "4*: save 0 -> 1\n5: save 1 -> 6\n6: match\n"},
      {"(?s).", "0: fail\n1: any -> 3\n2*: save 0 -> 1\n3: save 1 -> 4\n4: match\n"},
      // A class without members is an instruction that never matches.
      {"[^\\x00-\\x{10FFFF}]", "0: fail\n1: fail\n2*: save 0 -> 1\n3: save 1 -> 4\n4: match\n"},
      {"x|[^\\x00-\\x{10FFFF}]{2}",
       "0: fail\n1: char 'x' -> 6\n2: fail\n3: fail\n4: split 1, 2\n5*: save 0 -> 4\n"
       "6: save 1 -> 7\n7: match\n"},
      {"", "0: fail\n1: nop -> 3\n2*: save 0 -> 1\n3: save 1 -> 4\n4: match\n"},
  };
  for (const DumpCase& c : kCases) {
    SCOPED_TRACE(c.pattern);
    auto re = Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value()) << re.error().message;
    EXPECT_EQ(re->dump(), c.dump);
  }
}

TEST(RegexMatch, CaptureSemantics) {
  run_cases({
      // Leftmost-first: the earlier alternative wins, not the longer one.
      {"a|ab", "ab", "[0,1]"},
      {"(a|ab)(c|bcd)", "abcd", "[0,4](0,1)(1,4)"},
      {"samwise|sam", "samwise", "[0,7]"},
      {"sam|samwise", "samwise", "[0,3]"},
      // Greedy and lazy.
      {"a+", "aaa", "[0,3]"},
      {"a+?", "aaa", "[0,1][1,2][2,3]"},
      {"a{2,}?", "aaaaa", "[0,2][2,4]"},
      {"<.*>", "<a><b>", "[0,6]"},
      {"<.*?>", "<a><b>", "[0,3][3,6]"},
      {"(?U)a+", "aa", "[0,1][1,2]"},
      {"(?U)a+?", "aa", "[0,2]"},
      // A group that did not take part differs from one that matched empty.
      {"(a)|(b)", "b", "[0,1](-)(0,1)"},
      {"(a*)b", "b", "[0,1](0,0)"},
      {"(a)?b", "b", "[0,1](-)"},
      {"(a*)*", "b", "[0,0](0,0)[1,1](1,1)"},
      {"(a|b)*", "ab", "[0,2](1,2)"},
      // The last iteration's text is kept.
      {"(\\w)+", "abc", "[0,3](2,3)"},
      {"(?:(a)|b)+", "ab", "[0,2](0,1)"},
      // Named groups are numbered with the others.
      {"(?P<x>a)(b)(?<y>c)", "abc", "[0,3](0,1)(1,2)(2,3)"},
      {"(?:a)(b)", "ab", "[0,2](1,2)"},
      // Anchors and multi-line mode.
      {"^a", "aa", "[0,1]"},
      {"a$", "aa\n", ""},
      {"(?m)a$", "a\na", "[0,1][2,3]"},
      {"(?m)^\\w+", "ab\ncd", "[0,2][3,5]"},
      {"\\Aa|b\\z", "ab", "[0,1][1,2]"},
      {"(?s)a.b", "a\nb", "[0,3]"},
      {"a.b", "a\nb", ""},
      // Extended mode.
      {"(?x) a b # comment\n c", "abc", "[0,3]"},
      {"(?x)[a b]", " ", ""},
      // Counted repetitions and escapes.
      {"a{2}", "aaaaa", "[0,2][2,4]"},
      {"x{0}y", "xy", "[1,2]"},
      {"\\x41\\x{263A}\\u0042", "A\u263AB", "[0,5]"},
      {"\\.\\*\\+\\?\\(\\)\\[\\]\\{\\}\\|\\^\\$\\\\", ".*+?()[]{}|^$\\", "[0,14]"},
      {"[-\\s]+", "a - b", "[1,4]"},
      {"[^.?!]+", "Hi. Yes!", "[0,2][3,7]"},
      {"[]a]+", "]a]", "[0,3]"},
      {"[a-]+", "-a-", "[0,3]"},
      {"[\\d&&[0-4]]+", "0815", "[0,1][2,3]"},
      {"[a-z--[aeiou]]+", "bead", "[0,1][3,4]"},
      {"[[:alpha:][:digit:]]+", "a1-b", "[0,2][3,4]"},
      {"[[:^alpha:]]", "a1", "[1,2]"},
  });
}

TEST(RegexMatch, Iteration) {
  run_cases({
      // Each search starts where the previous match ended.
      {"aa", "aaaaa", "[0,2][2,4]"},
      // An empty match where the previous match ended is skipped.
      {"a*", "baaab", "[0,0][1,4][5,5]"},
      {"", "ab", "[0,0][1,1][2,2]"},
      {"x*", "", "[0,0]"},
      // Empty matches only at character boundaries: é and ☃ are one step each.
      {"", "é☃", "[0,0][2,2][5,5]"},
      {"\\b", "ab cd", "[0,0][2,2][3,3][5,5]"},
      {"a??", "aa", "[0,0][1,1][2,2]"},
      {"(?:|a)+", "aaa", "[0,0][1,1][2,2][3,3]"},
      {"b|", "abc", "[0,0][1,2][3,3]"},
  });
}

TEST(RegexMatch, UnicodeClasses) {
  run_cases({
      // \w: accented letters, combining marks, other scripts, digits, connector punctuation.
      {"\\w+", "café naïve", "[0,5][6,12]"},
      {"\\w+", "e\u0301t\u00e9", "[0,6]"},
      {"\\w+", "Ελλάδα_٣", "[0,15]"},
      {"\\W", "a\u00a0b", "[1,3]"},
      // \s: no-break space, line separator, ideographic space; \S the rest.
      {"\\s+", "a\u00a0\u2028\u3000b", "[1,9]"},
      {"\\S+", "a\u00a0b", "[0,1][3,4]"},
      // \d: any decimal digit, not other numbers.
      {"\\d+", "1२३9", "[0,8]"},
      {"\\d", "Ⅱ²", ""},
      // \b sees accented letters and marks as word characters.
      {"\\bé\\b", "é", "[0,2]"},
      {"\\bx\\b", "«x»", "[2,3]"},
      {"\\bcafé\\b", "un café!", "[3,8]"},
      {"o\\b", "foo\u0301", ""},
      {"\\B", "ab", "[1,1]"},
      // Property classes.
      {"\\pL+", "ΛΘΓΔα1", "[0,10]"},
      {"\\p{Greek}+", "abγδ", "[2,6]"},
      {"\\P{Greek}+", "abγδ", "[0,2]"},
      {"\\p{^Greek}+", "abγδ", "[0,2]"},
      {"[\\p{Lu}\\d]+", "aB1c", "[1,3]"},
      {"\\p{Script=Cyrillic}", "яz", "[0,2]"},
      // . is one code point.
      {".", "☃", "[0,3]"},
      {"[^a]", "😀", "[0,4]"},
  });
}

TEST(RegexMatch, CaseFolding) {
  run_cases({
      {"(?i)k", "kK\u212A", "[0,1][1,2][2,5]"},
      {"(?i)\u212A", "k", "[0,1]"},
      {"(?i)s", "\u017F", "[0,2]"},
      {"(?i)straße", "STRAẞE", "[0,8]"},
      {"(?i)σ", "Σς", "[0,2][2,4]"},
      {"(?i)é", "É", "[0,2]"},
      {"(?i)[a-c]+", "xAbC", "[1,4]"},
      {"(?i)[^a]", "aA", ""},
      {"(?i)\\p{Ll}+", "aBc", "[0,3]"},
      // Flags can be scoped and switched off.
      {"(?i)a(?-i)b", "AB Ab", "[3,5]"},
      {"(?i:a)b", "Ab AB", "[0,2]"},
      {"a(?i)b", "aB AB", "[0,2]"},
      {"(?:a(?i)b)c", "aBc aBC", "[0,3]"},
      // No full folding: ß is not ss.
      {"(?i)ss", "ß", ""},
  });
}

TEST(RegexMatch, ContextBeforeTheStartPosition) {
  struct AtCase {
    const char* pattern;
    const char* text;
    std::size_t start;
    const char* want;
  };
  const AtCase kCases[] = {
      // \b looks at the character before the start position.
      {"\\bcat", "concat cat", 3, "[7,10]"},
      {"\\Bcat", "concat cat", 3, "[3,6]"},
      {"\\b", "ab", 1, "[2,2]"},
      // ^ is the start of the text, not the start of the search.
      {"^a", "aa", 1, ""},
      {"(?m)^a", "a\naa", 1, "[2,3]"},
      {"\\Ab", "ab", 1, ""},
      // A start at the end of the text can still find an empty match.
      {"$", "ab", 2, "[2,2]"},
      // Non-ASCII before the start.
      {"\\bx", "éx x", 2, "[4,5]"},
  };
  for (const AtCase& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " at " + std::to_string(c.start));
    auto re = Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value());
    Captures caps;
    std::string got = re->find_at(c.text, c.start, caps) ? show({caps}) : "";
    EXPECT_EQ(got, c.want);
  }
}

TEST(RegexMatch, RulePatterns) {
  run_cases({
      {"(?i)\\b(the\\s+list\\s+of\\s+\\w+)\\s+are\\b", "The list of items are long",
       "[0,21](0,17)"},
      {"(?i)\\bin\\s+order\\s+to\\b", "café is in order to", "[9,20]"},
      {"(?i)\\bin\\s+order\\s+to\\b", "in order\nto", "[0,11]"},
      {"(?i)\\bin\\s+order\\s+to\\b", "in orderto in  ORDER\u00a0To", "[11,24]"},
      {"[a-z]+,\\s+(however|therefore)\\s+[a-z]+", "It rained, however we went out",
       "[3,21](11,18)"},
      {"(?i)\\b(didn't|don't)\\b[^.]{0,30}\\b(nobody|no one|no\\s+\\w+)\\b",
       "I didn't see nobody there", "[2,19](2,8)(13,19)"},
      {"(?i)\\b(didn't|don't)\\b[^.]{0,30}\\b(nobody|no one|no\\s+\\w+)\\b", "I didn't see. nobody",
       ""},
      {"(?:^|\\.\\s+)(Because|Although)\\s+[^.?!]*[.?!]", "It was late. Because it rained.",
       "[11,31](13,20)"},
      {"(?i)\\b(T|t)here\\s+is\\s+(many|a\\s+few)\\b", "THERE IS MANY reasons",
       "[0,13](0,1)(9,13)"},
      {"(?i)\\bgame[-\\s]changer\\b", "a game-changer and a game changer", "[2,14][21,33]"},
      {"(?i)\\bleverage(?:[ds]|ing)?\\b", "Leveraged leverages leveraging leverage",
       "[0,9][10,19][31,39]"},
  });
}

TEST(RegexMatch, PathologicalPatternsStayCorrect) {
  // Patterns that make backtracking engines explode; here they just give the answer.
  const std::string as(20000, 'a');
  run_cases({
      {"(a*)*b", as.c_str(), ""},
      {"(x+x+)+y", std::string(5000, 'x').c_str(), ""},
      {"[a-z]+,\\s+(however)\\s+[a-z]+", as.c_str(), ""},
      {"(a|aa)+$", (as + "b").c_str(), ""},
  });
  auto re = Regex::compile("(a|aa)+$");
  ASSERT_TRUE(re.has_value());
  EXPECT_EQ(show(re->find_all(as)), "[0,20000](19999,20000)");
}

TEST(RegexMatch, LeftmostFirstEndsPastTheEarliestMatch) {
  // A branch of higher priority decides the match even where a lower one matched earlier.
  run_cases({
      {"a.*b|a", "aaxb a", "[0,4][5,6]"},
      {"abc|a", "ab abc", "[0,1][3,6]"},
      {"\\bvery\\b|\\w+ly", "very quickly every", "[0,4][5,12]"},
      {"(a|ab)(c|bcd)(d*)", "abcd", "[0,4](0,1)(1,4)(4,4)"},
      {"x*?y|x", "xxxy xx", "[0,4][5,6][6,7]"},
      {"(?:\\w+\\s){2}\\w+[.]|\\w{3}", "ab cd ef. abcdefg", "[0,9][10,13][13,16]"},
  });
}

TEST(RegexMatch, SmallDfaCacheGivesTheSameMatches) {
  // With a cache too small for one state the DFA gives up at once and the fallback finds
  // the matches; with room for a few states it flushes again and again (and may give up
  // half-way through a search). Either way the matches are those of the default cache.
  std::string prose;
  for (int i = 0; i < 100; ++i) {
    prose +=
        "The café was very busy; the list of items are long. Because it rained, however "
        "we went out at " +
        std::to_string(i) + " o'clock. ";
  }
  const std::string letters = std::string(3000, 'a') + "b" + std::string(500, 'a');
  struct Subject {
    const char* pattern;
    const std::string* text;
  };
  const Subject subjects[] = {
      {"(?i)\\b(the\\s+list\\s+of\\s+\\w+)\\s+are\\b", &prose},
      {"\\b\\w+\\b[^!]*!|\\bvery\\b", &prose},
      {"(?:\\w+\\s){5}\\w+[.!?]|\\w{30}", &prose},
      {"(?m)^\\w+|\\d+(?:\\s+\\w+)?$", &prose},
      {"[a-z]+,\\s+(however|therefore)\\s+[a-z]+", &prose},
      {"(?i)\\b\\w*[ée]\\w*\\b", &prose},
      {"\\B\\w{3}\\b", &prose},
      {"a.*b|a", &letters},
      {"(a|aa){3,9}b?", &letters},
      {"\\w{1,5}\\b", &letters},
  };
  for (const Subject& subject : subjects) {
    SCOPED_TRACE(subject.pattern);
    auto normal = Regex::compile(subject.pattern);
    ASSERT_TRUE(normal.has_value());
    const std::string want = show(normal->find_all(*subject.text));
    ASSERT_NE(want, "");
    for (std::size_t budget : {std::size_t{0}, std::size_t{600}, std::size_t{3000}}) {
      SCOPED_TRACE(budget);
      auto small = Regex::compile(subject.pattern);
      ASSERT_TRUE(small.has_value());
      small->set_dfa_cache_bytes(budget);
      EXPECT_EQ(show(small->find_all(*subject.text)), want);
      std::vector<Captures> whole = normal->find_all(*subject.text);
      for (Captures& caps : whole) caps.resize(1);
      EXPECT_EQ(show(small->find_all(*subject.text, Report::kWholeMatch)), show(whole));
      // Searches after a fallback and after the budget is raised again still agree.
      EXPECT_EQ(show(small->find_all(*subject.text)), want);
      small->set_dfa_cache_bytes(kDefaultDfaCacheBytes);
      EXPECT_EQ(show(small->find_all(*subject.text)), want);
    }
  }
}

TEST(RegexMatch, MatchStartsFoundBackwardAreThoseOfTheVm) {
  // The start of a match is found by running the pattern reversed from the match end; with
  // no room for the DFA at all, the VM alone finds every match. Both must give the same
  // spans, whole matches only and with groups, from every start position.
  const std::string texts[] = {
      "aaab ab b aab\nab\n\nba a",
      "The café was very busy; however, it's long.\nNo one went out at 12 o'clock.\n",
      "x\ny\n\nxyx yx  xx\n",
      "héé éh hé_é 12ab a1 _ \u212Aelvin",
  };
  const char* const patterns[] = {
      // Alternations whose branches end alike but start at different places.
      "ab|b",
      "b|ab",
      "a+b|b",
      "(?:a|aa)+b",
      "(a|ab)(b|)",
      "x|yx|xyx",
      "(?:yx|x)+",
      // Lazy quantifiers: the leftmost start, not the shortest match.
      "a+?b",
      "a*?b",
      "(a+?)(b?)",
      "\\w+?\\s",
      "[a-z]{2,}?\\b",
      "(?s).+?\\n",
      // Word boundaries on both sides, in both directions, with non-ASCII letters.
      "\\b\\w+\\b",
      "\\B\\w\\b",
      "\\b\\w",
      "\\w\\b",
      "\\bé\\w*",
      "\\w*é\\b",
      "\\B\\w+\\B",
      "(?i)\\bk\\w+",
      // Line and text anchors.
      "(?m)^\\w+",
      "(?m)\\w+$",
      "(?m)^$",
      "(?m)^\\w*$",
      "(?m)^a|b$",
      "\\A\\w+",
      "\\w+\\z",
      "\\A",
      "\\z",
      "(?m)$\\n?^",
      "^(?:\\w+\\s*)*$",
      // Empty matches between the others.
      "a*",
      "\\b",
      "(?:b|)",
      "x*|y",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    auto fast = Regex::compile(pattern);
    auto vm = Regex::compile(pattern);
    ASSERT_TRUE(fast.has_value() && vm.has_value());
    vm->set_dfa_cache_bytes(0);
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      const std::string want = show(vm->find_all(text));
      std::vector<Captures> whole = vm->find_all(text);
      for (Captures& caps : whole) caps.resize(1);
      EXPECT_EQ(show(fast->find_all(text, Report::kWholeMatch)), show(whole));
      EXPECT_EQ(show(fast->find_all(text)), want);
      for (std::size_t start = 0; start <= text.size(); ++start) {
        if (start < text.size() && (text[start] & 0xC0) == 0x80) continue;  // inside a character
        Captures got, expected;
        const bool found = fast->find_at(text, start, got);
        ASSERT_EQ(found, vm->find_at(text, start, expected)) << "from " << start;
        if (found) {
          EXPECT_EQ(show({got}), show({expected})) << "from " << start;
        }
      }
    }
  }
  // A few whose start is easy to get wrong, written out.
  run_cases({
      {"a+?b", "caaab", "[1,5]"},
      {"(?:a|aa)+b", "aaab", "[0,4]"},
      {"x|yx|xyx", "xyx", "[0,1][1,3]"},
      {"\\b\\w+?\\b", "ab cd", "[0,2][3,5]"},
      {"(?m)^a|b$", "ab\nb", "[0,1][1,2][3,4]"},
      {"\\B\\w\\b", "hé é", "[1,3]"},
  });
}

TEST(RegexMatch, BackwardScanGivesUpWhereItsStatesDoNotFit) {
  // Forward, this pattern needs few states: the first thread matches early and the rest
  // is one loop. Backward from the end of a long match of random a and b, the reversed
  // pattern keeps a thread for each 'a' of the last nine characters: hundreds of states,
  // which thrash a small cache, so that scan gives up and the VM finds the start.
  std::string text = "xx bbbbbbbba";
  unsigned seed = 7;
  for (int i = 0; i < 4000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += (seed >> 16) & 1 ? 'a' : 'b';
  }
  text += ". bbbbbbbbab";
  for (std::size_t budget : {std::size_t{4000}, std::size_t{8000}, std::size_t{16000}}) {
    SCOPED_TRACE(budget);
    auto re = Regex::compile("[ab]{8}a([ab]*)");
    ASSERT_TRUE(re.has_value());
    re->set_dfa_cache_bytes(budget);
    EXPECT_EQ(show(re->find_all(text)), "[3,4012](12,4012)[4014,4024](4023,4024)");
    EXPECT_EQ(show(re->find_all(text, Report::kWholeMatch)), "[3,4012][4014,4024]");
  }
}

TEST(RegexMatch, WholeMatchesWithoutGroups) {
  // Asked for the whole matches only, an iteration gives one span per match: the same
  // spans as group 0 of the full report, also where a group's choice decides the match end.
  const std::string text = "The list of items are long; aab ab a. ab abc, xyz then 12 34 56";
  for (const char* pattern :
       {"(?i)\\b(the\\s+list\\s+of\\s+\\w+)\\s+are\\b", "(a+)(b)?|(x)", "(ab|a)(c|bcd)?",
        "(\\d+)\\s+(\\d+)|(\\w+)", "(a*)*?b?", "(?m)(^|\\s)(\\w)"}) {
    SCOPED_TRACE(pattern);
    auto re = Regex::compile(pattern);
    ASSERT_TRUE(re.has_value());
    std::vector<Captures> full = re->find_all(text);
    ASSERT_FALSE(full.empty());
    for (Captures& caps : full) caps.resize(1);
    EXPECT_EQ(show(re->find_all(text, Report::kWholeMatch)), show(full));
  }
}

TEST(RegexSetMatch, EachPatternGetsItsOwnMatches) {
  // More than eight patterns with start tests (two groups share marking passes), mixed with
  // patterns searched on their own; some report whole matches only.
  const char* const patterns[] = {
      "(?i)\\bin\\s+order\\s+to\\b",
      "(?i)\\b(could|would)\\s+of\\b",
      "\\d+",
      "(?i)\\b(very|really)\\s+(\\w+)",
      "it's|its'",
      "(?i)\\bas\\s+(?:is|it)\\b",
      "(?m)^\\w+",
      "(?i)\\bkelvin\\b",
      "\\bé\\w*",
      "(?i)\\b(the)\\s+(\\w+)",
      "_x\\d?",
      "(?i)\\bnobody\\b",
      "(?i)\\b(a|an)\\s+(\\w)",
      "x*",
  };
  std::string text;
  for (int i = 0; i < 50; ++i) {
    text +=
        "In order to win, it's very good; as is the café élan of 12 kelvin, \u212Aelvin.\n"
        "They would of gone, really fast: nobody saw an owl _x1 or a _x. ";
  }
  RegexSet set;
  std::vector<Regex> alone;
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    auto re = Regex::compile(patterns[i]);
    ASSERT_TRUE(re.has_value()) << patterns[i];
    alone.push_back(std::move(*re));
    re = Regex::compile(patterns[i]);
    EXPECT_EQ(set.add(std::move(*re), i % 3 == 0 ? Report::kWholeMatch : Report::kGroups), i);
  }
  ASSERT_EQ(set.size(), std::size(patterns));
  long with_start_test = 0;
  for (std::size_t i = 0; i < set.size(); ++i) with_start_test += set.shares_marks(i) ? 1 : 0;
  EXPECT_GT(with_start_test, 8);
  EXPECT_LT(with_start_test, static_cast<long>(std::size(patterns)));
  const std::vector<std::vector<Captures>> found = set.find_all(text);
  ASSERT_EQ(found.size(), std::size(patterns));
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    SCOPED_TRACE(patterns[i]);
    std::vector<Captures> want = alone[i].find_all(text);
    EXPECT_FALSE(want.empty());
    if (i % 3 == 0) {
      for (Captures& caps : want) caps.resize(1);
    }
    EXPECT_EQ(show(found[i]), show(want));
  }
  // Split where `split_at` says, the two ranges, searched on two threads at once, find the same.
  for (std::size_t k = 0; k <= set.size(); ++k) {
    const std::size_t at = set.split_at(k);
    SCOPED_TRACE(at);
    ASSERT_GE(at, k);
    ASSERT_LE(at, set.size());
    std::vector<std::vector<Captures>> after;
    std::thread other([&] { after = set.find_all(text, at, set.size()); });
    const std::vector<std::vector<Captures>> before = set.find_all(text, 0, at);
    other.join();
    ASSERT_EQ(before.size() + after.size(), found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
      EXPECT_EQ(show(i < at ? before[i] : after[i - at]), show(found[i])) << patterns[i];
    }
  }
  // The set can be searched again, over another text.
  const std::vector<std::vector<Captures>> short_text = set.find_all("it's 42");
  EXPECT_EQ(show(short_text[2]), "[5,7]");
  EXPECT_EQ(show(short_text[4]), "[0,4]");
  EXPECT_EQ(show(short_text[0]), "");
}

// The shared marking pass also tests the bytes where a match's third and fourth characters
// begin, when the ones before are ASCII and such a character always follows: "th" followed by
// anything but the pattern's third letter is not marked, nor "the" followed by anything but
// white space. Where a match can be shorter, or a character may be beyond ASCII, every place
// the bytes before allow stays marked, up to the text's last bytes; and the matches are those
// of each pattern alone.
TEST(RegexSetMatch, MarksTestTheThirdAndFourthBytesWhereEveryMatchHasThem) {
  struct Case {
    const char* pattern;
    const char* text;
    const char* marked;  // '^' under each marked character
  };
  const Case kCases[] = {
      {"(?i)\\bthe\\s+cat", "the cat, this THE\u00a0cat then the",
       "^             ^               "},
      // Three letters: a fourth is not tested.
      {"\\bthe\\b", "the them th", "^   ^      "},
      // A two-letter match: no third byte is needed, to the very end.
      {"\\b(?:ab|abc)\\b", "ab abx abc ab", "^  ^   ^   ^ "},
      // The second character may be two bytes: the third byte could be its second.
      {"\\ba[bé]c", "abc aéc abx", "^   ^   ^  "},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    SCOPED_TRACE(c.text);
    auto re = Regex::compile(c.pattern);
    ASSERT_TRUE(re.has_value());
    auto alone = Regex::compile(c.pattern);
    RegexSet set;
    set.set_mark_min_text(0);
    set.add(std::move(*re));
    ASSERT_TRUE(set.shares_marks(0));
    std::vector<std::uint8_t> marks;
    if (!set.mark_starts(c.text, 0, marks)) GTEST_SKIP() << "no AVX2 here";
    std::string shown(marks.size(), ' ');
    for (std::size_t i = 0; i < marks.size(); ++i) shown[i] = marks[i] != 0 ? '^' : ' ';
    // The expected line counts bytes: widen it over the two-byte characters.
    std::string want;
    const std::string_view text = c.text;
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
      const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
      want += continuation ? ' ' : c.marked[k++];
    }
    EXPECT_EQ(shown, want);
    EXPECT_EQ(show(set.find_all(c.text)[0]), show(alone->find_all(c.text)));
  }
}

// Former bugs.
TEST(RegexMatch, FormerBugs) {
  run_cases({
      // The prefilter's literal must not hide matches that use a non-ASCII case variant:
      // "k" under (?i) also matches the Kelvin sign, so it cannot be a byte literal.
      {"(?i)kelvin", "\u212Aelvin", "[0,8]"},
      {"(?i)\\bclass\\b", "CLA\u017FS", "[0,6]"},
      // The required-literal cache must not survive a change of text at the same address.
      {"(?i)xyz", "abc xyz XYZ", "[4,7][8,11]"},
      // A first-byte skip must recompute the word context of the new position.
      {"\\bab", "xab ab", "[4,6]"},
      // A word boundary before a character that is not a word character holds after a
      // word character: the word-start prefilter must not skip those positions.
      {"\\b«", "x«", "[1,3]"},
      {"\\b[é«]", "x« xé", "[1,3]"},
      {"\\b(?:«|é)", "x«", "[1,3]"},
      // Multi-byte first bytes.
      {"é+", "aéé", "[1,5]"},
      {"[é☃]", "x☃", "[1,4]"},
  });
  // Reusing one Regex over different texts (scratch space and literal cache are reused).
  auto re = Regex::compile("(?i)\\bneedle\\b");
  ASSERT_TRUE(re.has_value());
  std::string a = "no needle here, a NEEDLE there";
  EXPECT_EQ(show(re->find_all(a)), "[3,9][18,24]");
  a.replace(3, 6, "straws");
  EXPECT_EQ(show(re->find_all(a)), "[18,24]");
  EXPECT_EQ(show(re->find_all("haystack")), "");
  // A text without the required literal, then other bytes at the same address and of the
  // same size: the "no literal here" answer must not be reused.
  std::string buf = "no match";
  EXPECT_EQ(show(re->find_all(buf)), "");
  buf.replace(0, 8, "a needle");
  EXPECT_EQ(show(re->find_all(buf)), "[2,8]");
  Captures caps;
  buf.replace(0, 8, "no match");
  EXPECT_FALSE(re->find_at(buf, 0, caps));
  buf.replace(0, 8, "a needle");
  ASSERT_TRUE(re->find_at(buf, 0, caps));
  EXPECT_EQ(show({caps}), "[2,8]");
}

TEST(RegexImage, ALoadedPatternIsTheCompiledOne) {
  // Groups, case folding beyond ASCII, classes, anchors and word tests, a required literal,
  // two-byte start tests: every part of a program must come back from its bytes.
  const char* const patterns[] = {
      "(?i)\\b(the\\s+list\\s+of\\s+\\w+)\\s+are\\b",
      "(?i)\\bk\\w+",
      "(?P<first>a+)(?P<second>b*)c",
      "(?m)^\\s*[-*]\\s+\\p{Greek}+$",
      "x|yx|xyx",
      "\\Aab\\z",
      "[^a-c]{2,3}?",
      "",
  };
  const std::string texts[] = {
      "The list of items are long. KELVIN \u212Aelvin kilo",
      "aaabbc ac bc\n - \u03b1\u03b2\n* x\nxyx yx",
      "ab",
  };
  for (const char* pattern : patterns) {
    SCOPED_TRACE(pattern);
    auto compiled = Regex::compile(pattern);
    ASSERT_TRUE(compiled.has_value());
    const std::string image = compiled->save();
    auto loaded = Regex::load(pattern, image);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    EXPECT_EQ(loaded->save(), image);
    EXPECT_EQ(loaded->dump(), compiled->dump());
    EXPECT_EQ(loaded->group_count(), compiled->group_count());
    for (const std::string& text : texts) {
      SCOPED_TRACE(text);
      EXPECT_EQ(show(loaded->find_all(text)), show(compiled->find_all(text)));
      // Whole matches find their starts with the reversed pattern, made from the text.
      EXPECT_EQ(show(loaded->find_all(text, Report::kWholeMatch)),
                show(compiled->find_all(text, Report::kWholeMatch)));
    }
    // Bytes that are not aligned for the classes' ranges (which are then copied).
    const std::string shifted = "." + image;
    auto copied = Regex::load(pattern, std::string_view(shifted).substr(1));
    ASSERT_TRUE(copied.has_value());
    EXPECT_EQ(copied->save(), image);
    EXPECT_EQ(show(copied->find_all(texts[0])), show(compiled->find_all(texts[0])));
    // Bytes cut short anywhere, or with more after them, are not a compiled pattern.
    for (std::size_t cut : {std::size_t{0}, std::size_t{1}, image.size() / 2, image.size() - 1}) {
      EXPECT_FALSE(Regex::load(pattern, std::string_view(image).substr(0, cut)).has_value())
          << "cut at " << cut;
    }
    EXPECT_FALSE(Regex::load(pattern, image + '\0').has_value());
    // The instructions are read when the first search needs them; bytes there that are not
    // a program (an instruction count beyond the bytes) leave the pattern compiled anew.
    std::string broken = image;
    std::size_t body = 0;
    for (std::size_t at = 0; body == 0 && at + 16 <= image.size(); ++at) {
      std::uint64_t size = 0;  // the body's size, which the head ends with
      std::memcpy(&size, image.data() + at, 8);
      if (size == image.size() - at - 8) body = at + 8;
    }
    ASSERT_NE(body, 0u);
    std::memset(broken.data() + body, 0xFF, 8);
    auto mended = Regex::load(pattern, broken);
    ASSERT_TRUE(mended.has_value());
    EXPECT_EQ(mended->save(), image);
    EXPECT_EQ(show(mended->find_all(texts[1])), show(compiled->find_all(texts[1])));
  }
}

}  // namespace
}  // namespace mendwise::regex
