// The framer: the input stream cut into message bodies, and every way a client can get the
// framing wrong answered with one fault, after which the following messages come through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

using Kind = Frame::Kind;

// Builds a well-formed message: a header giving the body's byte count, the CR LF CR LF that ends
// the header, then the body. For example, "{}" gives "Content-Length: 2\r\n\r\n{}".
std::string framed(const std::string& body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Expected frames are aggregates of kind, body text and length. Only TooLarge frames carry a
// length here, so Body and BadHeader set it to 0.
Frame body(std::string text) { return Frame{Kind::Body, std::move(text), 0}; }
Frame bad() { return Frame{Kind::BadHeader, {}, 0}; }
Frame too_large(std::size_t length) { return Frame{Kind::TooLarge, {}, length}; }

// Renders frames as one string so that a failing comparison prints the whole sequence. For
// example, {body("{}"), bad()} becomes "body[{}] bad-header ". Lengths are printed only for
// TooLarge and bodies only for Body, so the comparison ignores the other fields of those kinds.
std::string describe(const std::vector<Frame>& frames) {
  std::string out;
  for (const Frame& f : frames) {
    switch (f.kind) {
      case Kind::Body:
        out += "body[" + f.body + "] ";
        break;
      case Kind::BadHeader:
        out += "bad-header ";
        break;
      case Kind::TooLarge:
        out += "too-large(" + std::to_string(f.length) + ") ";
        break;
    }
  }
  return out;
}

/// Every frame of `stream` fed in pieces of `piece` bytes.
std::vector<Frame> frames_of(const std::string& stream, std::size_t piece,
                             std::size_t max_body = 64) {
  // Each call uses a fresh framer, and its default limit of 64 bytes is the one the over-the-limit
  // cases are written against.
  Framer framer(max_body);
  std::vector<Frame> frames;
  // substr clamps the last piece, so a 10-byte stream fed in pieces of 7 arrives as 7 bytes and
  // then 3.
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    // After every piece, next() is drained until it returns nothing, so one piece may yield
    // several frames or none.
    framer.feed(std::string_view(stream).substr(at, piece));
    while (auto f = framer.next()) frames.push_back(*f);
  }
  return frames;
}

// The 44-byte message that must come through after each fault, kept under the 64-byte limit.
const std::string kValid = R"({"jsonrpc":"2.0","id":7,"method":"shutdown"})";

// One scenario: a raw input stream and the frames it must yield whatever the piece size.
struct Case {
  const char* name;
  std::string stream;
  std::vector<Frame> frames;
};

// The wrong-length cases expect the framer to stop at a following header. A length of 3 or 60 over
// "{}" still yields "{}" and then every later message. A length of 1 yields "{", and the stray "}"
// never shows up as a frame.
const Case kCases[] = {
    // Good framing.
    {"one message", framed("{}"), {body("{}")}},
    {"two in a row", framed("{}") + framed(kValid), {body("{}"), body(kValid)}},
    {"other fields, any case, blanks around the value",
     "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\ncontent-LENGTH:\t2 \r\n\r\n{}",
     {body("{}")}},
    {"empty body", framed(""), {body("")}},
    {"blank lines between messages are skipped",
     "\r\n\n" + framed("{}") + "\r\n" + framed(kValid),
     {body("{}"), body(kValid)}},
    {"line feeds alone end the header lines",
     "Content-Length: 2\n\n{}" + framed(kValid),
     {body("{}"), body(kValid)}},
    {"a body holding header-like text and blank lines is not cut",
     framed("{\r\n\"text\": \"Content-Length: 5\\r\\n\\r\\nx\"\r\n\r\n}") + framed(kValid),
     {body("{\r\n\"text\": \"Content-Length: 5\\r\\n\\r\\nx\"\r\n\r\n}"), body(kValid)}},

    // A header without a usable length: one fault, then the next message.
    {"no Content-Length",
     "Content-Type: x\r\n\r\n{\"id\":1}" + framed(kValid),
     {bad(), body(kValid)}},
    {"negative", "Content-Length: -8\r\n\r\n{\"id\":1}" + framed(kValid), {bad(), body(kValid)}},
    {"not a number",
     "Content-Length: eight\r\n\r\n{\"id\":1}" + framed(kValid),
     {bad(), body(kValid)}},
    {"too many digits",
     "Content-Length: 123456789012345678901234567890\r\n\r\n{}" + framed(kValid),
     {bad(), body(kValid)}},
    {"number and junk", "Content-Length: 2x\r\n\r\n{}" + framed(kValid), {bad(), body(kValid)}},
    {"the fault's body holds the name in another case",
     "Content-Length: x\r\n\r\n{\"a\":\"content-length\"}" + framed(kValid),
     {bad(), body(kValid)}},
    {"a header line with junk only", "Junk\r\n\r\n" + framed(kValid), {bad(), body(kValid)}},

    // A wrong length.
    {"one byte too long",
     "Content-Length: 3\r\n\r\n{}" + framed(kValid),
     {body("{}"), body(kValid)}},
    {"far too long",
     "Content-Length: 60\r\n\r\n{}" + framed(kValid) + framed(kValid),
     {body("{}"), body(kValid), body(kValid)}},
    {"one byte too short",
     "Content-Length: 1\r\n\r\n{}" + framed(kValid),
     {body("{"), body(kValid)}},
    {"the empty line missing", "Content-Length: 2\r\n{}" + framed(kValid), {body(kValid)}},
    {"junk before a header", "junk\r\nmore junk" + framed(kValid), {body(kValid)}},

    // Over the limit (64 bytes here): answered at once, skipped unread.
    {"over the limit",
     "Content-Length: 65\r\n\r\n" + std::string(65, 'x') + framed(kValid),
     {too_large(65), body(kValid)}},
    {"at the limit", framed(std::string(64, 'x')), {body(std::string(64, 'x'))}},
    {"announced far larger than sent",
     "Content-Length: 1000000000000\r\n\r\n{}" + framed(kValid),
     {too_large(1000000000000), body(kValid)}},
    {"the largest length",
     "Content-Length: 18446744073709551615\r\n\r\n{}" + framed(kValid),
     {too_large(18446744073709551615u), body(kValid)}},
};

// Every case runs three ways: the whole stream in one piece, byte by byte, and in 7-byte pieces.
// Any state kept between feed calls, such as a header line or a CR split from its LF, must give
// the same frames each way.
TEST(Framer, CutsTheStreamAndRecovers) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // All at once and byte by byte give the same frames.
    for (const std::size_t piece : {c.stream.size(), std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      // A failure reports both the case name and the piece size through the two scoped traces.
      EXPECT_EQ(describe(frames_of(c.stream, piece)), describe(c.frames));
    }
  }
}

TEST(Framer, AHeaderThatNeverEndsIsAFault) {
  // 70000 bytes with no line break, more than the 65536 of one piece, followed by a blank line and
  // a valid message.
  const std::string stream = std::string(70000, 'x') + "\r\n\r\n" + framed(kValid);
  // The first 65536-byte piece holds no line end at all. Exactly one BadHeader is expected, and
  // then the valid message.
  EXPECT_EQ(describe(frames_of(stream, 1 << 16)), describe({bad(), body(kValid)}));
  // Nor does one of many short lines grow without bound.
  Framer framer;
  std::vector<Frame> frames;
  // 100000 lines of "x: y\r\n", 600000 bytes in all, form a header that never reaches its blank
  // line.
  for (int i = 0; i < 100000; ++i) {
    framer.feed("x: y\r\n");
    while (auto f = framer.next()) frames.push_back(*f);
  }
  // The buffer must stay at or below 1 << 18 = 262144 bytes, under half of what was fed.
  EXPECT_LE(framer.buffered(), std::size_t{1} << 18);
  ASSERT_FALSE(frames.empty());
  // Only the first frame is checked, because the stream continues past the fault.
  EXPECT_EQ(frames[0].kind, Kind::BadHeader);
}

// A body over the limit is dropped as it comes: the framer never holds it.
TEST(Framer, SkipsALargeBodyWithoutHoldingIt) {
  // A limit of 1 << 20 = 1048576 bytes.
  Framer framer(1 << 20);
  // 200 << 20 = 209715200 bytes. This is an exact multiple of the 65536-byte piece, so the loop
  // below sends precisely 3200 pieces.
  const std::size_t length = std::size_t{200} << 20;
  framer.feed("Content-Length: " + std::to_string(length) + "\r\n\r\n");
  // The TooLarge frame must come as soon as the header is complete, before any body byte is sent.
  auto first = framer.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(describe({*first}), describe({too_large(length)}));
  const std::string piece(1 << 16, 'x');
  std::size_t most = 0;
  for (std::size_t sent = 0; sent < length; sent += piece.size()) {
    framer.feed(piece);
    // While the announced bytes are being skipped, no frame is produced.
    EXPECT_FALSE(framer.next());
    most = std::max(most, framer.buffered());
  }
  // At most three pieces (196608 bytes) may be buffered at any time, far below the 200 MiB
  // announced.
  EXPECT_LE(most, std::size_t{3} << 16);
  // Right after the last skipped byte, the next message must come through whole.
  framer.feed(framed(kValid));
  auto after = framer.next();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, kValid);
}

}  // namespace
}  // namespace mendwise::lsp
