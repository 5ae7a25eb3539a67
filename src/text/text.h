// UTF-8 and Unicode helpers over ICU that every module needs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise::text {

/// True when the bytes are well-formed UTF-8 (no surrogates, no overlongs, <= U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

/// Full Unicode lower-casing with the root locale ("İ" -> "i̇", final sigma as ICU does it).
/// The input must be valid UTF-8.
std::string to_lower(std::string_view s);

/// Character properties, as Unicode defines them.
bool is_alphabetic(char32_t c);   // Alphabetic
bool is_numeric(char32_t c);      // General category Nd, Nl or No
bool is_white_space(char32_t c);  // White_Space
bool is_uppercase(char32_t c);    // Uppercase

/// The text without Unicode White_Space at either end. Safe on bytes that are not valid
/// UTF-8: only well-formed white-space characters are removed.
std::string_view trim(std::string_view s);

/// Decodes the code point that starts at byte `pos` of valid UTF-8 and moves `pos` past it.
char32_t decode(std::string_view s, std::size_t& pos);

/// Byte length of the UTF-8 sequence that starts with `lead`.
std::size_t sequence_length(unsigned char lead);

/// Appends the UTF-8 form of `c` to `out`.
void append_utf8(std::string& out, char32_t c);

/// True when `pos` is 0, the text's length, or the first byte of a character.
bool is_char_boundary(std::string_view s, std::size_t pos);

/// The lines of `s`: each ends at a line feed (not part of the line), and a carriage return
/// right before it is dropped too. A last line without a line feed is kept whole, a final
/// carriage return included; a text ending with a line feed has no empty last line, and an
/// empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view s);

}  // namespace mendwise::text
