// Generated words for the suggestion search: misspellings of list words (1, 2 or 3 random
// substitutions, insertions, deletions or adjacent swaps), capitalised and all-caps forms,
// accented letters, apostrophes, numbers and random letters. Deterministic for a seed.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/text.h"

namespace mendwise::spell_inputs {

class Generator {
 public:
  Generator(std::vector<std::string_view> words, unsigned seed)
      : words_(std::move(words)), rng_(seed) {}

  /// A misspelling of a list word with `edits` random edits (it may happen to be a word).
  std::string misspelling(int edits) {
    std::vector<char32_t> w = chars(pick_word());
    for (int e = 0; e < edits; ++e) edit(w);
    return utf8(w);
  }

  /// One word of the mix the equivalence test uses.
  std::string any() {
    switch (below(20)) {
      case 0:
      case 1:
      case 2:
      case 3:
        return misspelling(1);
      case 4:
      case 5:
      case 6:
        return misspelling(2);
      case 7:
      case 8:
        return misspelling(3);
      case 9:
        return capitalised(misspelling(1 + below(2)));
      case 10:
        return all_caps(misspelling(below(3)));
      case 11: {  // a word with an apostrophe: contraction, possessive or quotes
        std::string w = misspelling(below(2));
        switch (below(3)) {
          case 0:
            return w + "'s";
          case 1:
            return "'" + w + "'";
          default:
            return w.substr(0, w.size() / 2) + "'" + w.substr(w.size() / 2);
        }
      }
      case 12: {  // a number
        std::string n;
        for (int i = 1 + below(5); i > 0; --i) n.push_back(char('0' + below(10)));
        return n;
      }
      case 13:  // random letters, some from the accented set
        return random_letters(1 + below(16));
      case 14: {  // a list word with its accents removed or changed, or added
        std::vector<char32_t> w = chars(pick_word());
        for (char32_t& c : w) {
          if (below(4) == 0) c = accent_of(c);
        }
        if (below(2)) edit(w);
        return utf8(w);
      }
      case 15:
        return capitalised(random_letters(2 + below(8)));
      case 16: {  // a list word with a digit or a foreign letter in it
        std::vector<char32_t> w = chars(pick_word());
        static constexpr char32_t kOdd[] = {U'1', U'7', U'ß', U'σ', U'ж', U'İ', U'K', U'’', U'ǆ'};
        w.insert(w.begin() + below(int(w.size()) + 1), kOdd[below(std::size(kOdd))]);
        return utf8(w);
      }
      case 17:
        return std::string(pick_word());  // known: auto_fix has nothing to say
      default:
        return misspelling(1 + below(2));
    }
  }

  /// One word of a mix like the unknown words of real text: mostly one or two typos, some
  /// names, numbers and contractions.
  std::string unknown_word() {
    switch (below(10)) {
      case 0:
        return capitalised(random_letters(4 + below(6)));  // a name
      case 1: {
        std::string n;
        for (int i = 2 + below(3); i > 0; --i) n.push_back(char('0' + below(10)));
        return n;
      }
      case 2:
        return misspelling(2);
      case 3:
        return misspelling(0) + "'s";
      case 4:
        return capitalised(misspelling(1));
      default:
        return misspelling(1);
    }
  }

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

 private:
  static constexpr char32_t kLetters[] =
      U"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzéèêäöñ'";

  std::string_view pick_word() { return words_[below(int(words_.size()))]; }

  char32_t letter() { return kLetters[below(int(std::size(kLetters)) - 1)]; }

  void edit(std::vector<char32_t>& w) {
    const int kind = below(4);
    const int size = static_cast<int>(w.size());
    if (kind == 0 && size > 0) {
      w[below(size)] = letter();
    } else if (kind == 1 || size == 0) {
      w.insert(w.begin() + below(size + 1), letter());
    } else if (kind == 2 && size > 1) {
      w.erase(w.begin() + below(size));
    } else if (size > 1) {
      const int i = below(size - 1);
      std::swap(w[i], w[i + 1]);
    }
  }

  static char32_t accent_of(char32_t c) {
    switch (c) {
      case U'a':
        return U'å';
      case U'e':
        return U'é';
      case U'é':
        return U'e';
      case U'è':
        return U'e';
      case U'o':
        return U'ö';
      case U'n':
        return U'ñ';
      case U'c':
        return U'ç';
      case U'u':
        return U'û';
      default:
        return c;
    }
  }

  std::string random_letters(int n) {
    std::vector<char32_t> w;
    for (int i = 0; i < n; ++i) w.push_back(letter());
    return utf8(w);
  }

  static std::string capitalised(std::string w) {
    if (!w.empty() && w[0] >= 'a' && w[0] <= 'z') w[0] = char(w[0] - 'a' + 'A');
    return w;
  }

  static std::string all_caps(std::string w) {
    for (char& c : w) {
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return w;
  }

  static std::vector<char32_t> chars(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < s.size();) out.push_back(text::decode(s, pos));
    return out;
  }

  static std::string utf8(const std::vector<char32_t>& w) {
    std::string out;
    for (char32_t c : w) text::append_utf8(out, c);
    return out;
  }

  std::vector<std::string_view> words_;
  std::mt19937 rng_;
};

}  // namespace mendwise::spell_inputs
