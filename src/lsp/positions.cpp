// Byte offsets to protocol positions and back. Lines end at LF, CR LF or a lone CR; a
// character is counted as UTF-8 bytes or as UTF-16 code units (two for a character beyond
// the Basic Multilingual Plane, that is, a four-byte UTF-8 sequence). Each conversion walks
// one line only.
#include <algorithm>

#include "lsp/lsp.h"

namespace mendwise::lsp {
namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

/// The units of the character whose UTF-8 sequence starts with `lead`.
std::size_t units_of(unsigned char lead, Encoding encoding) {
  if (encoding == Encoding::Utf16) return lead >= 0xF0 ? 2 : 1;
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

/// Whether a line starts at `at`: after a line feed, or after a carriage return that no line
/// feed follows.
bool starts_line(std::string_view text, std::size_t at) {
  if (at == 0 || at > text.size()) return false;
  const char before = text[at - 1];
  return before == '\n' || (before == '\r' && (at == text.size() || text[at] != '\n'));
}

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      starts_.push_back(i + 1);
    }
  }
}

std::size_t LineIndex::line(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                  starts_.begin()) -
         1;
}

void LineIndex::replace(std::string_view text, std::size_t begin, std::size_t old_end,
                        std::size_t new_end) {
  // Whether a line starts at an offset hangs on the byte before it and the byte at it: the
  // starts before `begin` stand, those after `old_end` only move, and those from `begin` to
  // `new_end` are found again.
  text_ = text;
  const auto first = std::lower_bound(starts_.begin() + 1, starts_.end(), begin);
  const auto last = std::upper_bound(first, starts_.end(), old_end);
  std::vector<std::size_t> found;
  for (std::size_t at = std::max<std::size_t>(begin, 1); at <= new_end; ++at) {
    if (starts_line(text, at)) found.push_back(at);
  }
  const std::size_t moved = static_cast<std::size_t>(last - starts_.begin());
  for (std::size_t i = moved; i < starts_.size(); ++i) starts_[i] = starts_[i] - old_end + new_end;
  const auto at = starts_.erase(first, last);
  starts_.insert(at, found.begin(), found.end());
}

std::size_t LineIndex::content_end(std::size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  std::size_t end = starts_[line + 1] - 1;  // the line feed or lone carriage return
  if (text_[end] == '\n' && end > starts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

Position LineIndex::position(std::size_t offset, Encoding encoding) const {
  offset = std::min(offset, text_.size());
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  const std::size_t line = static_cast<std::size_t>(next - starts_.begin()) - 1;
  std::size_t end = std::min(offset, content_end(line));
  // An offset inside a character counts as the place before it.
  while (end > starts_[line] && end < text_.size() && is_continuation(text_[end])) --end;
  std::size_t units = 0;
  for (std::size_t i = starts_[line]; i < end; ++i) {
    const auto byte = static_cast<unsigned char>(text_[i]);
    if (encoding == Encoding::Utf8) {
      ++units;
    } else if (!is_continuation(byte)) {
      units += units_of(byte, encoding);
    }
  }
  return {line, units};
}

std::size_t LineIndex::offset(Position position, Encoding encoding) const {
  if (position.line >= starts_.size()) return text_.size();
  const std::size_t end = content_end(position.line);
  std::size_t i = starts_[position.line];
  std::size_t units = 0;
  while (i < end) {
    const auto lead = static_cast<unsigned char>(text_[i]);
    const std::size_t width = units_of(lead, encoding);
    if (units + width > position.character) break;
    units += width;
    std::size_t length = 1;
    while (i + length < end && is_continuation(text_[i + length])) ++length;
    i += length;
  }
  return i;
}

}  // namespace mendwise::lsp
