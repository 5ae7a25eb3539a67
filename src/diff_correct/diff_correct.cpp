// The diff corrector: splits the original and the rewritten text into sentences, pairs them by
// position and keeps, for each pair, the sentence in which the pipeline counts fewer problems.
//
// Sentence ends are the ASCII bytes '.', '!' and '?', which never occur inside a multi-byte
// UTF-8 sequence, so the split walks bytes. The pipeline runs twice per differing pair and
// never on equal or unpaired sentences.
#include "diff_correct/diff_correct.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace mendwise {
namespace {

ProblemCounts count_problems(const Pipeline& pipeline, const CarefulPolicy* careful,
                             std::string_view sentence) {
  ProblemCounts counts;
  const CorrectionResult result =
      careful ? pipeline.run(sentence, *careful, Markup::Text) : pipeline.run(sentence);
  for (const Finding& m : result.matches) {
    if (m.severity == RuleSeverity::Error) ++counts.errors;
    if (m.severity == RuleSeverity::Warning) ++counts.warnings;
  }
  return counts;
}

}  // namespace

std::vector<Finding> regression_findings(std::span<const SentenceRegression> regressions,
                                         bool careful) {
  std::vector<Finding> findings;
  findings.reserve(regressions.size());
  for (const SentenceRegression& r : regressions) {
    const ProblemCounts& o = r.original_counts;
    const ProblemCounts& h = r.rewritten_counts;
    Finding& m = findings.emplace_back();
    m.rule_id = "diff-regression";
    m.category = RuleCategory::Style;
    m.severity = RuleSeverity::Warning;
    m.description = "Humanized version introduced more errors; reverted to original (" +
                    std::to_string(o.errors) + " err/" + std::to_string(o.warnings) + " warn vs " +
                    std::to_string(h.errors) + " err/" + std::to_string(h.warnings) + " warn)";
    m.offset = r.sentence;
    m.length = 0;
    m.original = r.rewritten;
    m.suggestion = r.original;
    // The original sentence is in the result: in a careful run the finding says so.
    if (careful) m.applied = Applied::Yes;
  }
  return findings;
}

std::vector<SentenceSpan> DiffCorrector::sentence_spans(std::string_view text) {
  std::vector<SentenceSpan> spans;
  auto add = [&](std::size_t begin, std::size_t end) {
    std::string_view piece = text.substr(begin, end - begin);
    std::string_view trimmed = text::trim(piece);
    if (trimmed.empty()) return;
    spans.push_back(
        {begin + static_cast<std::size_t>(trimmed.data() - piece.data()), trimmed.size()});
  };
  std::size_t begin = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' || c == '!' || c == '?') {
      add(begin, i + 1);
      begin = i + 1;
    }
  }
  add(begin, text.size());
  return spans;
}

std::vector<std::string> DiffCorrector::split_sentences(std::string_view text) {
  std::vector<std::string> sentences;
  for (const SentenceSpan& s : sentence_spans(text)) {
    sentences.emplace_back(text.substr(s.offset, s.length));
  }
  return sentences;
}

std::string DiffCorrector::join_sentences(std::span<const std::string> sentences) {
  std::string joined;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += sentences[i];
  }
  std::string collapsed;
  collapsed.reserve(joined.size());
  for (std::size_t i = 0; i < joined.size(); ++i) {
    collapsed += joined[i];
    // A pair of spaces becomes one; the scan resumes after the pair, so "   " gives "  ".
    if (joined[i] == ' ' && i + 1 < joined.size() && joined[i + 1] == ' ') ++i;
  }
  return std::string(text::trim(collapsed));
}

DiffResult DiffCorrector::compare(std::string_view original, std::string_view humanized,
                                  const Pipeline& pipeline, const CarefulPolicy* careful) {
  const std::vector<std::string> o_sentences = split_sentences(original);
  const std::vector<std::string> h_sentences = split_sentences(humanized);
  const std::size_t pairs = std::max(o_sentences.size(), h_sentences.size());
  static const std::string kMissing;

  std::vector<std::string> chosen;
  chosen.reserve(pairs);
  DiffResult result;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::string& o = i < o_sentences.size() ? o_sentences[i] : kMissing;
    const std::string& h = i < h_sentences.size() ? h_sentences[i] : kMissing;
    if (o != h && !o.empty() && !h.empty()) {
      const ProblemCounts oc = count_problems(pipeline, careful, o);
      const ProblemCounts hc = count_problems(pipeline, careful, h);
      const bool worse =
          hc.errors > oc.errors || (hc.errors == oc.errors && hc.warnings > oc.warnings);
      if (worse) {
        result.regressions.push_back({chosen.size(), o, h, oc, hc});
        chosen.push_back(o);
      } else {
        chosen.push_back(h);
      }
    } else {
      chosen.push_back(h.empty() ? o : h);
    }
  }
  result.corrected = join_sentences(chosen);
  return result;
}

}  // namespace mendwise
