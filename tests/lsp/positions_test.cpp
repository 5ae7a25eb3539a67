#include <gtest/gtest.h>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

// Bytes: "Caf" é(3-4) " " 😀(6-9) " x" CR LF(12-13) "b" CR(15) "c" LF(17); 18 in all.
constexpr std::string_view kText = "Caf\xC3\xA9 \xF0\x9F\x98\x80 x\r\nb\rc\n";

TEST(LineIndex, OffsetsToPositions) {
  struct Case {
    std::size_t offset;
    Position utf8, utf16;
  };
  const Case kCases[] = {
      {0, {0, 0}, {0, 0}},   {3, {0, 3}, {0, 3}},
      {4, {0, 3}, {0, 3}},  // inside é: the place before it
      {5, {0, 5}, {0, 4}},   {6, {0, 6}, {0, 5}},
      {8, {0, 6}, {0, 5}},    // inside the emoji
      {10, {0, 10}, {0, 7}},  // the emoji is two UTF-16 units
      {11, {0, 11}, {0, 8}}, {12, {0, 12}, {0, 9}},
      {13, {0, 12}, {0, 9}},  // between CR and LF: the end of the line
      {14, {1, 0}, {1, 0}},  {15, {1, 1}, {1, 1}},
      {16, {2, 0}, {2, 0}},  // after a lone CR
      {17, {2, 1}, {2, 1}},  {18, {3, 0}, {3, 0}},
      {99, {3, 0}, {3, 0}},
  };
  const LineIndex index(kText);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(index.position(c.offset, Encoding::Utf8), c.utf8);
    EXPECT_EQ(index.position(c.offset, Encoding::Utf16), c.utf16);
  }
}

TEST(LineIndex, PositionsToOffsets) {
  struct Case {
    Position position;
    Encoding encoding;
    std::size_t offset;
  };
  const Case kCases[] = {
      {{0, 4}, Encoding::Utf16, 5},    {{0, 5}, Encoding::Utf8, 5},
      {{0, 4}, Encoding::Utf8, 3},   // inside é: its start
      {{0, 6}, Encoding::Utf16, 6},  // between the surrogates: the emoji's start
      {{0, 7}, Encoding::Utf16, 10},   {{0, 8}, Encoding::Utf8, 6},
      {{0, 100}, Encoding::Utf16, 12},  // past the line's end: before its CR LF
      {{1, 5}, Encoding::Utf8, 15},    {{2, 1}, Encoding::Utf16, 17},
      {{3, 0}, Encoding::Utf16, 18},   {{7, 3}, Encoding::Utf8, 18},  // past the last line: the end
  };
  const LineIndex index(kText);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.position.line << ":" << c.position.character);
    EXPECT_EQ(index.offset(c.position, c.encoding), c.offset);
  }
}

TEST(LineIndex, EveryCharacterStartRoundTrips) {
  const LineIndex index(kText);
  for (std::size_t offset = 0; offset <= kText.size(); ++offset) {
    const bool continuation =
        offset < kText.size() && (static_cast<unsigned char>(kText[offset]) & 0xC0) == 0x80;
    if (continuation || offset == 13) continue;  // 13: the LF of CR LF
    for (Encoding encoding : {Encoding::Utf8, Encoding::Utf16}) {
      SCOPED_TRACE(offset);
      EXPECT_EQ(index.offset(index.position(offset, encoding), encoding), offset);
    }
  }
}

TEST(LineIndex, EmptyText) {
  const LineIndex index("");
  EXPECT_EQ(index.position(0, Encoding::Utf16), (Position{0, 0}));
  EXPECT_EQ(index.offset({0, 5}, Encoding::Utf16), 0u);
  EXPECT_EQ(index.offset({2, 0}, Encoding::Utf8), 0u);
}

/// Every offset's position and line in `index` and in an index made afresh for `text`.
void expect_same_lines(const LineIndex& index, std::string_view text) {
  const LineIndex fresh(text);
  for (std::size_t offset = 0; offset <= text.size(); ++offset) {
    SCOPED_TRACE(offset);
    ASSERT_EQ(index.position(offset, Encoding::Utf16), fresh.position(offset, Encoding::Utf16));
    ASSERT_EQ(index.line(offset), fresh.line(offset));
  }
  ASSERT_EQ(index.offset({fresh.line(text.size()) + 1, 0}, Encoding::Utf8), text.size());
}

TEST(LineIndex, EditsKeepTheLinesOfTheEditedText) {
  // Edits that make, join and split line breaks: a CR before an inserted LF, an LF after a
  // removed CR, text at the start and the end.
  struct Case {
    std::string_view text;
    std::size_t begin, end;
    std::string_view inserted;
  };
  const Case kCases[] = {
      {"ab\ncd\n", 1, 1, "x"}, {"ab\ncd\n", 2, 3, ""},      {"ab\rcd", 3, 3, "\n"},
      {"ab\r\ncd", 3, 4, ""},  {"ab\r\ncd", 2, 3, ""},      {"ab\rcd", 2, 3, "\r\n\n"},
      {"", 0, 0, "a\nb\rc"},   {"a\nb\nc\nd", 1, 6, "\r"},  {"a\nb", 3, 3, "\n\n"},
      {"a\r", 2, 2, "\n"},     {"x\n\ny\n\nz\n", 0, 8, ""}, {"one\ntwo\n", 4, 4, "\xC3\xA9\r"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.text) << " " << c.begin << "-"
                                    << c.end << " " << testing::PrintToString(c.inserted));
    std::string text(c.text);
    LineIndex index(text);
    text.replace(c.begin, c.end - c.begin, c.inserted);
    index.replace(text, c.begin, c.end, c.begin + c.inserted.size());
    expect_same_lines(index, text);
  }
}

TEST(LineIndex, ManyEditsInARowKeepTheLines) {
  const std::string_view kPieces[] = {"a", "\n", "\r", "\r\n", "b c", "\n\n", ""};
  std::string text = "first\nsecond\r\nthird\rfourth\n";
  LineIndex index(text);
  std::size_t seed = 7;
  auto next = [&](std::size_t n) {
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(seed >> 33) % n;
  };
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const std::size_t begin = next(text.size() + 1);
    const std::size_t end = std::min(text.size(), begin + next(4));
    const std::string_view inserted = kPieces[next(std::size(kPieces))];
    text.replace(begin, end - begin, inserted);
    index.replace(text, begin, end, begin + inserted.size());
    expect_same_lines(index, text);
  }
}

}  // namespace
}  // namespace mendwise::lsp
