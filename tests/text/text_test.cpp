#include "text/text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace mendwise::text {
namespace {

TEST(Utf8, Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case kCases[] = {
      {"", true},
      {"plain ascii, long enough to take the eight-byte path", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xC3", false},              // truncated
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"abcdefgh\xFF", false},
      {std::string("a\0b", 3), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

TEST(Lower, FullUnicodeLowerCasing) {
  EXPECT_EQ(to_lower("HeLLo"), "hello");
  EXPECT_EQ(to_lower("CAF\xC3\x89"), "caf\xC3\xA9");
  EXPECT_EQ(to_lower("\xC4\xB0"), "i\xCC\x87");  // İ becomes i + combining dot
  // Final sigma: ΟΔΟΣ -> οδος with ς at the end.
  EXPECT_EQ(to_lower("\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"), "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82");
}

TEST(Properties, Classes) {
  EXPECT_TRUE(is_alphabetic(U'\u00E9'));
  EXPECT_FALSE(is_alphabetic(U'1'));
  EXPECT_TRUE(is_numeric(U'7'));
  EXPECT_TRUE(is_numeric(U'\u00BD'));  // ½ is No
  EXPECT_TRUE(is_white_space(U'\u00A0'));
  EXPECT_FALSE(is_white_space(U'\u200B'));
  EXPECT_TRUE(is_uppercase(U'\u00C9'));
  EXPECT_FALSE(is_uppercase(U'\''));
}

TEST(Trim, UnicodeWhiteSpace) {
  EXPECT_EQ(trim("  \t\n a b \xC2\xA0\xE3\x80\x80"), "a b");
  EXPECT_EQ(trim(" \xC2\xA0 "), "");
  EXPECT_EQ(trim("\xC3\xA9"), "\xC3\xA9");
  // Bytes that are not UTF-8 stay, and nothing is read past the end of a cut character.
  EXPECT_EQ(trim(" \xC2"), "\xC2");
  EXPECT_EQ(trim("\xE2\x80 "), "\xE2\x80");
  EXPECT_EQ(trim("\x80\xA0 x \xC2"), "\x80\xA0 x \xC2");
  EXPECT_EQ(trim("\xA0\xC2\xA0"), "\xA0");
}

TEST(SplitLines, LineFeedsEndLinesAndTakeTheirCarriageReturn) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string_view text;
    Lines expected;
  };
  const Case kCases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\nb", {"a", "", "b"}},
      // Only the carriage return before a line feed goes; a lone or final one stays.
      {"a\rb\n", {"a\rb"}},
      {"a\r", {"a\r"}},
      {"a\r\r\n", {"a\r"}},
      {"\r\n", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(split_lines(c.text), c.expected);
  }
}

TEST(Decode, RoundTripsEveryLength) {
  for (char32_t c : {U'a', U'\u00E9', U'\u2192', U'\U0001F600'}) {
    std::string s;
    append_utf8(s, c);
    std::size_t pos = 0;
    EXPECT_EQ(decode(s, pos), c);
    EXPECT_EQ(pos, s.size());
    EXPECT_EQ(sequence_length(static_cast<unsigned char>(s[0])), s.size());
  }
  EXPECT_FALSE(is_char_boundary("\xC3\xA9", 1));
  EXPECT_TRUE(is_char_boundary("\xC3\xA9", 2));
}

}  // namespace
}  // namespace mendwise::text
