// Sentence-by-sentence comparison of an original text and its rewritten version.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/pipeline.h"

namespace mendwise {

/// Where one sentence lies in the text it was split from (bytes, already trimmed).
struct SentenceSpan {
  std::size_t offset = 0;
  std::size_t length = 0;
  friend bool operator==(const SentenceSpan&, const SentenceSpan&) = default;
};

/// How many error and warning findings a sentence has.
struct ProblemCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  friend bool operator==(const ProblemCounts&, const ProblemCounts&) = default;
};

/// A rewritten sentence that the comparison turned back into its original, because the
/// rewritten one has more problems.
struct SentenceRegression {
  std::size_t sentence = 0;  // its number among the sentences, from 0
  std::string original;
  std::string rewritten;
  ProblemCounts original_counts;
  ProblemCounts rewritten_counts;
  friend bool operator==(const SentenceRegression&, const SentenceRegression&) = default;
};

/// What a comparison gives: the chosen sentences joined, and the sentences turned back.
struct DiffResult {
  std::string corrected;
  std::vector<SentenceRegression> regressions;
};

/// The regressions in the form the reports list them: "diff-regression" warnings whose offset
/// is the sentence number, whose original is the rewritten sentence and whose suggestion the
/// original one. `careful`: the run decides what is applied, and each is applied.
std::vector<Finding> regression_findings(std::span<const SentenceRegression> regressions,
                                         bool careful);

struct DiffCorrector {
  /// Sentences end after every '.', '!' and '?'; each is trimmed, none is empty.
  static std::vector<std::string> split_sentences(std::string_view text);

  /// The same sentences as split_sentences, as byte ranges of `text`.
  static std::vector<SentenceSpan> sentence_spans(std::string_view text);

  /// The sentences joined by one space; then one left-to-right pass turns each pair of
  /// spaces into one (three spaces become two), and the result is trimmed.
  static std::string join_sentences(std::span<const std::string> sentences);

  /// Keeps each rewritten sentence unless the pipeline finds more problems in it than in the
  /// original one.
  static DiffResult compare(std::string_view original, std::string_view humanized,
                            const Pipeline& pipeline, const CarefulPolicy* careful = nullptr);
};

}  // namespace mendwise
