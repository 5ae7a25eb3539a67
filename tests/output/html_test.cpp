// The HTML page: the whole page line by line, counters, table rows, diff lines and escaping.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/output.h"
#include "output/test_findings.h"
#include "version.h"

namespace mendwise {
namespace {

using test::finding;

// Lines 1-39 of every page, then the parts that depend on the findings.
std::vector<std::string> page_lines(const std::string& errors, const std::string& warnings,
                                    const std::string& fixed, const std::vector<std::string>& rows,
                                    const std::vector<std::string>& diff_lines,
                                    const std::string& total) {
  std::vector<std::string> lines = {
      "<!DOCTYPE html>",
      "<html lang=\"en\">",
      "<head><meta charset=\"UTF-8\"><title>MendWise Report</title>",
      "<style>",
      "body { font-family: -apple-system, sans-serif; max-width: 900px; margin: 2em auto; "
      "padding: 0 1em; background: #0d1117; color: #c9d1d9; }",
      "h1, h2, h3 { color: #58a6ff; }",
      ".stats { display: flex; gap: 1.5em; margin: 1em 0; }",
      ".stat { background: #161b22; padding: 0.8em 1.2em; border-radius: 6px; text-align: "
      "center; }",
      ".stat-value { font-size: 1.8em; font-weight: bold; }",
      ".stat-label { font-size: 0.8em; color: #8b949e; }",
      ".stat.error .stat-value { color: #f85149; }",
      ".stat.warning .stat-value { color: #d29922; }",
      ".stat.fixed .stat-value { color: #3fb950; }",
      "table { width: 100%; border-collapse: collapse; margin: 1em 0; }",
      "th, td { padding: 0.5em 0.8em; text-align: left; border-bottom: 1px solid #30363d; "
      "overflow-wrap: anywhere; }",
      "th { background: #161b22; color: #8b949e; font-size: 0.8em; text-transform: uppercase; }",
      "tr.error td { border-left: 3px solid #f85149; }",
      "tr.warning td { border-left: 3px solid #d29922; }",
      "tr.suggestion td { border-left: 3px solid #58a6ff; }",
      ".diff { background: #161b22; padding: 1em; border-radius: 6px; font-family: 'SF Mono', "
      "monospace; font-size: 0.9em; }",
      ".line { padding: 2px 0; white-space: pre-wrap; overflow-wrap: anywhere; }",
      ".line.removed { color: #f85149; background: #2d161b; }",
      ".line.added { color: #3fb950; background: #162b1b; }",
      ".badge { display: inline-block; padding: 2px 6px; border-radius: 4px; font-size: 0.75em; }",
      ".badge-error { background: #f85149; color: white; }",
      ".badge-warning { background: #d29922; color: black; }",
      ".badge-suggestion { background: #58a6ff; color: white; }",
      ".summary { margin-top: 2em; color: #8b949e; font-size: 0.85em; }",
      "</style>",
      "</head>",
      "<body>",
      "<h1>MendWise Report</h1>",
      "<div class=\"stats\">",
      "  <div class=\"stat error\"><div class=\"stat-value\">" + errors +
          "</div><div class=\"stat-label\">Errors</div></div>",
      "  <div class=\"stat warning\"><div class=\"stat-value\">" + warnings +
          "</div><div class=\"stat-label\">Warnings</div></div>",
      "  <div class=\"stat fixed\"><div class=\"stat-value\">" + fixed +
          "</div><div class=\"stat-label\">Fixed</div></div>",
      "</div>",
      "<h2>Changes</h2>",
      "<table><tr><th>Rule</th><th>Category</th><th>Severity</th><th>Original</th><th>Fix</th>"
      "</tr>",
  };
  // Each row is one whole `<tr>` line and comes straight after the header line; with no rows,
  // `</table>` follows the header directly.
  lines.insert(lines.end(), rows.begin(), rows.end());
  lines.push_back("</table>");
  lines.push_back("<h2>Diff</h2>");
  // The diff lines follow the opening tag directly, and the closing tag follows the last one.
  std::string diff = "<div class=\"diff\">";
  // The first diff line is appended to the opening tag, and each line except the last is pushed as
  // it is finished. With three lines this pushes "<div class=\"diff\">L0" and "L1", and leaves
  // "L2" in `diff`.
  for (std::size_t i = 0; i < diff_lines.size(); ++i) {
    diff += diff_lines[i];
    if (i + 1 < diff_lines.size()) {
      lines.push_back(diff);
      diff.clear();
    }
  }
  // This flushes the last line, so `</div>` lands on a line of its own. With no diff lines, `diff`
  // still holds the opening tag, and the next push gives the single line `<div
  // class="diff"></div>`.
  if (!diff_lines.empty()) {
    lines.push_back(diff);
    diff.clear();
  }
  lines.push_back(diff + "</div>");
  // The two bytes between "v<version>" and the total are the UTF-8 form of a middle dot, framed by
  // spaces.
  lines.push_back("<div class=\"summary\">MendWise v" + std::string(kVersion) + " \xC2\xB7 " +
                  total + " total issues</div>");
  // Nothing follows `</html>`, so the expected page has no trailing empty line.
  lines.push_back("</body>");
  lines.push_back("</html>");
  return lines;
}

// The page is split only at '\n', so a '\r' stays inside its line. A text that ends with '\n'
// gives a final empty string, and an empty text gives one empty string; a page with a trailing
// line feed therefore fails expect_page as "page too long".
std::vector<std::string> split(std::string_view page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = page.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(page.substr(start));
      return lines;
    }
    lines.emplace_back(page.substr(start, end - start));
    start = end + 1;
  }
}

void expect_page(std::string_view page, const std::vector<std::string>& expected) {
  const std::vector<std::string> actual = split(page);
  // The loop runs to the longer of the two lengths, so both missing and extra lines are reported.
  // The ASSERTs stop at the first of these, while mismatched lines that exist on both sides are
  // all reported.
  for (std::size_t i = 0; i < std::max(actual.size(), expected.size()); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    ASSERT_LT(i, actual.size()) << "page too short";
    ASSERT_LT(i, expected.size()) << "page too long: " << actual[i];
    EXPECT_EQ(actual[i], expected[i]);
  }
}

// Counters here: one error, no warnings, one fixed because a suggestion is present. The first line
// is equal on both sides and shown as unchanged with a two-space prefix. The second line differs,
// giving a removed line followed by an added line. The texts' trailing line feed adds no fourth
// diff line.
TEST(FormatHtml, OneFindingWholePage) {
  const std::vector<Finding> findings = {finding("teh-the", RuleCategory::Spelling,
                                                 RuleSeverity::Error, "Common misspelling", 4, 3,
                                                 "teh", "the")};
  const std::string page = OutputFormatter::format_html("First line.\nSee teh cat.\n",
                                                        "First line.\nSee the cat.\n", findings);
  const std::vector<std::string> expected =
      page_lines("1", "0", "1",
                 {"<tr class=\"error\"><td>teh-the</td><td>spelling</td><td>error</td><td>teh</td>"
                  "<td>the</td></tr>"},
                 {"<div class=\"line unchanged\">  First line.</div>",
                  "<div class=\"line removed\">- See teh cat.</div>",
                  "<div class=\"line added\">+ See the cat.</div>"},
                 "1");
  expect_page(page, expected);

  // The same page as one text: no line feed after "</html>".
  std::string joined;
  // The expected lines are joined with '\n' only between them, to compare the whole page byte for
  // byte against what split reassembles.
  for (std::size_t i = 0; i < expected.size(); ++i) joined += (i ? "\n" : "") + expected[i];
  EXPECT_EQ(page, joined);
  EXPECT_NE(page.back(), '\n');
}

TEST(FormatHtml, NoFindingsAndEmptyTexts) {
  // Empty texts give no diff lines at all, not a single empty unchanged line.
  const std::string page = OutputFormatter::format_html("", "", {});
  expect_page(page, page_lines("0", "0", "0", {}, {}, "0"));
  // Table end, heading and the empty diff block must be separated by exactly one line feed each.
  EXPECT_NE(page.find("<th>Fix</th></tr>\n</table>\n<h2>Diff</h2>\n<div class=\"diff\"></div>\n"),
            std::string::npos);
}

TEST(FormatHtml, Counters) {
  struct Case {
    const char* name;
    std::vector<Finding> findings;
    std::string errors, warnings, fixed, total;
  };
  // Only severity and suggestion vary between these findings, so each counter's rule is isolated.
  const auto make = [](RuleSeverity severity, std::optional<std::string> suggestion) {
    return finding("r", RuleCategory::Style, severity, "d", 0, 1, "a", std::move(suggestion));
  };
  // In the second case the warning's suggestion is the empty string, and it still counts as fixed.
  // Only a missing suggestion leaves a finding unfixed.
  const Case kCases[] = {
      {"fixed counts suggestions whatever the severity",
       {make(RuleSeverity::Error, "b"), make(RuleSeverity::Warning, "b"),
        make(RuleSeverity::Suggestion, "b")},
       "1",
       "1",
       "3",
       "3"},
      {"a finding without a suggestion is not fixed",
       {make(RuleSeverity::Error, std::nullopt), make(RuleSeverity::Error, std::nullopt),
        make(RuleSeverity::Warning, "")},
       "2",
       "1",
       "1",
       "3"},
      {"suggestion severity has no counter but counts in the total",
       {make(RuleSeverity::Suggestion, std::nullopt), make(RuleSeverity::Suggestion, std::nullopt)},
       "0",
       "0",
       "0",
       "2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines =
        split(OutputFormatter::format_html("a", "a", c.findings));
    // A page for "a" with two or three rows has 48 or 49 lines, so 45 is a lower bound that keeps
    // the indexing below in range. The summary is third from the end because `</body>` and
    // `</html>` follow it.
    ASSERT_GE(lines.size(), 45u);
    EXPECT_EQ(lines[33], "  <div class=\"stat error\"><div class=\"stat-value\">" + c.errors +
                             "</div><div class=\"stat-label\">Errors</div></div>");
    EXPECT_EQ(lines[34], "  <div class=\"stat warning\"><div class=\"stat-value\">" + c.warnings +
                             "</div><div class=\"stat-label\">Warnings</div></div>");
    EXPECT_EQ(lines[35], "  <div class=\"stat fixed\"><div class=\"stat-value\">" + c.fixed +
                             "</div><div class=\"stat-label\">Fixed</div></div>");
    EXPECT_EQ(lines[lines.size() - 3], "<div class=\"summary\">MendWise v" + std::string(kVersion) +
                                           " \xC2\xB7 " + c.total + " total issues</div>");
  }
}

TEST(FormatHtml, RowsAndDiffLinesAreEscaped) {
  // In cells, &, <, > and " become entities while ' stays as it is, and an existing entity is
  // escaped again ("&lt;" becomes "&amp;lt;"). The row class follows the severity, and a missing
  // suggestion prints "-". Counters: no errors, one warning, one fixed, two in total.
  const std::vector<Finding> findings = {
      finding("<b>id</b>", RuleCategory::Grammar, RuleSeverity::Warning, "<d>", 0, 1,
              "a \"q\" & <i>", "&lt;x&gt; 'ok'"),
      finding("plain", RuleCategory::Artifact, RuleSeverity::Suggestion, "d", 0, 1, "x>y",
              std::nullopt),
  };
  // Split at line feeds, these lines pair by position: "Tom…<3\r", "same\r", "gone", "",
  // "new\ttab\r". A '\r' just before a line feed does not appear in the output, so "same\r" and
  // "same" count as unchanged. Tabs and multi-byte UTF-8 pass through unescaped.
  const std::string original = "Tom & \"Jerry\" <3\r\nsame\r\ngone\n\nnew\ttab\r";
  const std::string corrected = "Tom &amp; 'Jerry' <3\nsame\n\n\ncaf\xC3\xA9\ttab\n";
  const std::vector<std::string> expected = page_lines(
      "0", "1", "1",
      {"<tr class=\"warning\"><td>&lt;b&gt;id&lt;/b&gt;</td><td>grammar</td><td>warning</td>"
       "<td>a &quot;q&quot; &amp; &lt;i&gt;</td><td>&amp;lt;x&amp;gt; 'ok'</td></tr>",
       "<tr class=\"suggestion\"><td>plain</td><td>artifact</td><td>suggestion</td>"
       "<td>x&gt;y</td><td>-</td></tr>"},
      {"<div class=\"line removed\">- Tom &amp; &quot;Jerry&quot; &lt;3</div>",
       "<div class=\"line added\">+ Tom &amp;amp; 'Jerry' &lt;3</div>",
       "<div class=\"line unchanged\">  same</div>",
       // A line that became empty is shown only as removed; two empty lines are unchanged.
       "<div class=\"line removed\">- gone</div>", "<div class=\"line unchanged\">  </div>",
       // The final carriage return without a line feed stays part of the line.
       "<div class=\"line removed\">- new\ttab\r</div>",
       "<div class=\"line added\">+ caf\xC3\xA9\ttab</div>"},
      "2");
  expect_page(OutputFormatter::format_html(original, corrected, findings), expected);
}

TEST(FormatHtml, ExtraCorrectedLinesAreAdded) {
  // Lines are paired by position. Corrected lines beyond the original's end show as added, except
  // the empty one, which shows as unchanged. The last line "c" has no line feed and is still
  // shown.
  const std::string page = OutputFormatter::format_html("a", "a\nb\n\nc", {});
  EXPECT_NE(page.find("<div class=\"diff\"><div class=\"line unchanged\">  a</div>\n"
                      "<div class=\"line added\">+ b</div>\n"
                      "<div class=\"line unchanged\">  </div>\n"
                      "<div class=\"line added\">+ c</div>\n</div>\n"),
            std::string::npos);
}

}  // namespace
}  // namespace mendwise
