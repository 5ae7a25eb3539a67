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

struct DiffCorrector {
  /// Sentences end after every '.', '!' and '?'; each is trimmed, none is empty.
  static std::vector<std::string> split_sentences(std::string_view text);

  /// The same sentences as split_sentences, as byte ranges of `text`.
  static std::vector<SentenceSpan> sentence_spans(std::string_view text);

  /// The sentences joined by one space; then one left-to-right pass turns each pair of
  /// spaces into one (three spaces become two), and the result is trimmed.
  static std::string join_sentences(std::span<const std::string> sentences);

  /// Keeps each rewritten sentence unless the pipeline finds more problems in it than in the
  /// original one. Findings are "diff-regression" warnings whose offset is a sentence number.
  static CorrectionResult compare(std::string_view original, std::string_view humanized,
                                  const Pipeline& pipeline,
                                  const CarefulPolicy* careful = nullptr);
};

}  // namespace mendwise
