// Sentence-by-sentence comparison of an original text and its rewritten version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pipeline/pipeline.h"

namespace mendwise {

struct DiffCorrector {
  /// Sentences end after every '.', '!' and '?'; each is trimmed, none is empty.
  static std::vector<std::string> split_sentences(std::string_view text);

  /// Keeps each rewritten sentence unless the pipeline finds more problems in it than in the
  /// original one. Findings are "diff-regression" warnings whose offset is a sentence number.
  static CorrectionResult compare(std::string_view original, std::string_view humanized,
                                  const Pipeline& pipeline);
};

}  // namespace mendwise
