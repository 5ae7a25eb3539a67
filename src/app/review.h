// Interactive review of findings on a terminal.
#pragma once

#include <cstdio>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "rules/rules.h"

namespace mendwise {

/// Shows each finding on `err` (standard error), asks "Apply?" and reads the answer from `in`
/// (standard input). Returns the accepted findings in the order they were accepted.
std::expected<std::vector<Finding>, Error> interactive_review(std::string_view input,
                                                              std::span<const Finding> findings,
                                                              bool verbose, std::FILE* in = stdin,
                                                              std::FILE* err = stderr);

/// The input with the accepted suggestions applied, front to back with a running shift.
std::string apply_selected(std::string_view input, std::span<const Finding> accepted);

/// The review for a run with an original text. The diff corrector's findings hold sentence
/// numbers, not byte positions, so each is shown with its sentence of the humanized text as
/// context, and the returned text is built from the sentences the way the diff corrector
/// builds its result: an accepted finding puts the original sentence at its place, any other
/// sentence is the humanized one (or the original one where the humanized text has none).
/// With every finding accepted this is the diff corrector's corrected text.
std::expected<std::string, Error> review_diff_findings(std::string_view original,
                                                       std::string_view humanized,
                                                       std::span<const Finding> findings,
                                                       bool verbose, std::FILE* in = stdin,
                                                       std::FILE* err = stderr);

/// The text of a run with an original text after review: the sentences of both texts paired
/// by position, the original sentence where an accepted finding names its number, else the
/// humanized one (or the original one where the humanized text has none), joined like the
/// diff corrector's result.
std::string apply_selected_sentences(std::string_view original, std::string_view humanized,
                                     std::span<const Finding> accepted);

}  // namespace mendwise
