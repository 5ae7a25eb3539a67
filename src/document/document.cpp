// Document: the checked text, its protected spans and masked form, its words and lines.
#include "document/document.h"

#include <algorithm>
#include <array>

#include "text/text.h"

namespace mendwise {
namespace {

// Replaces protected bytes; neither a word character, white space nor sentence punctuation.
constexpr char kMask = '\x1A';

}  // namespace

std::vector<WordSpan> split_words(std::string_view text) {
  std::vector<WordSpan> words;
  for (const WordSpan& w : Words(text)) words.push_back(w);
  return words;
}

std::string mask_protected(std::string_view text, std::span<const ByteSpan> spans) {
  std::string masked(text);
  for (const ByteSpan& s : spans) {
    const std::size_t end = std::min(s.end, masked.size());
    if (s.begin < end) std::fill(masked.begin() + s.begin, masked.begin() + end, kMask);
  }
  return masked;
}

bool touches_protected(std::span<const ByteSpan> spans, std::size_t offset, std::size_t length) {
  // The first span that ends after the finding starts; it touches when it begins before the
  // finding ends (an empty finding touches a span it sits inside).
  auto it = std::upper_bound(spans.begin(), spans.end(), offset,
                             [](std::size_t at, const ByteSpan& s) { return at < s.end; });
  if (it == spans.end()) return false;
  return it->begin < offset + std::max<std::size_t>(length, 1);
}

bool at_sentence_start(std::string_view text, std::size_t offset) {
  // Walks back over quotes, brackets, emphasis and spaces. On the word's own line a list or
  // heading marker before it makes a start; across one line break the line before must end a
  // sentence (or be blank).
  std::size_t i = offset;
  bool marker = false;
  bool previous_line = false;
  while (i > 0) {
    const char c = text[i - 1];
    if (c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '\'' || c == '(' || c == '[' ||
        c == '*' || c == '_' || c == '`') {
      --i;
      continue;
    }
    if (c == '.' || c == '!' || c == '?') return true;
    if (c == '\n') {
      if (marker || previous_line) return true;
      previous_line = true;
      --i;
      continue;
    }
    if (!previous_line && (c == '#' || c == '>' || c == '-' || c == '+')) {
      marker = true;
      --i;
      continue;
    }
    if (static_cast<unsigned char>(c) >= 0x80) {
      // Typographic opening quotes and dashes are skipped like their ASCII kin.
      std::size_t begin = i - 1;
      while (begin > 0 && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
      std::size_t pos = begin;
      const char32_t cp = text::decode(text, pos);
      if (cp == U'\u201C' || cp == U'\u2018' || cp == U'\u2014' || cp == U'\u2013') {
        i = begin;
        continue;
      }
    }
    return false;
  }
  return true;
}

Document::Document(std::string_view text) : text_(text) {}

Document::Document(std::string_view text, Markup markup)
    : text_(text), spans_(mendwise::protected_spans(text, markup)) {
  masked_ = mask_protected(text, spans_);
}

bool Document::touches_protected(std::size_t offset, std::size_t length) const {
  return !spans_.empty() && mendwise::touches_protected(spans_, offset, length);
}

std::span<const std::size_t> Document::line_starts() const {
  if (!line_starts_) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = text_.find('\n'); i != std::string_view::npos;
         i = text_.find('\n', i + 1)) {
      starts.push_back(i + 1);
    }
    line_starts_ = std::move(starts);
  }
  return *line_starts_;
}

std::size_t Document::line_of(std::size_t offset) const {
  const std::span<const std::size_t> starts = line_starts();
  return static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                  starts.begin()) -
         1;
}

}  // namespace mendwise
