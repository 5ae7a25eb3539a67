// Random patterns and texts for the differential tests: patterns built from a dialect's
// shared atoms (literals, classes, assertions) by concatenation, alternation, groups and
// repetition, and texts made of pieces, with a flag telling whether a pattern can match
// the empty text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "regex/regex.h"

namespace mendwise::regex::difftest {

struct Vocabulary {
  std::vector<const char*> literals;
  std::vector<const char*> classes;
  std::vector<const char*> asserts;
  std::vector<const char*> pieces;  // of texts
  std::size_t plain_pieces;         // the first this many are the ones of plain texts
};

class Generator {
 public:
  Generator(const Vocabulary& vocabulary, uint32_t seed) : v_(vocabulary), rng_(seed) {}

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  template <class T>
  const T& pick_of(const std::vector<T>& items) {
    return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
  }

  // A pattern and whether it can match the empty text.
  std::string pattern(int depth, bool& nullable) {
    int kind = depth > 0 ? pick(10) : pick(4);
    switch (kind) {
      case 0:
      case 1:
        nullable = false;
        return pick_of(v_.literals);
      case 2:
        nullable = false;
        return pick_of(v_.classes);
      case 3:
        nullable = true;
        return pick_of(v_.asserts);
      case 4:
      case 5: {
        bool n1 = false, n2 = false;
        std::string a = pattern(depth - 1, n1);
        std::string b = pattern(depth - 1, n2);
        nullable = n1 && n2;
        return a + b;
      }
      case 6: {
        bool n1 = false, n2 = false;
        std::string a = pattern(depth - 1, n1);
        std::string b = pattern(depth - 1, n2);
        nullable = n1 || n2;
        return "(?:" + a + "|" + b + ")";
      }
      case 7: {
        bool n1 = false;
        std::string a = pattern(depth - 1, n1);
        nullable = n1;
        return "(" + a + ")";
      }
      default: {
        bool n1 = false;
        std::string a = pattern(depth - 1, n1);
        static const char* const kOps[] = {"*", "+", "?", "{1,2}", "{0,3}", "{2}", "{1,}"};
        std::string op = kOps[pick(std::size(kOps))];
        if (n1) {
          // Repeating something that can match empty: only the bounded, optional forms.
          op = pick(2) ? "?" : "{2}";
        }
        nullable = n1 || op == "*" || op == "?" || op == "{0,3}";
        if (pick(3) == 0) op += "?";
        return "(" + a + ")" + op;
      }
    }
  }

  // A text of up to 13 pieces; `plain` keeps to the first plain_pieces of them.
  std::string text(bool plain) {
    std::string out;
    int len = pick(14);
    int pieces = static_cast<int>(plain ? v_.plain_pieces : v_.pieces.size());
    for (int i = 0; i < len; ++i) out += v_.pieces[static_cast<std::size_t>(pick(pieces))];
    return out;
  }

 private:
  const Vocabulary& v_;
  std::mt19937 rng_;
};

// Every match as "{[s,e][s,e]-...}": group 0 first, "-" for a group that did not take part.
inline std::string show(const std::vector<Captures>& all) {
  std::string out;
  for (const Captures& caps : all) {
    out += "{";
    for (const Span& s : caps) {
      out += s.matched() ? "[" + std::to_string(s.start) + "," + std::to_string(s.end) + "]"
                         : std::string("-");
    }
    out += "}";
  }
  return out;
}

// Where the search goes on after an empty match at `pos`: one character on.
inline std::size_t next_char(const std::string& text, std::size_t pos) {
  ++pos;
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

}  // namespace mendwise::regex::difftest
