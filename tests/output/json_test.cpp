// The JSON report: exact text, and the document read back by two independent JSON readers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "output/output.h"
#include "output/test_findings.h"

namespace mendwise {
namespace {

using test::finding;

// Keys come out in alphabetical order at both levels, with no white space anywhere.
TEST(FormatJson, ExactDocument) {
  struct Case {
    const char* name;
    std::string original;
    std::string corrected;
    std::vector<Finding> findings;
    std::string expected;
  };
  // Changes keep list order even when offsets are not ascending (9 before 0). An empty
  // description, original or suggestion is written as "", and only a missing suggestion gives
  // null. In the escape case the explicit lengths keep the embedded NUL bytes, '/' and byte 0x7f
  // are written raw, and multi-byte UTF-8 is copied unchanged. The offset case hard-codes the
  // 64-bit maximum's digits, so it presumes a 64-bit std::size_t.
  const Case kCases[] = {
      {"no findings",
       "Teh cat.",
       "The cat.",
       {},
       R"({"changes":[],"corrected":"The cat.","original":"Teh cat."})"},
      {"empty texts", "", "", {}, R"({"changes":[],"corrected":"","original":""})"},
      {"a finding without a suggestion ends with null",
       "The teh",
       "The teh",
       {finding("teh-the", RuleCategory::Spelling, RuleSeverity::Warning, "Common misspelling", 4,
                3, "teh", std::nullopt)},
       R"({"changes":[{"category":"spelling","description":"Common misspelling","length":3,)"
       R"("offset":4,"original":"teh","rule":"teh-the","severity":"warning","suggestion":null}],)"
       R"("corrected":"The teh","original":"The teh"})"},
      {"every category and severity, in list order",
       "o",
       "c",
       {finding("g", RuleCategory::Grammar, RuleSeverity::Error, "", 9, 0, "", ""),
        finding("s", RuleCategory::Style, RuleSeverity::Suggestion, "d", 0, 1, "a", "b"),
        finding("a", RuleCategory::Artifact, RuleSeverity::Warning, "d", 1, 2, "xy", "z")},
       R"({"changes":[)"
       R"({"category":"grammar","description":"","length":0,"offset":9,"original":"",)"
       R"("rule":"g","severity":"error","suggestion":""},)"
       R"({"category":"style","description":"d","length":1,"offset":0,"original":"a",)"
       R"("rule":"s","severity":"suggestion","suggestion":"b"},)"
       R"({"category":"artifact","description":"d","length":2,"offset":1,"original":"xy",)"
       R"("rule":"a","severity":"warning","suggestion":"z"}],)"
       R"("corrected":"c","original":"o"})"},
      {"string escapes: short forms, lower-case \\u00xx, and nothing else escaped",
       std::string("q\"b\\s/\b\f\n\r\t\x01\x1f\x7f", 14) + std::string("\0|", 2) +
           "caf\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80",
       "\x1b[1m",
       {},
       R"({"changes":[],"corrected":"\u001b[1m","original":)"
       R"("q\"b\\s/\b\f\n\r\t\u0001\u001f)"
       "\x7f"
       R"(\u0000|caf)"
       "\xC3\xA9 \xE2\x80\x9Cx\xE2\x80\x9D \xF0\x9F\x98\x80\"}"},
      {"offsets and lengths are plain decimal numbers",
       "x",
       "x",
       {finding("r", RuleCategory::Grammar, RuleSeverity::Warning, "d",
                std::numeric_limits<std::size_t>::max(), 1234567, "x", "y")},
       R"({"changes":[{"category":"grammar","description":"d","length":1234567,)"
       R"("offset":18446744073709551615,"original":"x","rule":"r","severity":"warning",)"
       R"("suggestion":"y"}],"corrected":"x","original":"x"})"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutputFormatter::format_json(c.original, c.corrected, c.findings), c.expected);
  }
}

TEST(FormatJson, InvalidUtf8DoesNotThrow) {
  // Callers only pass valid UTF-8; should a bad byte slip through, the report still comes out.
  std::string report;
  // The literal is split after "\xFF" so that 'b' is not read as another hex digit of the escape.
  // The lone lead byte "\xC3" and the lone continuation byte "\x80" each become one replacement
  // character, while valid fields such as "ok" are unchanged.
  ASSERT_NO_THROW(report = OutputFormatter::format_json(
                      "a\xFF"
                      "b",
                      "ok",
                      std::vector<Finding>{finding("r", RuleCategory::Grammar, RuleSeverity::Error,
                                                   "\xC3", 0, 1, "\x80", std::nullopt)}));
  // Each bad sequence appears as the three UTF-8 bytes of U+FFFD.
  EXPECT_EQ(report,
            R"({"changes":[{"category":"grammar","description":")"
            "\xEF\xBF\xBD"
            R"(","length":1,"offset":0,"original":")"
            "\xEF\xBF\xBD"
            R"(","rule":"r","severity":"error","suggestion":null}],"corrected":"ok","original":"a)"
            "\xEF\xBF\xBD"
            "b\"}");
}

// The document nlohmann's writer makes from the same values, with bad UTF-8 replaced.
std::string nlohmann_document(const std::string& original, const std::string& corrected,
                              const std::vector<Finding>& findings) {
  // Each change is built from key–value pairs, which nlohmann turns into an object because every
  // pair starts with a string. Its object keeps keys sorted, so the dump lists them
  // alphabetically, matching format_json's order. The suggestion is mapped by hand so that a
  // missing one becomes JSON null.
  nlohmann::json changes = nlohmann::json::array();
  for (const Finding& m : findings) {
    changes.push_back(
        {{"category", test::word(m.category)},
         {"description", m.description},
         {"length", m.length},
         {"offset", m.offset},
         {"original", m.original},
         {"rule", m.rule_id},
         {"severity", test::word(m.severity)},
         {"suggestion", m.suggestion ? nlohmann::json(*m.suggestion) : nlohmann::json(nullptr)}});
  }
  const nlohmann::json doc = {
      {"changes", changes}, {"corrected", corrected}, {"original", original}};
  // An indent of -1 gives compact output, and ensure_ascii false keeps non-ASCII bytes raw. The
  // replace handler writes U+FFFD for invalid UTF-8 instead of throwing, which is the behaviour
  // InvalidUtf8DoesNotThrow pins for format_json.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(FormatJson, SameBytesAsAGeneralJsonWriterForRandomTexts) {
  // Bytes drawn mostly from the awkward ones: controls, quotes, backslashes, UTF-8 lead and
  // continuation bytes (so both well-formed characters and every kind of bad sequence occur).
  static constexpr unsigned char kBytes[] = {0x00, 0x01, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x1F, ' ',
                                             '"',  '\\', '/',  'a',  'Z',  0x7F, 0x80, 0x8F, 0x90,
                                             0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xC3, 0xDF, 0xE0, 0xE2,
                                             0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  // The fixed seed makes every run draw the same texts, so the round number in a failure message
  // is enough to find the case again.
  std::mt19937 rng(17);
  // A text has 0 to 24 pieces. With valid_only every piece is a whole UTF-8 piece. Otherwise about
  // one draw in four takes a piece and three in four take a single byte from kBytes, which
  // produces truncated, overlong and stray sequences next to valid ones.
  auto random_text = [&](bool valid_only) {
    std::string s;
    const int n = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int i = 0; i < n; ++i) {
      if (valid_only || std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
        static const char* const kPieces[] = {"x",  "\xC3\xA9", "\xE2\x80\x9C", "\xF0\x9F\x98\x80",
                                              "\"", "\n",       "\x1b",         "ab cd"};
        s += kPieces[std::uniform_int_distribution<int>(0, 7)(rng)];
      } else {
        s += static_cast<char>(
            kBytes[std::uniform_int_distribution<std::size_t>(0, std::size(kBytes) - 1)(rng)]);
      }
    }
    return s;
  };
  // Even rounds use only well-formed text and odd rounds mix in raw bytes, so each kind gets 1500
  // rounds.
  for (int round = 0; round < 3000; ++round) {
    const bool valid_only = round % 2 == 0;
    std::vector<Finding> findings;
    for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k) {
      // Each round draws 0 to 3 findings. The enums are cast from 0–3 and 0–2, offsets take a full
      // 32-bit draw, and lengths are below 100.
      findings.push_back(
          finding(random_text(valid_only), RuleCategory(rng() % 4), RuleSeverity(rng() % 3),
                  random_text(valid_only), rng(), rng() % 100, random_text(valid_only),
                  rng() % 2 ? std::optional(random_text(valid_only)) : std::nullopt));
    }
    const std::string original = random_text(valid_only), corrected = random_text(valid_only);
    const std::string want = nlohmann_document(original, corrected, findings);
    const std::string got = OutputFormatter::format_json(original, corrected, findings);
    // ASSERT ends the loop at the first differing round, so later rounds do not flood the log with
    // failures.
    ASSERT_EQ(got, want) << "round " << round;
  }
}

// Findings whose texts need every kind of JSON escape, plus non-ASCII text.
std::vector<Finding> awkward_findings() {
  // Literals are split wherever a hex escape is followed by a hex-digit letter ("\x9C" then
  // "break", "\x07" then "del"), so that the letter is not taken into the escape. The 13-byte
  // length keeps the embedded NUL in the description.
  return {
      finding("quote\"rule", RuleCategory::Grammar, RuleSeverity::Error, "Tab\there, slash / \\", 7,
              5, "line\nbreak",
              "\xE2\x80\x9C"
              "break\xE2\x80\x9D"),
      finding("ctl", RuleCategory::Spelling, RuleSeverity::Suggestion,
              std::string("nul\0bell\x07"
                          "del\x7f",
                          13),
              0, 0, "caf\xC3\xA9", std::nullopt),
      finding("emoji", RuleCategory::Artifact, RuleSeverity::Warning, "\xF0\x9F\x98\x80", 42, 4,
              "\r\n", "\b\f"),
  };
}
// The original mixes CRLF, a tab, a backslash, quotes, multi-byte UTF-8 and "</script>", and the
// corrected text differs in several of these, so both fields need escaping.
const std::string kAwkwardOriginal = "He said \"hi\"\r\n\ttab\\ caf\xC3\xA9 \xE2\x80\x94 </script>";
const std::string kAwkwardCorrected = "He said \"hi\"\n\ttab\\ cafe \xF0\x9F\x98\x80";

TEST(FormatJson, ParsesBackToTheFindings) {
  const std::vector<Finding> findings = awkward_findings();
  const std::string report =
      OutputFormatter::format_json(kAwkwardOriginal, kAwkwardCorrected, findings);
  // Line feeds inside the texts must appear as escapes, so the report has no raw line feed
  // anywhere.
  EXPECT_EQ(report.find('\n'), std::string::npos);

  const nlohmann::json doc = nlohmann::json::parse(report);
  ASSERT_TRUE(doc.is_object());
  ASSERT_EQ(doc.size(), 3u);
  EXPECT_EQ(doc.at("original").get<std::string>(), kAwkwardOriginal);
  EXPECT_EQ(doc.at("corrected").get<std::string>(), kAwkwardCorrected);
  const nlohmann::json& changes = doc.at("changes");
  ASSERT_TRUE(changes.is_array());
  ASSERT_EQ(changes.size(), findings.size());
  for (std::size_t i = 0; i < findings.size(); ++i) {
    SCOPED_TRACE(i);
    const nlohmann::json& change = changes[i];
    const Finding& m = findings[i];
    // Exactly eight keys per change: no key may be missing or added.
    ASSERT_EQ(change.size(), 8u);
    EXPECT_EQ(change.at("rule").get<std::string>(), m.rule_id);
    EXPECT_EQ(change.at("category").get<std::string>(), test::word(m.category));
    EXPECT_EQ(change.at("severity").get<std::string>(), test::word(m.severity));
    EXPECT_EQ(change.at("description").get<std::string>(), m.description);
    // Offsets and lengths are read back as unsigned 64-bit integers, so a number written in
    // another form would fail the conversion or compare unequal.
    EXPECT_EQ(change.at("offset").get<std::uint64_t>(), m.offset);
    EXPECT_EQ(change.at("length").get<std::uint64_t>(), m.length);
    EXPECT_EQ(change.at("original").get<std::string>(), m.original);
    if (m.suggestion) {
      EXPECT_EQ(change.at("suggestion").get<std::string>(), *m.suggestion);
    } else {
      EXPECT_TRUE(change.at("suggestion").is_null());
    }
  }
}

// python3's json module reads the document, checks its shape, and writes it back in compact
// form with sorted keys; that must give our bytes again, which pins the escapes to the standard
// ones (Python escapes exactly the control characters, with the same short forms).
constexpr const char* kPythonCheck = R"PY(
import json, sys
with open(sys.argv[1], encoding="utf-8") as f:
    text = f.read()
doc = json.loads(text)
assert list(doc) == ["changes", "corrected", "original"], list(doc)
names = ["category", "description", "length", "offset", "original", "rule", "severity",
         "suggestion"]
for change in doc["changes"]:
    assert list(change) == names, list(change)
    assert isinstance(change["length"], int) and isinstance(change["offset"], int)
    assert change["suggestion"] is None or isinstance(change["suggestion"], str)
again = json.dumps(doc, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
sys.stdout.buffer.write(("%d\n" % len(doc["changes"])).encode("ascii"))
sys.stdout.buffer.write(again.encode("utf-8"))
)PY";

TEST(FormatJson, Python3ReadsTheSameDocument) {
  // This is the same probe as the browser test's, run without that file's helper. Any non-zero
  // status, including python3 being absent, skips the test.
  if (std::system("python3 -c 'pass' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 is not available";
  }
  const std::string report =
      OutputFormatter::format_json(kAwkwardOriginal, kAwkwardCorrected, awkward_findings());

  char dir_template[] = "/tmp/mendwise-json-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::filesystem::path dir = dir_template;
  {
    // Each temporary stream closes at the end of its statement, so both files are complete on disk
    // before python3 starts.
    std::ofstream(dir / "report.json", std::ios::binary) << report;
    std::ofstream(dir / "check.py", std::ios::binary) << kPythonCheck;
  }
  const std::string command =
      "python3 '" + (dir / "check.py").string() + "' '" + (dir / "report.json").string() + "'";
  std::string output;
  // Only python3's standard output is captured: first the change count line, then the
  // re-serialized document.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // The folder is removed right after pclose and before the status and output checks, so a failing
  // assertion still leaves no temporary files.
  const int status = pclose(pipe);
  std::filesystem::remove_all(dir);

  ASSERT_EQ(status, 0) << output;
  // "3\n" confirms that all three changes were read. The rest must equal the report byte for byte,
  // which means Python's sorted, compact, non-ASCII-preserving dump reproduces exactly our escapes
  // and key order.
  EXPECT_EQ(output, "3\n" + report);
}

}  // namespace
}  // namespace mendwise
