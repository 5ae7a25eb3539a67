/*
 * Checks the review dialogue and the splicing of accepted changes. interactive_review prints each
 * finding with its context to an error stream, reads one answer per finding from an input stream
 * and returns the accepted findings in review order; apply_selected then writes their suggestions
 * into the text. review_diff_findings and apply_selected_sentences do the same for findings whose
 * offset is a sentence number, choosing per sentence between an original and a humanized text.
 * Answers come from fmemopen or /dev/null and the dialogue goes to an open_memstream buffer, so
 * whole outputs are compared byte for byte, while /dev/full and a write-only stream drive the
 * error paths.
 */
#include "app/review.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "rules/rules.h"

namespace mendwise {
namespace {

// Bold red marks the matched span and bold green its replacement in the context lines; each is
// followed by the reset sequence.
const std::string kRed = "\x1b[1;31m";
const std::string kGreen = "\x1b[1;32m";
const std::string kReset = "\x1b[0m";

// `original` is only what the dialogue shows and need not equal the input bytes at `offset`; the
// cases below pass "?" for a span inside a character.
Finding finding(std::size_t offset, std::size_t length, std::string original,
                std::optional<std::string> suggestion,
                RuleSeverity severity = RuleSeverity::Warning, std::string description = "Fix it",
                std::string rule_id = "test-rule") {
  Finding m;
  m.rule_id = std::move(rule_id);
  m.severity = severity;
  m.description = std::move(description);
  m.offset = offset;
  m.length = length;
  m.original = std::move(original);
  m.suggestion = std::move(suggestion);
  return m;
}

// Answers come from a memory stream (or /dev/null for no input at all); the dialogue goes
// into a growing memory stream.
struct Dialogue {
  // Holds interactive_review's result: either the accepted findings or the Error that ended the
  // review.
  std::expected<std::vector<Finding>, Error> accepted;
  std::string err;
};

// fmemopen reads the caller's buffer in place, so `answers` must outlive the stream; an empty
// string opens /dev/null instead, which gives end of input at the first read.
std::FILE* answers_stream(std::string& answers) {
  if (answers.empty()) return std::fopen("/dev/null", "r");
  return fmemopen(answers.data(), answers.size(), "r");
}

// `answers` is taken by value so that its buffer lives until `in` is closed.
Dialogue review(std::string_view input, const std::vector<Finding>& findings, std::string answers,
                bool verbose = false) {
  std::FILE* in = answers_stream(answers);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  Dialogue d{interactive_review(input, findings, verbose, in, err), {}};
  // open_memstream sets buffer and size only on flush or close, so the error stream is closed
  // before they are read.
  std::fclose(err);
  std::fclose(in);
  d.err.assign(buffer, size);
  std::free(buffer);
  return d;
}

// For example closing(1, 2) is "\nAccepted 1/2 changes.\n", the line that ends a dialogue over at
// least one finding.
std::string closing(std::size_t accepted, std::size_t total) {
  return "\nAccepted " + std::to_string(accepted) + "/" + std::to_string(total) + " changes.\n";
}

// The two context lines of a review of one finding.
std::string context_lines(std::string_view input, const Finding& m) {
  // One rejected finding gives one prompt; the slice from "  Context: " to "  Apply?" is the two
  // context lines with their line feeds, and "<missing>" makes a lost marker show in the failure
  // message.
  Dialogue d = review(input, {m}, "n\n");
  const std::size_t begin = d.err.find("  Context: ");
  const std::size_t end = d.err.find("  Apply?");
  if (begin == std::string::npos || end == std::string::npos) return "<missing>";
  return d.err.substr(begin, end - begin);
}

// Finding i is the single letter at byte 2i of "a b c d e", so the offsets are 0, 2, 4, 6 and 8,
// each with its capital letter as the suggestion.
std::vector<Finding> five_findings() {
  std::vector<Finding> findings;
  for (std::size_t i = 0; i < 5; ++i) {
    findings.push_back(finding(i * 2, 1, std::string(1, static_cast<char>('a' + i)),
                               std::string(1, static_cast<char>('A' + i))));
  }
  return findings;
}

// ---------------------------------------------------------------------------------------------
// The whole dialogue

TEST(InteractiveReview, WholeDialogueByteForByte) {
  // "has" is bytes 2..4, "a" is byte 6 and "apple" is bytes 8..12.
  const std::string input = "I has a apple.";
  const std::vector<Finding> findings = {
      finding(2, 3, "has", "have", RuleSeverity::Error, "Subject-verb agreement", "sv-agree"),
      finding(6, 1, "a", "an", RuleSeverity::Warning, "Article before a vowel", "article"),
      finding(8, 5, "apple", std::nullopt, RuleSeverity::Suggestion, "Consider a pear", "fruit"),
  };
  // The third answer is an empty line, which accepts; verbose adds the Rule line to each finding.
  Dialogue d = review(input, findings, "y\nn\n\n", /*verbose=*/true);
  ASSERT_TRUE(d.accepted.has_value());
  // The finding without a suggestion is accepted too, and the accepted ones come back in review
  // order.
  EXPECT_EQ(*d.accepted, (std::vector<Finding>{findings[0], findings[2]}));
  EXPECT_EQ(d.err,
            "\n1/3 \u2717 [error] Subject-verb agreement\n"
            "  Rule: sv-agree\n"
            "  has\u2192 have\n"
            "  Context: I " +
                kRed + "has" + kReset +
                "\n"
                "  I " +
                kGreen + "have" + kReset +
                "\n"
                "  Apply? [Y/n/a/q] "
                "\n2/3 \u26A0 [warning] Article before a vowel\n"
                "  Rule: article\n"
                "  a\u2192 an\n"
                "  Context: I has " +
                kRed + "a" + kReset +
                "\n"
                "  I has " +
                kGreen + "an" + kReset +
                "\n"
                "  Apply? [Y/n/a/q] "
                "\n3/3 \u2139 [suggestion] Consider a pear\n"
                "  Rule: fruit\n"
                "  apple\u2192 (no suggestion)\n"
                "  Context: I has a " +
                kRed + "apple" + kReset +
                "\n"
                "  I has a " +
                kGreen + "(no suggestion)" + kReset +
                "\n"
                "  Apply? [Y/n/a/q] "
                "\nAccepted 2/3 changes.\n");
  // "a" was rejected, and the accepted finding without a suggestion leaves "apple" as it was.
  EXPECT_EQ(apply_selected(input, *d.accepted), "I have a apple.");
}

TEST(InteractiveReview, WithoutVerboseThereIsNoRuleLine) {
  Dialogue d = review("abc", {finding(0, 1, "a", "b", RuleSeverity::Warning, "D", "r")}, "y\n");
  EXPECT_EQ(d.err, "\n1/1 \u26A0 [warning] D\n  a\u2192 b\n  Context: " + kRed + "a" + kReset +
                       "\n  " + kGreen + "b" + kReset + "\n  Apply? [Y/n/a/q] " + closing(1, 1));
}

TEST(InteractiveReview, NoFindings) {
  // With no findings the dialogue is a single line and has no closing count.
  Dialogue d = review("Fine text.", {}, "y\n");
  ASSERT_TRUE(d.accepted.has_value());
  EXPECT_TRUE(d.accepted->empty());
  EXPECT_EQ(d.err, "No issues found.\n");
}

// ---------------------------------------------------------------------------------------------
// Answers

TEST(InteractiveReview, EachAnswer) {
  // The answer is trimmed of Unicode white space and compared without regard to case with y, yes,
  // n, no, q and quit; an empty line accepts, and anything else, bytes that are not UTF-8
  // included, rejects.
  enum Effect { kAccept, kReject, kQuit };
  struct Case {
    const char* answer;
    Effect effect;
  };
  // Two findings: the answer is given to the first, the second is always accepted, so "all"
  // and "quit" can be told apart from a plain accept and a reject.
  const Case kCases[] = {
      {"\n", kAccept},     {"y\n", kAccept},
      {"Y\n", kAccept},    {"yes\n", kAccept},
      {"YES\n", kAccept},  {"  Yes \t\n", kAccept},
      {"y\r\n", kAccept},  {"\u00A0y\u3000\n", kAccept},  // Unicode white space is trimmed too
      {"   \n", kAccept},  {"q\n", kQuit},
      {"Q\n", kQuit},      {"quit\n", kQuit},
      {" Quit\n", kQuit},  {"n\n", kReject},
      {"N\n", kReject},    {"no\n", kReject},
      {"x\n", kReject},    {"ye\n", kReject},
      {"yess\n", kReject}, {"yes please\n", kReject},
      {"y y\n", kReject},  {"qu\n", kReject},
      {"\xFF\n", kReject},  // not UTF-8
      {"\xC3\n", kReject},  // a cut-off character
  };
  const std::string input = "one two";
  const std::vector<Finding> findings = {finding(0, 3, "one", "1"), finding(4, 3, "two", "2")};
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.answer)));
    Dialogue d = review(input, findings, std::string(c.answer) + "y\n");
    ASSERT_TRUE(d.accepted.has_value());
    switch (c.effect) {
      case kAccept:
        EXPECT_EQ(*d.accepted, findings);
        EXPECT_TRUE(d.err.ends_with(closing(2, 2)));
        break;
      // A reject leaves only the second finding, which the trailing "y\n" accepts.
      case kReject:
        EXPECT_EQ(*d.accepted, std::vector<Finding>{findings[1]});
        EXPECT_TRUE(d.err.ends_with(closing(1, 2)));
        break;
      // Quitting accepts nothing, not even the finding that was being asked about, and the second
      // finding is never shown.
      case kQuit:
        EXPECT_TRUE(d.accepted->empty());
        EXPECT_EQ(d.err.find("2/2"), std::string::npos);
        EXPECT_TRUE(d.err.ends_with("  Apply? [Y/n/a/q] " + closing(0, 2)));
        break;
    }
  }
}

// `shown` counts the findings that got a prompt. Example: "n\nn\nn\nn\nall\n" rejects the first
// four and accepts the fifth with "all", so only index 4 is accepted and all five were shown.
TEST(InteractiveReview, AllAnswers) {
  // "a" or "all" accepts the finding and every later one without showing them.
  struct Case {
    const char* answers;
    std::vector<std::size_t> accepted;
    std::size_t shown;
  };
  const Case kCases[] = {
      {"y\na\n", {0, 1, 2, 3, 4}, 2},
      {"n\nALL\n", {1, 2, 3, 4}, 2},
      {" A \n", {0, 1, 2, 3, 4}, 1},
      {"n\nn\nn\nn\nall\n", {4}, 5},
  };
  const std::vector<Finding> findings = five_findings();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answers);
    Dialogue d = review("a b c d e", findings, c.answers);
    ASSERT_TRUE(d.accepted.has_value());
    std::vector<Finding> expected;
    for (std::size_t i : c.accepted) expected.push_back(findings[i]);
    EXPECT_EQ(*d.accepted, expected);
    for (std::size_t i = 1; i <= 5; ++i) {
      const bool shown = d.err.find("\n" + std::to_string(i) + "/5 ") != std::string::npos;
      EXPECT_EQ(shown, i <= c.shown) << "finding " << i;
    }
    // The closing count is the number accepted out of all five, even when some were never shown.
    EXPECT_TRUE(d.err.ends_with(closing(c.accepted.size(), 5)));
  }
}

TEST(InteractiveReview, QuitAtTheThirdOfFive) {
  const std::vector<Finding> findings = five_findings();
  // The answers after "q" are not acted on: only the first finding is accepted and the fourth is
  // never shown.
  Dialogue d = review("a b c d e", findings, "y\nn\nq\ny\ny\n");
  ASSERT_TRUE(d.accepted.has_value());
  EXPECT_EQ(*d.accepted, std::vector<Finding>{findings[0]});
  EXPECT_NE(d.err.find("\n3/5 "), std::string::npos);
  EXPECT_EQ(d.err.find("\n4/5 "), std::string::npos);
  EXPECT_TRUE(d.err.ends_with("  Apply? [Y/n/a/q] " + closing(1, 5)));
}

TEST(InteractiveReview, EndOfInputAcceptsEveryRemainingFinding) {
  const std::vector<Finding> findings = five_findings();
  struct Case {
    const char* answers;
    std::size_t accepted;
  };
  // "n\nn" ends without a line feed and still rejects the second finding, so end of input accepts
  // the other three.
  const Case kCases[] = {{"", 5}, {"n\n", 4}, {"n\nn", 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answers);
    Dialogue d = review("a b c d e", findings, c.answers);
    ASSERT_TRUE(d.accepted.has_value());
    EXPECT_EQ(d.accepted->size(), c.accepted);
    EXPECT_NE(d.err.find("\n5/5 "), std::string::npos);  // every finding is still shown
    EXPECT_TRUE(d.err.ends_with(closing(c.accepted, 5)));
  }
}

// ---------------------------------------------------------------------------------------------
// Context

TEST(InteractiveReview, Context) {
  const std::string digits = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 bytes
  struct Case {
    const char* name;
    std::string input;
    Finding finding;
    std::string lines;
  };
  // The window holds at most the 20 bytes before the finding, with "..." when it starts after byte
  // 0, and "..." follows the replacement only when more than 20 bytes follow the span. Example:
  // offset 21 gives a window from byte 1, and a 15-byte span at 0 leaves 21 bytes after it. Spans
  // are cut at the end of the text, while offset 1000 on "abc" still gets "..." because its window
  // would start at byte 980.
  const Case kCases[] = {
      {"offset 20 shows no prefix", digits, finding(20, 2, "kl", "KL"),
       "  Context: 0123456789abcdefghij" + kRed + "kl" + kReset + "\n  0123456789abcdefghij" +
           kGreen + "KL" + kReset + "\n"},
      {"offset 21 starts at byte 1", digits, finding(21, 2, "lm", "LM"),
       "  Context: ...123456789abcdefghijk" + kRed + "lm" + kReset + "\n  ...123456789abcdefghijk" +
           kGreen + "LM" + kReset + "\n"},
      {"suffix when more than 20 bytes follow", digits, finding(0, 15, "0123456789abcde", "x"),
       "  Context: " + kRed + "0123456789abcde" + kReset + "\n  " + kGreen + "x" + kReset +
           "...\n"},
      {"no suffix when exactly 20 bytes follow", digits, finding(0, 16, "0123456789abcdef", "x"),
       "  Context: " + kRed + "0123456789abcdef" + kReset + "\n  " + kGreen + "x" + kReset + "\n"},
      {"no suggestion", "abc", finding(1, 1, "b", std::nullopt),
       "  Context: a" + kRed + "b" + kReset + "\n  a" + kGreen + "(no suggestion)" + kReset + "\n"},
      {"matched part cut at the end of the text", "abc", finding(1, 9, "bc", "x"),
       "  Context: a" + kRed + "bc" + kReset + "\n  a" + kGreen + "x" + kReset + "\n"},
      {"finding at the end of the text", "abc", finding(3, 0, "", "!"),
       "  Context: abc" + kRed + kReset + "\n  abc" + kGreen + "!" + kReset + "\n"},
      {"finding past the end of the text", "abc", finding(7, 2, "zz", "y"),
       "  Context: " + kRed + kReset + "\n  " + kGreen + "y" + kReset + "\n"},
      {"far past the end keeps the prefix", "abc", finding(1000, 2, "zz", "y"),
       "  Context: ..." + kRed + kReset + "\n  ..." + kGreen + "y" + kReset + "\n"},
      // "é" takes bytes 0 and 1, so the window's start (byte 1) moves forward to byte 2.
      {"window starts inside a character", "\u00E9123456789abcdefghijXY", finding(21, 2, "XY", "Z"),
       "  Context: ...123456789abcdefghij" + kRed + "XY" + kReset + "\n  ...123456789abcdefghij" +
           kGreen + "Z" + kReset + "\n"},
      // A three-byte character whose bytes 1 and 2 are the first two of the window.
      {"window starts inside a longer character", "\u20AC123456789abcdefghijXY",
       finding(22, 2, "XY", "Z"),
       "  Context: ...123456789abcdefghij" + kRed + "XY" + kReset + "\n  ...123456789abcdefghij" +
           kGreen + "Z" + kReset + "\n"},
      {"window starting on a character boundary keeps it", "x\u00E9123456789abcdefghiXY",
       finding(21, 2, "XY", "Z"),
       "  Context: ...\u00E9123456789abcdefghi" + kRed + "XY" + kReset +
           "\n  ...\u00E9123456789abcdefghi" + kGreen + "Z" + kReset + "\n"},
      // Positions inside a character are widened to the whole character.
      {"finding inside a character", "ab\u00E9cd", finding(3, 1, "?", "e"),
       "  Context: ab" + kRed + "\u00E9" + kReset + "\n  ab" + kGreen + "e" + kReset + "\n"},
      {"finding ending inside a character", "ab\u00E9cd", finding(1, 2, "b?", "B"),
       "  Context: a" + kRed + "b\u00E9" + kReset + "\n  a" + kGreen + "B" + kReset + "\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(context_lines(c.input, c.finding), c.lines);
  }
}

// ---------------------------------------------------------------------------------------------
// Failing streams

TEST(InteractiveReview, AFailingWriteEndsTheReviewWithItsError) {
  std::string answers = "y\n";
  std::FILE* in = answers_stream(answers);
  // Every write to /dev/full fails with ENOSPC, so the error carries its system message, both with
  // a finding and for the single "No issues found." line.
  std::FILE* err = std::fopen("/dev/full", "w");
  ASSERT_NE(err, nullptr);
  const std::vector<Finding> findings = {finding(0, 1, "a", "b")};
  auto accepted = interactive_review("abc", findings, false, in, err);
  ASSERT_FALSE(accepted.has_value());
  EXPECT_EQ(accepted.error().message, "No space left on device");
  auto none = interactive_review("abc", {}, false, in, err);
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error().message, "No space left on device");
  std::fclose(err);
  std::fclose(in);
}

TEST(InteractiveReview, AFailingReadEndsTheReviewWithItsError) {
  std::FILE* in = std::fopen("/dev/null", "w");  // reading a write-only stream fails
  ASSERT_NE(in, nullptr);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  const std::vector<Finding> findings = {finding(0, 1, "a", "b"), finding(1, 1, "b", "c")};
  auto accepted = interactive_review("abc", findings, false, in, err);
  std::fclose(err);
  std::fclose(in);
  std::string written(buffer, size);
  std::free(buffer);
  ASSERT_FALSE(accepted.has_value());
  // The failed read reports EBADF through its system message.
  EXPECT_EQ(accepted.error().message, "Bad file descriptor");
  // The first prompt was written; nothing follows it.
  EXPECT_TRUE(written.ends_with("  Apply? [Y/n/a/q] "));
  EXPECT_EQ(written.find("2/2"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Applying

TEST(ApplySelected, Table) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<Finding> accepted;
    std::string result;
  };
  // Accepted findings are sorted by offset, equal offsets keeping their order, and applied one by
  // one with the running length change added to each offset. Example: "abcd" with (0,2) to "xyz"
  // gives "xyzcd" and a shift of +1, so (1,2) to "w" lands on bytes 2..3 and gives "xywd". In the
  // past-the-end case (3,5) is skipped, but the +1 from "xx" still moves (3,1) to byte 4.
  const Case kCases[] = {
      {"nothing accepted", "abcd", {}, "abcd"},
      {"overlapping spans are applied at shifted positions",
       "abcd",
       {finding(0, 2, "ab", "xyz"), finding(1, 2, "bc", "w")},
       "xywd"},
      {"later offsets first are sorted",
       "ab cd",
       {finding(3, 2, "cd", "w"), finding(0, 2, "ab", "xyz")},
       "xyz w"},
      // Equal offsets keep the review order: the second lands at the shifted position.
      {"equal offsets, review order",
       "ab",
       {finding(0, 1, "a", "XY"), finding(0, 1, "a", "Z")},
       "XZb"},
      {"equal offsets, other order",
       "ab",
       {finding(0, 1, "a", "Z"), finding(0, 1, "a", "XY")},
       "XYb"},
      {"no suggestion changes nothing", "abcd", {finding(1, 2, "bc", std::nullopt)}, "abcd"},
      {"shorter replacement shifts back",
       "hello world",
       {finding(0, 5, "hello", "hi"), finding(6, 5, "world", "earth")},
       "hi earth"},
      {"range past the end is skipped and keeps the shift",
       "abcd",
       {finding(0, 1, "a", "xx"), finding(3, 5, "d", "y"), finding(3, 1, "d", "D")},
       "xxbcD"},
      {"multi-byte text", "caf\u00E9 ok", {finding(0, 5, "caf\u00E9", "coffee")}, "coffee ok"},
      {"range ending inside a character is skipped",
       "\u00E9a",
       {finding(0, 1, "?", "e")},
       "\u00E9a"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_selected(c.input, c.accepted), c.result);
  }
}

// ---------------------------------------------------------------------------------------------
// Review with an original text: findings hold sentence numbers

Finding regression(std::size_t sentence, std::string humanized, std::string original) {
  // Here offset carries the sentence number and length is 0; `original` holds the humanized
  // sentence and `suggestion` the original one, which an accepted finding brings back.
  return finding(sentence, 0, std::move(humanized), std::move(original), RuleSeverity::Warning,
                 "Humanized version introduced more errors; reverted to original (0 err/0 warn "
                 "vs 1 err/0 warn)",
                 "diff-regression");
}

TEST(ReviewDiffFindings, AcceptedFindingsRestoreTheOriginalSentence) {
  const std::string original = "The cat sat. The dog ran. It rained.";
  // Line feeds and the blank line split the humanized text into the same three sentences as the
  // original, numbered from 0, and the result joins sentences with single spaces.
  const std::string humanized = "The cat sat.\nThe dgo ran.\n\nIt rainned.";
  const std::vector<Finding> findings = {regression(1, "The dgo ran.", "The dog ran."),
                                         regression(2, "It rainned.", "It rained.")};
  struct Case {
    const char* answers;
    std::string text;
  };
  // Each answer picks the original sentence (y) or keeps the humanized one for its finding; "q"
  // keeps both humanized sentences.
  const Case kCases[] = {
      {"y\ny\n", "The cat sat. The dog ran. It rained."},
      {"n\ny\n", "The cat sat. The dgo ran. It rained."},
      {"y\nn\n", "The cat sat. The dog ran. It rainned."},
      {"q\n", "The cat sat. The dgo ran. It rainned."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.answers);
    std::string answers = c.answers;
    std::FILE* in = answers_stream(answers);
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* err = open_memstream(&buffer, &size);
    auto text = review_diff_findings(original, humanized, findings, false, in, err);
    std::fclose(err);
    std::fclose(in);
    std::string written(buffer, size);
    std::free(buffer);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
    // The context is the humanized sentence, located in the humanized text.
    EXPECT_NE(written.find("  The dgo ran.\u2192 The dog ran.\n"
                           "  Context: The cat sat.\n" +
                           kRed + "The dgo ran." + kReset + "\n  The cat sat.\n" + kGreen +
                           "The dog ran." + kReset + "\n"),
              std::string::npos)
        << written;
  }
}

TEST(ReviewDiffFindings, SecondContextHasPrefix) {
  const std::string humanized = "The cat sat.\nThe dgo ran.\n\nIt rainned.";
  std::string answers = "n\n";
  std::FILE* in = answers_stream(answers);
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* err = open_memstream(&buffer, &size);
  auto text = review_diff_findings("The cat sat. The dog ran. It rained.", humanized,
                                   std::vector<Finding>{regression(2, "It rainned.", "It rained.")},
                                   false, in, err);
  std::fclose(err);
  std::fclose(in);
  std::string written(buffer, size);
  std::free(buffer);
  ASSERT_TRUE(text.has_value());
  // Rejecting the only finding still rebuilds the text from sentences, so the line feeds become
  // single spaces.
  EXPECT_EQ(*text, "The cat sat. The dgo ran. It rainned.");
  // "It rainned." starts at byte 27: the window is bytes 7 to 27.
  EXPECT_NE(written.find("  Context: ... sat.\nThe dgo ran.\n\n" + kRed + "It rainned." + kReset),
            std::string::npos)
      << written;
}

TEST(ApplySelectedSentences, BuildsTheTextFromBothSentenceLists) {
  struct Case {
    const char* name;
    std::string original;
    std::string humanized;
    std::vector<Finding> accepted;
    std::string text;
  };
  // Sentences missing on one side are taken from the other text, runs of white space inside a
  // sentence come out as one space, and a sentence number beyond both lists is ignored.
  const Case kCases[] = {
      {"nothing accepted joins the humanized sentences", "A. B.", "a.\n\nb.", {}, "a. b."},
      {"accepted finding takes the original sentence",
       "A. B.",
       "a.\n\nb.",
       {regression(1, "b.", "B.")},
       "a. B."},
      {"extra original sentences are kept", "A. B. C.", "a.", {}, "a. B. C."},
      {"extra humanized sentences are kept", "A.", "a. b  c.", {}, "a. b c."},
      {"a sentence number past the end changes nothing",
       "A.",
       "a.",
       {regression(5, "x.", "X.")},
       "a."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(apply_selected_sentences(c.original, c.humanized, c.accepted), c.text);
  }
}

}  // namespace
}  // namespace mendwise
