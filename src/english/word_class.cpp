// Word classes from a word's neighbours, and the article a word takes. There is no tagging
// here: the word before another tells whether a noun comes next ("an underscore character"),
// and the first letters of a word how it is said.
#include <algorithm>
#include <array>

#include "english/english.h"
#include "text/text.h"

namespace mendwise::english {
namespace {

// Words after which a noun comes, not a verb. "that", "which", "what" and "all" are left out:
// "the tool that facilitates", "they all utilize".
constexpr std::array<std::string_view, 30> kNounMarkers = {
    "a",   "an",      "the",    "this",    "these", "those", "each", "every", "any",     "some",
    "no",  "another", "either", "neither", "whose", "both",  "such", "my",    "your",    "his",
    "her", "its",     "our",    "their",   "two",   "three", "four", "five",  "several", "many"};

constexpr std::array<std::string_view, 13> kPrepositions = {
    "by", "with", "of", "in", "on", "for", "from", "into", "at", "about", "without", "via", "per"};

// Endings that mark an adjective often enough ("a special underscore", "the critical leverage").
constexpr std::array<std::string_view, 8> kAdjectiveEndings = {"al", "ous",  "ful",  "ive",
                                                               "ic", "able", "ible", "less"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& list, std::string_view w) {
  return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace

bool is_noun_marker(std::string_view w) {
  if (w.empty()) return false;
  if (one_of(kNounMarkers, w)) return true;
  if (std::all_of(w.begin(), w.end(), is_digit)) return true;
  // A possessive ("the team's"), but not a contraction of "is" or "us".
  return w.size() > 2 && w.ends_with("'s") && !is_verb_contraction(w);
}

bool is_preposition(std::string_view w) { return one_of(kPrepositions, w); }

bool looks_adjective(std::string_view w) {
  return w.size() > 4 && std::any_of(kAdjectiveEndings.begin(), kAdjectiveEndings.end(),
                                     [&](std::string_view e) { return w.ends_with(e); });
}

bool follows_noun_marker(std::string_view text, std::size_t offset) {
  std::size_t begin = 0;
  const std::string previous = word_before(text, offset, begin);
  if (is_noun_marker(previous)) return true;
  if (!looks_adjective(previous)) return false;
  const std::string before = word_before(text, begin, begin);
  return is_noun_marker(before) || is_preposition(before);
}

bool takes_an(std::string_view word) {
  if (word.empty() || !is_letter(word.front())) return false;
  // An abbreviation is said letter by letter: "an MBA", "an FAQ", "a URL".
  if (word.size() >= 2 &&
      std::all_of(word.begin(), word.begin() + 2, [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return std::string_view("AEFHILMNORSX").find(word.front()) != std::string_view::npos;
  }
  const std::string low = text::to_lower(word);
  const std::string_view w = low;
  for (std::string_view silent : {"hour", "honest", "honor", "honour", "heir"}) {
    if (w.starts_with(silent)) return true;
  }
  // The prefix "un-" keeps its vowel before "i" ("an unimportant", "an uninstalled").
  if (w.starts_with("unim") || w.starts_with("unin")) return true;
  for (std::string_view said_yoo : {"one", "once", "eu", "ewe", "use", "usu", "uti", "uri", "ura",
                                    "ure", "uni", "ubi", "uku", "una"}) {
    if (w.starts_with(said_yoo)) return false;
  }
  return std::string_view("aeiou").find(w.front()) != std::string_view::npos;
}

bool is_indefinite_article(std::string_view word) {
  return word == "a" || word == "A" || word == "an" || word == "An";
}

}  // namespace mendwise::english
