// Document: the checked text, its protected spans and masked form, its words and lines.
#include "document/document.h"

#include <algorithm>
#include <array>

#include "text/text.h"

namespace mendwise {
namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool closes(char c) { return c == '"' || c == '\'' || c == ')' || c == ']'; }

}  // namespace

std::vector<ByteSpan> split_sentences(std::string_view text) {
  std::vector<ByteSpan> sentences;
  std::size_t begin = 0;
  auto add = [&](std::size_t end) {
    while (begin < end && is_space(text[begin])) ++begin;
    std::size_t last = end;
    while (last > begin && is_space(text[last - 1])) --last;
    if (begin < last) sentences.push_back({begin, last});
    begin = end;
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      // A blank line: only white space up to the next line break.
      std::size_t j = i + 1;
      while (j < text.size() && (text[j] == ' ' || text[j] == '\t' || text[j] == '\r')) ++j;
      if (j < text.size() && text[j] == '\n') {
        add(i);
        i = j;
        continue;
      }
      ++i;
      continue;
    }
    if (c == '.' || c == '!' || c == '?') {
      std::size_t end = i + 1;
      while (end < text.size() && (text[end] == '.' || text[end] == '!' || text[end] == '?')) ++end;
      while (end < text.size() && closes(text[end])) ++end;
      std::size_t next = end;
      while (next < text.size() && is_space(text[next])) ++next;
      const bool spaced = next > end || end == text.size();
      const bool lower_next = next < text.size() && text[next] >= 'a' && text[next] <= 'z';
      if (spaced && !lower_next) add(end);
      i = end;
      continue;
    }
    ++i;
  }
  add(text.size());
  return sentences;
}

std::vector<WordSpan> split_words(std::string_view text) {
  std::vector<WordSpan> words;
  for (const WordSpan& w : Words(text)) words.push_back(w);
  return words;
}

std::string mask_protected(std::string_view text, std::span<const ByteSpan> spans, char mask) {
  std::string masked(text);
  for (const ByteSpan& s : spans) {
    const std::size_t end = std::min(s.end, masked.size());
    if (s.begin < end) std::fill(masked.begin() + s.begin, masked.begin() + end, mask);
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

std::span<const ByteSpan> Document::sentences() const {
  if (!sentences_) sentences_ = split_sentences(checked());
  return *sentences_;
}

std::vector<WordSpan> Document::words_in(ByteSpan span) const {
  std::vector<WordSpan> words;
  const std::string_view part = checked().substr(span.begin, span.end - span.begin);
  visit_words(part, [&](const WordSpan& w) { words.push_back({span.begin + w.offset, w.length}); });
  return words;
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
