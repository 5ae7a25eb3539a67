// Tortured phrases: a known multi-word term ("random forest", "big data") that a rewriting tool
// turned into nonsense by swapping its words one by one for synonyms ("irregular woodland",
// "colossal information"). The known terms are WordNet's multi-word nouns and a hand-kept list
// of technical terms; the synonyms are WordNet's. Both are compiled into the program
// (src/rewriting/terms.txt and words.txt, made by scripts/gen-terms) and searched as they are,
// without an index built at start-up.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/document.h"

namespace mendwise {

/// A run of words that stands for a known term.
struct TorturedPhrase {
  std::size_t offset = 0;  ///< where the run starts, in bytes
  std::size_t length = 0;  ///< its length in bytes
  std::string term;        ///< the term, in the case pattern of the run ("Random forest")
  /// The term appears intact elsewhere in the same text, within 1,000 words of the run: the
  /// restoration is safe.
  bool confident = false;
  friend bool operator==(const TorturedPhrase&, const TorturedPhrase&) = default;
};

/// What is known of one word.
struct TermWord {
  /// How often WordNet's tagged corpus uses the word (0 for a word it never tagged).
  long frequency = 0;
  /// The term words the word may stand for, separated by spaces: those it shares a noun
  /// synset with, those of the noun synsets directly above its own ("error" for "blunder"),
  /// those it shares an adjective synset with, and those of its adjective clusters ("big" for
  /// "colossal"). A word listed once is in no later list.
  std::string_view noun_synonyms;
  std::string_view noun_broader;
  std::string_view adjective_synonyms;
  std::string_view adjective_cluster;
};

/// What a run of words is as a term: none, a term of WordNet, or a technical term.
enum class TermKind { None, General, Technical };

/// The known terms and the synonyms of their words.
class TermData {
 public:
  /// The compiled-in lists.
  static const TermData& builtin();

  /// Lists in the format scripts/gen-terms writes: `terms` has a lower-case term a line, its
  /// words separated by one space, then a tab and "t" for a technical term; `words` has a word,
  /// its frequency and the four lists of TermWord a line, separated by tabs, and a line for
  /// every word of a term (a word it lacks is taken for no term's word). Both sorted byte by
  /// byte. Each list is indexed once, by word and by a term's first word.
  TermData(std::string_view terms, std::string_view words);

  /// What `term` (lower case, words separated by one space) is.
  TermKind kind_of(std::string_view term) const;
  /// Whether some known term starts with `prefix`.
  bool has_prefix(std::string_view prefix) const;
  /// The lines of the term list whose term starts with `prefix` (letters and spaces), each
  /// ended by a line feed: empty when there are none.
  std::string_view terms_with_prefix(std::string_view prefix) const;
  /// What is known of the lower-case word `word`.
  std::optional<TermWord> word(std::string_view word) const;
  /// Whether `word` (lower case) is the second word of a known term.
  bool is_second_word(std::string_view word) const { return second_words_.contains(word); }

 private:
  std::string_view terms_;
  std::string_view words_;
  /// Where each word's line starts in `words_`.
  std::unordered_map<std::string_view, std::size_t> word_lines_;
  /// The lines of `terms_` whose term starts with a word, by the word: [begin, end).
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> first_words_;
  /// The second words of the terms.
  std::unordered_set<std::string_view> second_words_;
};

/// The tortured phrases among `words` (spans into `text`, in text order): runs of two to four
/// words, joined only by white space (at most one line break) or a hyphen, that are no known
/// term themselves and whose words map one by one onto a known term's words, each the term's
/// word or a synonym of it for the word's class in the term (the last word a noun, the others
/// an adjective or a noun), at least one of them changed, and one changed word rarer than the
/// word it stands for. A changed word has at least four letters; one that is no synset-mate of
/// its term word (a hyponym, a word of the same adjective cluster) must be seen in WordNet's
/// corpus, be three times rarer there, and be no word of the technical vocabulary (metadata,
/// package). A changed word stands for a noun or an adjective only where the tagger's word
/// table gives it that class often enough ("while" is a conjunction, not the noun "time"). A
/// term of WordNet (not a technical one) is only restored where the text also has it intact, at
/// least as often as the run, one word is changed and it is rarer: most of them are ordinary
/// words together ("patent right", "moving picture"), and a run of their synonyms is most often
/// meant as written. A plural last word stands for the plural term. Runs in
/// capitals or with a capital past the first letter of a sentence (names, titles) are left
/// alone. Runs do not overlap; a longer run is preferred to a shorter one at the same start.
std::vector<TorturedPhrase> find_tortured_phrases(std::string_view text,
                                                  std::span<const WordSpan> words,
                                                  const TermData& data = TermData::builtin());

/// The same over a document's checked text and words.
std::vector<TorturedPhrase> find_tortured_phrases(const Document& document,
                                                  const TermData& data = TermData::builtin());

}  // namespace mendwise
