// The dictionary of the built-in word list and the suggestion search.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise {

/// The built-in word list, one lower-case word per line, as compiled into the program.
std::string_view builtin_word_list();

class SpellChecker {
 public:
  /// Builds the dictionary from the built-in word list.
  SpellChecker();
  /// Builds the dictionary from a word list in the same format (for tests).
  explicit SpellChecker(std::string_view word_list);
  SpellChecker(SpellChecker&&) noexcept;
  SpellChecker& operator=(SpellChecker&&) noexcept;
  ~SpellChecker();

  /// True when the word, lower-cased, is in the dictionary.
  bool check(std::string_view word) const;

  /// The closest dictionary word within edit distance 2, or none.
  std::optional<std::string> auto_fix(std::string_view word) const;

  /// The dictionary's words grouped by byte length, each group in word-list order.
  const std::vector<std::vector<std::string_view>>& words_by_length() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace mendwise
