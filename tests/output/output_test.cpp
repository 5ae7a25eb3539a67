// Byte-exact checks of the text, colour and diff reports, escape and the severity symbols.
#include "output/output.h"

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/test_findings.h"

namespace mendwise {
namespace {

using test::finding;

// Each expected value is exactly three bytes, the UTF-8 form of a single code point. Since
// EXPECT_EQ compares whole strings, any variation selector bytes added after it would fail.
TEST(SeveritySymbol, IsOneCharacterWithoutVariationSelector) {
  EXPECT_EQ(severity_symbol(RuleSeverity::Error), "\xE2\x9C\x97");
  EXPECT_EQ(severity_symbol(RuleSeverity::Warning), "\xE2\x9A\xA0");
  EXPECT_EQ(severity_symbol(RuleSeverity::Suggestion), "\xE2\x84\xB9");
}

// The & in an entity already present is escaped, so "&lt;" becomes "&amp;lt;". The entities that
// escape itself produces are not escaped twice: "<b>" gives "&lt;b&gt;", not "&amp;lt;b&amp;gt;".
// The apostrophe and the multi-byte UTF-8 sequences come through unchanged.
TEST(Escape, ReplacesSpecialCharactersAmpersandFirst) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case kCases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a & b", "a &amp; b"},
      {"<b>", "&lt;b&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it's"},
      // An entity already in the text is escaped once more, never left as it is.
      {"&lt;", "&amp;lt;"},
      {"&amp;&quot;", "&amp;amp;&amp;quot;"},
      {"<a href=\"x\">&</a>", "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;"},
      {"caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D", "caf\xC3\xA9 \xE2\x80\x9Cq\xE2\x80\x9D"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(escape(c.input), c.expected);
  }
}

// Three findings of every severity, the last one without a suggestion.
std::vector<Finding> mixed_findings() {
  // The severity and category pairs are Error/Spelling, Warning/Style and Suggestion/Artifact. The
  // text, colour, diff and stream tests reuse these.
  return {
      finding("teh-the", RuleCategory::Spelling, RuleSeverity::Error, "Misspelling", 0, 3, "teh",
              "the"),
      finding("very-unique", RuleCategory::Style, RuleSeverity::Warning, "Absolute", 10, 11,
              "very unique", "unique"),
      finding("delve", RuleCategory::Artifact, RuleSeverity::Suggestion, "Overused", 30, 5, "delve",
              std::nullopt),
  };
}

// With no findings the report is the corrected text and nothing more. Otherwise the corrected text
// is followed by "\n\n", the heading line, and one line per finding: two spaces, the symbol,
// "rule: \"original\" → \"suggestion\"", with "-" when there is no suggestion. A line feed already
// ending the text is kept, so "Line one.\n" is followed by three line feeds in all. Fields are
// never escaped.
TEST(FormatText, Reports) {
  struct Case {
    const char* name;
    std::string corrected;
    std::vector<Finding> findings;
    std::string expected;
  };
  const Case kCases[] = {
      {"no findings: the corrected text alone", "The cat sat.", {}, "The cat sat."},
      {"no findings, text ending with a line feed", "The cat sat.\n", {}, "The cat sat.\n"},
      {"no findings, empty text", "", {}, ""},
      {"one finding",
       "The cat.",
       {finding("teh-the", RuleCategory::Spelling, RuleSeverity::Warning, "d", 0, 3, "teh", "the")},
       "The cat.\n\n\xE2\x94\x80\xE2\x94\x80 Changes \xE2\x94\x80\xE2\x94\x80\n"
       "  \xE2\x9A\xA0 teh-the: \"teh\" \xE2\x86\x92 \"the\"\n"},
      {"every severity, a finding without a suggestion", "x", mixed_findings(),
       "x\n\n── Changes ──\n"
       "  ✗ teh-the: \"teh\" → \"the\"\n"
       "  ⚠ very-unique: \"very unique\" → \"unique\"\n"
       "  ℹ delve: \"delve\" → \"-\"\n"},
      {"a corrected text ending with a line feed keeps both line feeds of the heading",
       "Line one.\n",
       {finding("r", RuleCategory::Grammar, RuleSeverity::Error, "d", 0, 1, "a", "b")},
       "Line one.\n\n\n── Changes ──\n  ✗ r: \"a\" → \"b\"\n"},
      {"fields are written unchanged: line feed, quotation marks, tab, accents, empty suggestion",
       "caf\xC3\xA9\r\n",
       {finding("q\"id", RuleCategory::Grammar, RuleSeverity::Warning, "d", 0, 5, "a \"b\"\nc\td",
                "\xC3\xA9\xE2\x80\x9C\xE2\x80\x9D"),
        finding("empty", RuleCategory::Grammar, RuleSeverity::Warning, "d", 0, 2, "  ", "")},
       "caf\xC3\xA9\r\n\n\n── Changes ──\n"
       "  ⚠ q\"id: \"a \"b\"\nc\td\" → \"\xC3\xA9\xE2\x80\x9C\xE2\x80\x9D\"\n"
       "  ⚠ empty: \"  \" → \"\"\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The first argument is ignored: a different original text changes nothing.
    EXPECT_EQ(OutputFormatter::format_text("original <ignored>", c.corrected, c.findings),
              c.expected);
    // Repeating the call with an empty original shows that the output depends only on the
    // corrected text and the findings.
    EXPECT_EQ(OutputFormatter::format_text("", c.corrected, c.findings), c.expected);
  }
}

// The layout is the bold label, the text, "\n\n", then the bold count line, which is written even
// for zero and never uses a singular form. Each finding line is the symbol coloured by severity
// (31 for error, 33 for warning, 36 for suggestion) followed by a reset, then original →
// suggestion, unquoted. A missing suggestion becomes an em dash.
TEST(FormatColor, Reports) {
  struct Case {
    const char* name;
    std::string corrected;
    std::vector<Finding> findings;
    std::string expected;
  };
  const Case kCases[] = {
      {"no findings: label, text and a count line of zero",
       "The cat sat.",
       {},
       "\x1b[1mCorrected:\x1b[0m\nThe cat sat.\n\n\x1b[1m0 issues:\x1b[0m\n"},
      {"no findings, empty text",
       "",
       {},
       "\x1b[1mCorrected:\x1b[0m\n\n\n\x1b[1m0 issues:\x1b[0m\n"},
      {"one finding: no singular form",
       "The cat.",
       {finding("teh-the", RuleCategory::Spelling, RuleSeverity::Warning, "d", 0, 3, "teh", "the")},
       "\x1b[1mCorrected:\x1b[0m\nThe cat.\n\n\x1b[1m1 issues:\x1b[0m\n"
       "  \x1b[33m\xE2\x9A\xA0\x1b[0m teh \xE2\x86\x92 the\n"},
      {"every severity, a finding without a suggestion gets an em dash", "x", mixed_findings(),
       "\x1b[1mCorrected:\x1b[0m\nx\n\n\x1b[1m3 issues:\x1b[0m\n"
       "  \x1b[31m✗\x1b[0m teh → the\n"
       "  \x1b[33m⚠\x1b[0m very unique → unique\n"
       "  \x1b[36mℹ\x1b[0m delve → \xE2\x80\x94\n"},
      {"a corrected text ending with a line feed",
       "Line one.\n",
       {finding("r", RuleCategory::Grammar, RuleSeverity::Error, "d", 0, 1, "a", "b")},
       "\x1b[1mCorrected:\x1b[0m\nLine one.\n\n\n\x1b[1m1 issues:\x1b[0m\n"
       "  \x1b[31m✗\x1b[0m a → b\n"},
      {"fields written unchanged and unquoted",
       "t",
       {finding("id", RuleCategory::Grammar, RuleSeverity::Suggestion, "d", 0, 5, "a \"b\"\nc\td",
                "caf\xC3\xA9")},
       "\x1b[1mCorrected:\x1b[0m\nt\n\n\x1b[1m1 issues:\x1b[0m\n"
       "  \x1b[36mℹ\x1b[0m a \"b\"\nc\td → caf\xC3\xA9\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputFormatter::format_color("ignored", c.corrected, c.findings), c.expected);
  }
}

TEST(FormatColor, CountLineUsesTheDecimalCount) {
  // Twelve copies make the count two digits, so the test checks that it is written as the decimal
  // "12".
  std::vector<Finding> findings(
      12, finding("r", RuleCategory::Grammar, RuleSeverity::Warning, "d", 0, 1, "a", "b"));
  const std::string report = OutputFormatter::format_color("", "t", findings);
  EXPECT_NE(report.find("\n\n\x1b[1m12 issues:\x1b[0m\n"), std::string::npos);
  // The 19 is the bold "Corrected:" line: 4 bytes to start bold, 10 for the word, 4 to reset and 1
  // line feed. The 1 is "t". Because the size matches exactly, the report holds nothing beyond the
  // label, the text, the count line and twelve finding lines.
  EXPECT_EQ(report.size(), 19 + 1 + std::string("\n\n\x1b[1m12 issues:\x1b[0m\n").size() +
                               12 * std::string("  \x1b[33m⚠\x1b[0m a → b\n").size());
}

// Both texts are split into lines, and a final line feed adds no empty line. Line i of one text is
// paired with line i of the other, with missing lines treated as empty. An equal pair gives "
// line"; an unequal pair gives "- old" then "+ new", leaving out a side that is empty. For
// example, "\n" against "" pairs one empty line with a missing one, which is equal, so the result
// is "  \n". Only a carriage return directly before a line feed is dropped.
TEST(FormatDiff, PairsLinesByPosition) {
  struct Case {
    const char* name;
    std::string original;
    std::string corrected;
    std::string expected;
  };
  const Case kCases[] = {
      {"both empty", "", "", ""},
      {"equal texts", "one\ntwo", "one\ntwo", "  one\n  two\n"},
      {"a final line feed adds no empty line", "one\ntwo\n", "one\ntwo\n", "  one\n  two\n"},
      {"a lone line feed is one empty line", "\n", "", "  \n"},
      {"changed line: removed before added", "a\nteh cat\nb", "a\nthe cat\nb",
       "  a\n- teh cat\n+ the cat\n  b\n"},
      {"a line that became empty shows only as removed", "a\nx\nb", "a\n\nb", "  a\n- x\n  b\n"},
      {"a line that was empty shows only as added", "a\n\nb", "a\nx\nb", "  a\n+ x\n  b\n"},
      {"two empty lines at one position are equal", "a\n\nb", "a\n\nc", "  a\n  \n- b\n+ c\n"},
      {"the shorter text has empty lines at the end", "a", "a\nb\nc", "  a\n+ b\n+ c\n"},
      {"lines missing from the corrected text", "a\nb\nc", "a", "  a\n- b\n- c\n"},
      {"no alignment: an inserted line feed shifts every later pair", "one two\nthree\nfour\n",
       "one\ntwo\nthree\nfour\n", "- one two\n+ one\n- three\n+ two\n- four\n+ three\n+ four\n"},
      {"carriage returns before line feeds are dropped", "a\r\nb\r\n", "a\nb", "  a\n  b\n"},
      {"only the carriage return right before the line feed goes", "a\r\r\nb", "a\r\nb",
       "- a\r\n+ a\n  b\n"},
      {"a final carriage return without a line feed stays", "a\r", "a", "- a\r\n+ a\n"},
      {"tabs, quotation marks and accented letters are copied", "caf\xC3\xA9\t\"x\"", "cafe\t\"x\"",
       "- caf\xC3\xA9\t\"x\"\n+ cafe\t\"x\"\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // The findings are empty here; the next test shows that findings do not matter to the diff.
    EXPECT_EQ(OutputFormatter::format_diff(c.original, c.corrected, {}), c.expected);
  }
}

TEST(FormatDiff, IgnoresTheFindings) {
  const std::vector<Finding> findings = mixed_findings();
  EXPECT_EQ(OutputFormatter::format_diff("a\nb", "a\nc", findings), "  a\n- b\n+ c\n");
}

// Every format written through a stream gives the bytes of the string it builds, whatever
// the buffer's size: pieces smaller than it are gathered, larger ones go straight through.
TEST(ReportStream, WritesWhatTheStringFormatsBuild) {
  using StringFormat =
      std::string (*)(std::string_view, std::string_view, std::span<const Finding>);
  using StreamFormat =
      void (*)(ReportStream&, std::string_view, std::string_view, std::span<const Finding>);
  // Writing the function pointer types out picks between the two overloads sharing each name: the
  // first returns the whole report as a string, the second writes it into a ReportStream.
  const std::pair<StringFormat, StreamFormat> formats[] = {
      {OutputFormatter::format_text, OutputFormatter::format_text},
      {OutputFormatter::format_color, OutputFormatter::format_color},
      {OutputFormatter::format_diff, OutputFormatter::format_diff},
      {OutputFormatter::format_json, OutputFormatter::format_json},
      {OutputFormatter::format_html, OutputFormatter::format_html},
  };
  // The inputs hold markup characters, quotation marks, the control byte \x01 and a final line
  // feed, so the JSON and HTML writers take their escaping paths.
  const std::string original = "teh cake is very unique; we delve\n<b>\"q\"\x01\n";
  const std::string corrected = "the cake is unique; we delve\n<b>\"q\"\x01\n";
  const std::vector<Finding> findings = mixed_findings();
  // Capacities 1 and 7 force many flushes, and pieces larger than the buffer go straight through.
  // 100000 is larger than any of these reports, so everything is gathered and sent once, at
  // finish.
  for (std::size_t capacity : {1u, 7u, 64u, 100000u}) {
    for (std::size_t k = 0; k < std::size(formats); ++k) {
      SCOPED_TRACE(testing::Message() << "format " << k << ", buffer " << capacity);
      std::string written;
      std::size_t writes = 0;
      ReportStream out(
          [&](std::string_view piece) -> std::expected<void, Error> {
            // The stream never passes the sink an empty piece, even when a flush finds nothing
            // buffered.
            EXPECT_FALSE(piece.empty());
            written += piece;
            ++writes;
            return {};
          },
          capacity);
      formats[k].second(out, original, corrected, findings);
      // finish sends whatever is still buffered and reports the outcome, so written is only
      // complete after this call.
      ASSERT_TRUE(out.finish());
      EXPECT_EQ(written, formats[k].first(original, corrected, findings));
      if (capacity == 100000u) {
        EXPECT_EQ(writes, 1u);
      }
    }
  }
}

// The capacity of 4 is smaller than "first piece", so that piece goes straight to the sink and
// fails. After that, the later appends and finish make no further sink calls, and finish returns
// the stored error of kind ClosedOutput.
TEST(ReportStream, StopsAtTheFirstFailedWrite) {
  std::size_t calls = 0;
  ReportStream out(
      [&](std::string_view) -> std::expected<void, Error> {
        ++calls;
        return make_error(ErrorKind::ClosedOutput, "closed");
      },
      4);
  out += "first piece";
  out += "second piece";
  out += 'x';
  const auto done = out.finish();
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, ErrorKind::ClosedOutput);
  EXPECT_EQ(calls, 1u);
}

}  // namespace
}  // namespace mendwise
