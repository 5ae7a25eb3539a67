// UTF-8 validation and decoding are done by hand (they sit on hot paths); everything that
// needs Unicode data asks ICU.
#include "text/text.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>

namespace mendwise::text {

// The lead byte picks the length and the allowed range of the second byte; later bytes need only
// the 10xxxxxx pattern. E0 asks for A0..BF, so the overlong E0 80 80 fails, and F4 asks for
// 80..8F, so nothing above U+10FFFF passes; C0, C1, F5..FF and stray continuation bytes reach the
// final else. Empty input gives true.
bool is_valid_utf8(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Fast path over ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      unsigned long long word;
      // memcpy reads the eight bytes with no alignment need; a byte with its top bit set breaks
      // out so that this character is checked below, and i + 8 <= n keeps the read inside the
      // text.
      __builtin_memcpy(&word, p + i, 8);
      if (word & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (i + len > n) return false;
    if (p[i + 1] < lo || p[i + 1] > hi) return false;
    for (std::size_t k = 2; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// ICU is called with the root locale (empty name) and no edit record; if it reports an error, the
// input comes back unchanged instead of as a partial result.
std::string to_lower(std::string_view s) {
  // ASCII needs no Unicode data; most words are ASCII.
  bool ascii = true;
  for (unsigned char c : s) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) {
    std::string out(s);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  std::string out;
  icu::StringByteSink<std::string> sink(&out, static_cast<int32_t>(s.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0, icu::StringPiece(s.data(), static_cast<int32_t>(s.size())), sink,
                            nullptr, status);
  if (U_FAILURE(status)) return std::string(s);
  return out;
}

bool is_alphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC);
}

bool is_numeric(char32_t c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool is_uppercase(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_UPPERCASE);
}

// Looks at the lead byte only and never fails: a continuation byte 80..BF gives 2 and F5..FF gives
// 4, so callers that may meet bad bytes validate the sequence afterwards, as white_space_at does.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// Does no checking and no bounds test, so `pos` must be the start of a well-formed character.
// Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9 and moves pos by 2.
char32_t decode(std::string_view s, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
  const unsigned char c = p[0];
  if (c < 0x80) {
    pos += 1;
    return c;
  }
  if (c < 0xE0) {
    pos += 2;
    return (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (c < 0xF0) {
    pos += 3;
    return (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  pos += 4;
  return (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
         (p[3] & 0x3F);
}

// Picks the form by value alone; for example, 0x20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// The end position counts as a boundary before the range test, and past the end gives false;
// inside the text only a 10xxxxxx byte is not a boundary, so an invalid byte such as FF counts as
// one.
bool is_char_boundary(std::string_view s, std::size_t pos) {
  if (pos == 0 || pos == s.size()) return true;
  if (pos > s.size()) return false;
  return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

namespace {

// Length of the white-space character at `pos`, or 0. Only well-formed characters count, so
// trimming is safe on bytes that are not valid UTF-8 (command-line values are not checked).
std::size_t white_space_at(std::string_view s, std::size_t pos) {
  // Needs pos < s.size(). The length test comes before substr, so a sequence cut off at the end
  // gives 0, and validating the slice means decode only ever sees well-formed bytes.
  const std::size_t len = sequence_length(static_cast<unsigned char>(s[pos]));
  if (len > s.size() - pos || !is_valid_utf8(s.substr(pos, len))) return 0;
  std::size_t p = pos;
  return is_white_space(decode(s, p)) ? len : 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    const std::size_t len = white_space_at(s, begin);
    if (len == 0) break;
    begin += len;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // The last character starts at most three continuation bytes back.
    std::size_t start = end - 1;
    // Example: for "a" followed by U+3000 (61 E3 80 80), end is 4, start steps back over the two
    // continuation bytes to 1, white_space_at gives 3, and 1 + 3 == 4, so end becomes 1.
    while (start > begin && end - start < 4 &&
           (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) {
      --start;
    }
    const std::size_t len = white_space_at(s, start);
    // Stops when the bytes before `end` are not one whole white-space character ending exactly at
    // `end`.
    if (len == 0 || start + len != end) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::vector<std::string_view> split_lines(std::string_view s) {
  std::vector<std::string_view> lines;
  while (!s.empty()) {
    const std::size_t lf = s.find('\n');
    std::string_view line = s.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    s.remove_prefix(lf + 1);
  }
  return lines;
}

}  // namespace mendwise::text
