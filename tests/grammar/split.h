// Splits text into sentences and words for the grammar tests and their driver: the program's
// own splitter lives elsewhere, and the tagger only needs the words' byte spans.
#pragma once

#include <string_view>
#include <vector>

#include "grammar/grammar.h"

namespace mendwise::grammar::testing {

inline bool word_byte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'' ||
         c == '_' || c >= 0x80;
}

inline bool quote_at(std::string_view text, std::size_t i) {
  std::string_view q = text.substr(i, 3);
  return q == "\u2018" || q == "\u2019" || q == "\u201c" || q == "\u201d";
}

/// Words: runs of letters, digits, apostrophes and underscores, with a dot, hyphen or slash
/// inside them ("e.g", "built-in", "/usr/bin") kept; quotes at a word's edges and everything
/// else separate words.
inline std::vector<WordSpan> split_words(std::string_view text, std::size_t from = 0,
                                         std::size_t to = std::string_view::npos) {
  if (to > text.size()) to = text.size();
  std::vector<WordSpan> out;
  std::size_t i = from;
  while (i < to) {
    if (quote_at(text, i)) {
      i += 3;
      continue;
    }
    if (!word_byte(static_cast<unsigned char>(text[i])) || text[i] == '\'') {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < to) {
      unsigned char d = static_cast<unsigned char>(text[i]);
      if (quote_at(text, i) &&
          !(text.substr(i, 3) == "\u2019" && i + 3 < to &&
            word_byte(static_cast<unsigned char>(text[i + 3])) && !quote_at(text, i + 3)))
        break;  // a closing quote; an apostrophe inside a word ("it’s") stays
      if (quote_at(text, i)) {
        i += 3;
        continue;
      }
      if (word_byte(d)) {
        ++i;
        continue;
      }
      if ((d == '.' || d == '-' || d == '/') && i + 1 < to &&
          word_byte(static_cast<unsigned char>(text[i + 1])) && text[i + 1] != '\'')
        ++i;
      else
        break;
    }
    std::size_t end = i;
    while (end > start && text[end - 1] == '\'') --end;
    if (end > start) out.push_back({start, end - start});
  }
  return out;
}

/// Sentences: split after '.', '!' or '?' followed by white space, and at blank lines.
inline std::vector<std::pair<std::size_t, std::size_t>> split_sentences(std::string_view text) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    bool end = false;
    if ((c == '.' || c == '!' || c == '?') &&
        (i + 1 == text.size() || text[i + 1] == ' ' || text[i + 1] == '\n'))
      end = true;
    if (c == '\n' && i + 1 < text.size() && text[i + 1] == '\n') end = true;
    if (end) {
      out.emplace_back(start, i + 1);
      start = i + 1;
    }
  }
  if (start < text.size()) out.emplace_back(start, text.size());
  return out;
}

}  // namespace mendwise::grammar::testing
