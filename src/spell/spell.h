// The dictionary of the built-in word list and the suggestion search.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace mendwise {

/// A character of a word as the spelling check cuts a text: a letter or digit in the Unicode
/// sense, or the ASCII apostrophe (the typographic one ends a word).
constexpr bool is_spelling_word_char(char32_t c) {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
  }
  return text::is_alphabetic(c) || text::is_numeric(c);
}

/// The size of the built-in word list: words (lines) and bytes, as scripts/gen-words checks
/// them when it makes the list.
inline constexpr std::size_t kBuiltinWordCount = 63358;
inline constexpr std::size_t kBuiltinWordListBytes = 583669;

/// The built-in word list, one lower-case word per line, as compiled into the program.
std::string_view builtin_word_list();

/// The checker's search index for the built-in word list (`SpellChecker::index_image`), made
/// at build time and compiled into the program; empty in the tool that makes it.
std::string_view builtin_index_image();

/// The dictionary and its suggestion search. Read-only after construction except for a private
/// cache of `auto_fix` answers, so one checker must not be used from two threads at once.
class SpellChecker {
 public:
  /// Builds the dictionary from the built-in word list.
  SpellChecker();
  /// Builds the dictionary from a word list in the same format (for tests). Lines that are not
  /// valid UTF-8 are left out.
  explicit SpellChecker(std::string_view word_list);
  SpellChecker(SpellChecker&&) noexcept;
  SpellChecker& operator=(SpellChecker&&) noexcept;
  ~SpellChecker();

  /// True when the word, lower-cased, is in the dictionary (false for text that is not UTF-8).
  bool check(std::string_view word) const;

  /// True when `lower` is in the dictionary exactly as given (no lower-casing).
  bool contains(std::string_view lower) const;

  /// The closest dictionary word within edit distance 2, or none (also for a known word and
  /// for text that is not UTF-8).
  std::optional<std::string> auto_fix(std::string_view word) const;

  /// Every dictionary word one insertion, deletion, substitution or swap of neighbours away
  /// from `lower` (compared exactly as given, no lower-casing), each once, in no particular
  /// order; `lower` itself is not among them. Empty for text that is not UTF-8.
  std::vector<std::string_view> words_one_edit_from(std::string_view lower) const;

  /// The whole search index as bytes, to be compiled into the program so that the checker of
  /// the built-in list needs no building at start-up; empty when the list cannot have one.
  std::string index_image() const;

  /// The dictionary's words grouped by byte length, each group in word-list order.
  const std::vector<std::vector<std::string_view>>& words_by_length() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mendwise
