// The interactive review: one block per finding on standard error (heading, change, context
// in colour, prompt), one answer line read from standard input, and the accepted suggestions
// applied to the input text afterwards.
//
// Each block is built whole and written with one call, then flushed, so a failing terminal is
// noticed at the prompt. Context edges are byte positions; they are moved to character
// boundaries so a multi-byte character is never cut, and a finding that lies past the end of
// the text is shown with an empty context.
#include "app/review.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "diff_correct/diff_correct.h"
#include "output/output.h"
#include "pipeline/pipeline.h"
#include "text/text.h"

namespace mendwise {
namespace {

constexpr std::size_t kContextBytes = 20;
constexpr std::string_view kNoSuggestion = "(no suggestion)";

Error os_error() {
  // A short write or a failed read sets errno; fall back to EIO should a stream not say why.
  int code = errno != 0 ? errno : EIO;
  return Error{std::strerror(code)};
}

std::expected<void, Error> write_flushed(std::FILE* out, std::string_view bytes) {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
    return std::unexpected(os_error());
  }
  if (std::fflush(out) != 0) return std::unexpected(os_error());
  return {};
}

// One answer line without its line feed; end of input reads as an empty line.
std::expected<std::string, Error> read_answer(std::FILE* in) {
  char* buffer = nullptr;
  std::size_t capacity = 0;
  errno = 0;
  ssize_t n = getline(&buffer, &capacity, in);
  std::string line;
  if (n >= 0) line.assign(buffer, static_cast<std::size_t>(n));
  std::free(buffer);
  if (n < 0 && std::ferror(in)) return std::unexpected(os_error());
  return line;
}

enum class Answer { Accept, AcceptAll, Quit, Reject };

Answer classify(std::string_view line) {
  // Bytes that are not UTF-8 cannot be one of the words; they reject like any other answer.
  if (!text::is_valid_utf8(line)) return Answer::Reject;
  std::string answer = text::to_lower(text::trim(line));
  if (answer.empty() || answer == "y" || answer == "yes") return Answer::Accept;
  if (answer == "a" || answer == "all") return Answer::AcceptAll;
  if (answer == "q" || answer == "quit") return Answer::Quit;
  return Answer::Reject;
}

struct Context {
  std::string_view prefix;
  std::string_view before;
  std::string_view matched;
  std::string_view suffix;
};

Context context_of(std::string_view input, const Finding& m) {
  const std::size_t size = input.size();
  Context c;
  c.prefix = m.offset > kContextBytes ? "..." : "";
  bool in_text = m.offset <= size && m.length <= size - m.offset;
  c.suffix = in_text && size - m.offset - m.length > kContextBytes ? "..." : "";
  if (m.offset > size) return c;  // nothing of the text to show
  // The finding's start moves back and its end forward to whole characters; the window's
  // start moves forward so it stays within its 20 bytes.
  std::size_t begin = m.offset;
  while (!text::is_char_boundary(input, begin)) --begin;
  std::size_t end = m.length <= size - m.offset ? m.offset + m.length : size;
  while (!text::is_char_boundary(input, end)) ++end;
  std::size_t start = m.offset < kContextBytes ? 0 : m.offset - kContextBytes;
  while (start < begin && !text::is_char_boundary(input, start)) ++start;
  start = std::min(start, begin);
  c.before = input.substr(start, begin - start);
  c.matched = input.substr(begin, end - begin);
  return c;
}

std::string block_of(std::string_view input, const Finding& m, std::size_t number,
                     std::size_t total, bool verbose) {
  std::string_view replacement = m.suggestion ? std::string_view(*m.suggestion) : kNoSuggestion;
  Context c = context_of(input, m);
  std::string out;
  out += '\n';
  out += std::to_string(number);
  out += '/';
  out += std::to_string(total);
  out += ' ';
  out += severity_symbol(m.severity);
  out += " [";
  out += to_string(m.severity);
  out += "] ";
  out += m.description;
  out += '\n';
  if (verbose) {
    out += "  Rule: ";
    out += m.rule_id;
    out += '\n';
  }
  out += "  ";
  out += m.original;
  out += "\u2192 ";
  out += replacement;
  out += '\n';
  out += "  Context: ";
  out += c.prefix;
  out += c.before;
  out += "\x1b[1;31m";
  out += c.matched;
  out += "\x1b[0m\n";
  out += "  ";
  out += c.prefix;
  out += c.before;
  out += "\x1b[1;32m";
  out += replacement;
  out += "\x1b[0m";
  out += c.suffix;
  out += '\n';
  out += "  Apply? [Y/n/a/q] ";
  return out;
}

// The review proper; returns the positions in `findings` of the accepted ones, in order.
std::expected<std::vector<std::size_t>, Error> review(std::string_view input,
                                                      std::span<const Finding> findings,
                                                      bool verbose, std::FILE* in, std::FILE* err) {
  std::vector<std::size_t> accepted;
  if (findings.empty()) {
    if (auto w = write_flushed(err, "No issues found.\n"); !w) return std::unexpected(w.error());
    return accepted;
  }
  const std::size_t total = findings.size();
  bool accept_all = false;
  for (std::size_t i = 0; i < total; ++i) {
    if (accept_all) {
      accepted.push_back(i);
      continue;
    }
    if (auto w = write_flushed(err, block_of(input, findings[i], i + 1, total, verbose)); !w) {
      return std::unexpected(w.error());
    }
    std::expected<std::string, Error> line = read_answer(in);
    if (!line) return std::unexpected(line.error());
    Answer answer = classify(*line);
    if (answer == Answer::Quit) break;
    if (answer == Answer::AcceptAll) accept_all = true;
    if (answer != Answer::Reject) accepted.push_back(i);
  }
  std::string closing =
      "\nAccepted " + std::to_string(accepted.size()) + "/" + std::to_string(total) + " changes.\n";
  if (auto w = write_flushed(err, closing); !w) return std::unexpected(w.error());
  return accepted;
}

}  // namespace

std::expected<std::vector<Finding>, Error> interactive_review(std::string_view input,
                                                              std::span<const Finding> findings,
                                                              bool verbose, std::FILE* in,
                                                              std::FILE* err) {
  std::expected<std::vector<std::size_t>, Error> picked = review(input, findings, verbose, in, err);
  if (!picked) return std::unexpected(picked.error());
  std::vector<Finding> accepted;
  accepted.reserve(picked->size());
  for (std::size_t i : *picked) accepted.push_back(findings[i]);
  return accepted;
}

std::string apply_selected(std::string_view input, std::span<const Finding> accepted) {
  // The pipeline's fix application: findings with a suggestion, stably sorted by offset,
  // applied with a running shift; ranges that do not fit the current text are skipped.
  return apply_fixes(input, accepted);
}

std::expected<std::string, Error> review_diff_findings(std::string_view original,
                                                       std::string_view humanized,
                                                       std::span<const Finding> findings,
                                                       bool verbose, std::FILE* in,
                                                       std::FILE* err) {
  // Shown copies locate each sentence number in the humanized text, so the context is the
  // humanized sentence with up to 20 bytes before it.
  const std::vector<SentenceSpan> spans = DiffCorrector::sentence_spans(humanized);
  std::vector<Finding> shown(findings.begin(), findings.end());
  for (Finding& m : shown) {
    if (m.offset < spans.size()) {
      m.length = spans[m.offset].length;
      m.offset = spans[m.offset].offset;
    } else {
      m.offset = humanized.size();  // no such sentence: an empty context at the end
      m.length = 0;
    }
  }
  std::expected<std::vector<std::size_t>, Error> picked =
      review(humanized, shown, verbose, in, err);
  if (!picked) return std::unexpected(picked.error());
  std::vector<Finding> accepted;
  accepted.reserve(picked->size());
  for (std::size_t i : *picked) accepted.push_back(findings[i]);
  return apply_selected_sentences(original, humanized, accepted);
}

std::string apply_selected_sentences(std::string_view original, std::string_view humanized,
                                     std::span<const Finding> accepted) {
  const std::vector<std::string> o = DiffCorrector::split_sentences(original);
  const std::vector<std::string> h = DiffCorrector::split_sentences(humanized);
  std::vector<std::string> chosen(std::max(o.size(), h.size()));
  for (std::size_t i = 0; i < chosen.size(); ++i) chosen[i] = i < h.size() ? h[i] : o[i];
  for (const Finding& m : accepted) {
    if (m.suggestion && m.offset < chosen.size()) chosen[m.offset] = *m.suggestion;
  }
  return DiffCorrector::join_sentences(chosen);
}

}  // namespace mendwise
