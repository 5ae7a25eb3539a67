// Contractions, possessives and fixed phrases: words and pairs of words that are right as they
// stand although their parts, taken alone, say otherwise.
#include <algorithm>
#include <array>

#include "english/english.h"
#include "text/text.h"

namespace mendwise::english {
namespace {

// The endings a contraction or a possessive adds to its stem.
constexpr std::array<std::string_view, 8> kSuffixes = {"n't", "'s",  "'d", "'ll",
                                                       "'re", "'ve", "'m", "'t"};
// Contractions whose stem is not written as a word: can't, won't, shan't, ain't, and words
// with an apostrophe of their own.
constexpr std::array<std::string_view, 8> kWhole = {"can't",   "won't", "shan't", "ain't",
                                                    "o'clock", "y'all", "ma'am",  "'em"};

// Words whose "'s" stands for "is", "has" or "us".
constexpr std::array<std::string_view, 10> kVerbContractions = {
    "it's", "that's", "what's", "there's", "here's", "he's", "she's", "who's", "let's", "where's"};

constexpr std::array<std::string_view, 8> kFixedPhrases = {
    "of course", "at least", "at most", "at all", "in fact", "as well", "at first", "at last"};

}  // namespace

bool is_contraction(std::string_view word, const std::function<bool(std::string_view)>& known) {
  const std::string low = text::to_lower(word);
  if (std::find(kWhole.begin(), kWhole.end(), low) != kWhole.end()) return true;
  for (std::string_view suffix : kSuffixes) {
    if (low.size() <= suffix.size() || !low.ends_with(suffix)) continue;
    const std::string_view stem = std::string_view(low).substr(0, low.size() - suffix.size());
    if (stem == "i" || known(stem)) return true;
    // A possessive or plural of a number: "the 1990's", "4's".
    if (suffix == "'s" && stem.find('\'') == std::string_view::npos && has_digit(stem)) {
      return true;
    }
  }
  return false;
}

bool is_verb_contraction(std::string_view lower) {
  return std::find(kVerbContractions.begin(), kVerbContractions.end(), lower) !=
         kVerbContractions.end();
}

bool is_fixed_phrase(std::string_view lower) {
  return std::find(kFixedPhrases.begin(), kFixedPhrases.end(), lower) != kFixedPhrases.end();
}

}  // namespace mendwise::english
