/*
 * Checks DiffCorrector's sentence splitting and joining helpers, and its compare step. Compare
 * splits an original and a humanized text into sentences and pairs them by index. It counts each
 * pair's problems with a Pipeline and keeps the humanized sentence unless it has more errors, or
 * equal errors and more warnings. Reverted sentences come back as regressions, which
 * regression_findings turns into Finding values whose offset is the sentence index. The tables pin
 * exact strings, so a change to splitting, trimming or joining shows up in several rows at once.
 */
#include "diff_correct/diff_correct.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "pipeline/pipeline.h"
#include "rules/rules.h"

namespace mendwise {
namespace {

using Strings = std::vector<std::string>;

// ---------------------------------------------------------------------------------------------
// Sentence splitting

TEST(SplitSentences, Table) {
  // One table row: name labels the row in failure output, text is the input and sentences is the
  // exact expected list, compared element by element.
  struct Case {
    const char* name;
    std::string text;
    Strings sentences;
  };
  // The rows fix these rules: '.', '!' and '?' each end a sentence, and pieces are trimmed of
  // ASCII and Unicode white space. Pieces that trim to nothing are dropped, so the blank line in
  // "line breaks" adds no entry. Inner white space stays. A piece that is only a stop survives,
  // which is why "Wait... what" yields two lone dots.
  const Case kCases[] = {
      {"empty", "", {}},
      {"white space only", " \n\t\u00A0\u3000", {}},
      {"no sentence end", "  just some words \n", {"just some words"}},
      {"three ends", "One. Two! Three? ", {"One.", "Two!", "Three?"}},
      {"last piece without end", "One. two", {"One.", "two"}},
      // Every dot ends a sentence: abbreviations, decimals and each dot of an ellipsis.
      {"ellipsis", "Wait... what", {"Wait.", ".", ".", "what"}},
      {"decimal", "Pi is 3.14 today.", {"Pi is 3.", "14 today."}},
      {"abbreviation", "Dr. Smith came.", {"Dr.", "Smith came."}},
      {"only ends", "?!.", {"?", "!", "."}},
      {"line breaks", "Line one.\n\nLine\ntwo", {"Line one.", "Line\ntwo"}},
      {"inner spaces kept", "a  b.   c", {"a  b.", "c"}},
      {"unicode white space trimmed",
       "\u2003Caf\u00E9 au lait.\u00A0Na\u00EFve?\u3000",
       {"Caf\u00E9 au lait.", "Na\u00EFve?"}},
      {"other punctuation does not end",
       "Yes; no: maybe, \u2026 fine\u3002",
       {"Yes; no: maybe, \u2026 fine\u3002"}},
  };
  // Every row runs even after a failure, because EXPECT_EQ does not stop the loop; SCOPED_TRACE
  // adds the row name to each message.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiffCorrector::split_sentences(c.text), c.sentences);
  }
}

// Spans are byte offsets and lengths into the untrimmed text. "Hi." starts after two spaces, at 2,
// with length 3. "There é!" starts at 7, after the stop, a line feed and a space, and has length 9
// because the accented letter takes two UTF-8 bytes.
TEST(SentenceSpans, LocateTheTrimmedSentences) {
  const std::string text = "  Hi.\n There \u00E9! ";
  const std::vector<SentenceSpan> spans = DiffCorrector::sentence_spans(text);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_EQ(spans[0], (SentenceSpan{2, 3}));
  EXPECT_EQ(spans[1], (SentenceSpan{7, 9}));
  // Cutting the text with the span gives back the trimmed sentence, so the trailing space lies
  // outside the span.
  EXPECT_EQ(text.substr(spans[1].offset, spans[1].length), "There \u00E9!");
}

// Sentences are joined with one space. The result is then scanned left to right once, and each
// pair of spaces becomes one space without rescanning: 4 spaces are two pairs and leave 2, while 5
// are two pairs plus one and leave 3. Only the space character is affected; tabs and line breaks
// stay doubled.
TEST(JoinSentences, OneSpaceBetweenAndPairsOfSpacesCollapsedOnce) {
  struct Case {
    const char* name;
    Strings sentences;
    std::string joined;
  };
  const Case kCases[] = {
      {"none", {}, ""},
      {"one", {"a."}, "a."},
      {"several", {"a.", "b!", "c"}, "a. b! c"},
      {"two spaces become one", {"a  b."}, "a b."},
      {"three spaces become two", {"a   b."}, "a  b."},
      {"four spaces become two", {"a    b."}, "a  b."},
      {"five spaces become three", {"a     b."}, "a   b."},
      {"other white space untouched", {"a\n\nb.", "c\t\td"}, "a\n\nb. c\t\td"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiffCorrector::join_sentences(c.sentences), c.joined);
  }
}

// ---------------------------------------------------------------------------------------------
// Comparison

// Rules whose counts the tests control: "zorp" is an error, "blorf" a warning and "quux" a
// suggestion. Each has a fix, so the spelling stage leaves these made-up words alone; any
// other word that is not in the word list counts as a spelling warning.
Pipeline test_pipeline() {
  std::vector<Rule> rules = {
      {"test-error", RuleCategory::Grammar, RuleSeverity::Error, "An error", "zorp",
       std::optional<std::string>("zorp")},
      {"test-warning", RuleCategory::Style, RuleSeverity::Warning, "A warning", "blorf",
       std::optional<std::string>("blorf")},
      {"test-suggestion", RuleCategory::Style, RuleSeverity::Suggestion, "A suggestion", "quux",
       std::optional<std::string>("quux")},
  };
  return Pipeline(std::move(rules), {});
}

// Builds the message a reverted sentence carries: eo and wo are the original sentence's error and
// warning counts, eh and wh the humanized one's. So description(0, 1, 0, 2) ends in "(0 err/1 warn
// vs 0 err/2 warn)".
std::string description(int eo, int wo, int eh, int wh) {
  return "Humanized version introduced more errors; reverted to original (" + std::to_string(eo) +
         " err/" + std::to_string(wo) + " warn vs " + std::to_string(eh) + " err/" +
         std::to_string(wh) + " warn)";
}

TEST(Compare, Table) {
  // Expected finding: offset is the sentence index in the corrected result, humanized is the
  // rejected sentence and original the one put back.
  struct Regression {
    std::size_t offset;
    std::string description;
    std::string humanized;
    std::string original;
  };
  struct Case {
    const char* name;
    std::string original;
    std::string humanized;
    std::string corrected;
    std::vector<Regression> findings;
  };
  // Trace of "inserted sentence shifts the pairs": the humanized "a zorp came." meets the original
  // "the cat sat." and is reverted, 1 error against 0. The humanized "the cat sat." then meets
  // "the dog ran." with equal counts and is kept. The last humanized sentence has no partner and
  // is kept too. In "ellipsis pairs dots" the lone dots pair with lone dots and join as ". .".
  const Case kCases[] = {
      // Equal and unpaired sentences are taken as they are, problems or not.
      {"identical texts join their sentences",
       "the cat zorp.\nthe dog ran.\n\nit rained",
       "the cat zorp.\nthe dog ran.\n\nit rained",
       "the cat zorp. the dog ran. it rained",
       {}},
      {"blank original",
       " \n\t",
       "the zorp cat.\nthe blorf dog.",
       "the zorp cat. the blorf dog.",
       {}},
      {"empty original", "", "the zorp cat.", "the zorp cat.", {}},
      {"more humanized sentences",
       "the cat sat.",
       "the cat sat. the dog zorp. it blorf.",
       "the cat sat. the dog zorp. it blorf.",
       {}},
      {"fewer humanized sentences",
       "the cat sat. the dog zorp. it rained.",
       "the cat sat.",
       "the cat sat. the dog zorp. it rained.",
       {}},

      // Errors decide first, then warnings; suggestions never count; ties keep the humanized.
      {"fewer errors win over more warnings",
       "the cat zorp.",
       "the blorf blorf cat blorf blorf blorf.",
       "the blorf blorf cat blorf blorf blorf.",
       {}},
      {"more warnings revert",
       "the cat blorf.",
       "the blorf cat blorf.",
       "the cat blorf.",
       {{0, description(0, 1, 0, 2), "the blorf cat blorf.", "the cat blorf."}}},
      {"more errors revert",
       "the cat blorf blorf.",
       "the zorp cat.",
       "the cat blorf blorf.",
       {{0, description(0, 2, 1, 0), "the zorp cat.", "the cat blorf blorf."}}},
      {"fewer warnings keep the humanized",
       "the blorf cat blorf.",
       "the cat blorf.",
       "the cat blorf.",
       {}},
      {"equal counts keep the humanized whatever the suggestions",
       "the cat blorf.",
       "the quux quux dog blorf.",
       "the quux quux dog blorf.",
       {}},
      {"suggestions alone never revert", "the cat sat.", "the quux sat.", "the quux sat.", {}},
      {"unknown words count as warnings",
       "the cat sat.",
       "the cat sqxzt.",
       "the cat sat.",
       {{0, description(0, 0, 0, 1), "the cat sqxzt.", "the cat sat."}}},
      {"counts above one",
       "zorp blorf zorp.",
       "zorp zorp zorp blorf blorf.",
       "zorp blorf zorp.",
       {{0, description(2, 1, 3, 2), "zorp zorp zorp blorf blorf.", "zorp blorf zorp."}}},

      // The finding's offset is the sentence's place in the result; findings come in order.
      {"offsets are sentence numbers",
       "the cat sat. the dog ran! it rained? the sun rose.",
       "the cat sat. the dog zorp! it rained? the blorf rose.",
       "the cat sat. the dog ran! it rained? the sun rose.",
       {{1, description(0, 0, 1, 0), "the dog zorp!", "the dog ran!"},
        {3, description(0, 0, 0, 1), "the blorf rose.", "the sun rose."}}},
      // An inserted sentence shifts every later pair; the counts still decide.
      {"inserted sentence shifts the pairs",
       "the cat sat. the dog ran.",
       "a zorp came. the cat sat. the dog ran.",
       "the cat sat. the cat sat. the dog ran.",
       {{0, description(0, 0, 1, 0), "a zorp came.", "the cat sat."}}},
      {"ellipsis pairs dots",
       "it rained... the sun rose.",
       "it zorp... the sun rose.",
       "it rained. . . the sun rose.",
       {{0, description(0, 0, 1, 0), "it zorp.", "it rained."}}},

      // Runs of spaces in the result: pairs collapse once.
      {"double spaces in equal sentences", "the  cat sat.", "the  cat sat.", "the cat sat.", {}},
      {"triple spaces in a kept sentence", "the cat sat.", "the   cat sat.", "the  cat sat.", {}},
      {"different spacing only", "the  cat.", "the cat.", "the cat.", {}},
  };
  const Pipeline pipeline = test_pipeline();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const DiffResult result = DiffCorrector::compare(c.original, c.humanized, pipeline);
    EXPECT_EQ(result.corrected, c.corrected);
    // The second argument is false here; the last test shows that true marks the findings
    // Applied::Yes.
    const std::vector<mendwise::Finding> matches = regression_findings(result.regressions, false);
    // ASSERT stops this row on a count mismatch, so the loop below never indexes past matches.
    ASSERT_EQ(matches.size(), c.findings.size());
    for (std::size_t i = 0; i < c.findings.size(); ++i) {
      SCOPED_TRACE(i);
      const mendwise::Finding& m = matches[i];
      EXPECT_EQ(m.offset, c.findings[i].offset);
      EXPECT_EQ(m.description, c.findings[i].description);
      // The finding's original field holds the rejected humanized sentence, and its suggestion
      // holds the original sentence that replaced it.
      EXPECT_EQ(m.original, c.findings[i].humanized);
      EXPECT_EQ(m.suggestion, c.findings[i].original);
    }
  }
}

// Only the second humanized sentence has an error, 1 against 0, so it alone is reverted. Its
// finding has offset 1 and length 0, the diff-regression id, and style and warning, not the
// grammar and error of the rule that matched.
TEST(Compare, RegressionFindingHasEveryField) {
  const Pipeline pipeline = test_pipeline();
  const DiffResult result =
      DiffCorrector::compare("the dog ran. the cat sat.", "the dog ran.\nthe zorp sat.", pipeline);
  EXPECT_EQ(result.corrected, "the dog ran. the cat sat.");
  Finding expected;
  expected.rule_id = "diff-regression";
  expected.category = RuleCategory::Style;
  expected.severity = RuleSeverity::Warning;
  expected.description =
      "Humanized version introduced more errors; reverted to original (0 err/0 warn vs 1 err/0 "
      "warn)";
  expected.offset = 1;
  expected.length = 0;
  expected.original = "the zorp sat.";
  expected.suggestion = "the cat sat.";
  ASSERT_EQ(result.regressions.size(), 1u);
  EXPECT_EQ(result.regressions[0].sentence, 1u);
  // rewritten_counts holds the humanized sentence's counts, errors first: {1, 0} for the single
  // zorp.
  EXPECT_EQ(result.regressions[0].rewritten_counts, (ProblemCounts{1, 0}));
  const std::vector<Finding> matches = regression_findings(result.regressions, false);
  ASSERT_EQ(matches.size(), 1u);
  EXPECT_EQ(matches[0], expected);
  EXPECT_EQ(regression_findings(result.regressions, true)[0].applied, Applied::Yes);
}

}  // namespace
}  // namespace mendwise
