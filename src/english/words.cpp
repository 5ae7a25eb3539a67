// Words cut out of ASCII text: the small shapes the rest of the module's knowledge is asked
// about.
#include <algorithm>

#include "english/english.h"
#include "text/text.h"

namespace mendwise::english {

// Only ASCII a to z pass, so an empty string, a capital, an apostrophe or any UTF-8 byte gives
// false.
bool is_lower_word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool is_letter_word(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), is_letter);
}

// Only blanks split words here, so "well-known" or "end." still counts as one word.
bool is_single_word(std::string_view s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), is_blank);
}

std::string_view first_word(std::string_view s) {
  std::size_t end = 0;
  while (end < s.size() && !is_blank(s[end])) ++end;
  return s.substr(0, end);
}

// Trailing punctuation and digits are skipped before the letter run is taken: "the end." gives
// "end", and "2.0" gives an empty view.
std::string_view last_word(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && !is_letter(s[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && is_letter(s[begin - 1])) --begin;
  return s.substr(begin, end - begin);
}

// An apostrophe may continue a word but never start one, so "Don't stop" gives "don't" and "stop".
std::vector<std::string> words_of(std::string_view s) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && !is_letter(s[i])) ++i;
    std::size_t end = i;
    while (end < s.size() && (is_letter(s[end]) || s[end] == '\'')) ++end;
    if (end > i) words.push_back(text::to_lower(s.substr(i, end - i)));
    i = end;
  }
  return words;
}

bool has_digit(std::string_view s) { return std::any_of(s.begin(), s.end(), is_digit); }

// Each start of a letter run counts, so unlike words_of this counts "don't" as two.
std::size_t count_words(std::string_view s) {
  std::size_t words = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_letter(s[i]) && (i == 0 || !is_letter(s[i - 1]))) ++words;
  }
  return words;
}

// Sets `begin` to the word's start so callers can chain back: in "the team's tool", an end of 11
// gives "team's" and a begin of 4.
std::string word_before(std::string_view text, std::size_t end, std::size_t& begin) {
  while (end > 0 && is_blank(text[end - 1])) --end;
  begin = end;
  while (begin > 0) {
    const char c = text[begin - 1];
    if (is_letter(c) || is_digit(c) || (c == '\'' && begin > 1 && is_letter(text[begin - 2]))) {
      --begin;
    } else {
      break;
    }
  }
  return text::to_lower(text.substr(begin, end - begin));
}

}  // namespace mendwise::english
