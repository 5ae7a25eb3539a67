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

}  // namespace

LineIndex::LineIndex(std::string_view text) : text_(text) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
      starts_.push_back(i + 1);
    }
  }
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
