// Stiff synonyms: a rare word put where a much commoner word of the same meaning would do
// ("necessitate" for "require", "forthwith" for "immediately"). The list of such words, each
// written form with its base, word class and commoner word, is compiled in
// (src/rewriting/plainer.txt, made by scripts/gen-plainer from WordNet and the lexicon) and read
// into a hash table once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/document.h"
#include "spell/spell.h"

namespace mendwise {

/// How a written form is inflected from its base.
enum class PlainerForm : std::uint8_t { Base, S, Ed, Ing };

/// One reading of a written form.
struct PlainerWord {
  std::string_view base;  ///< the rare word's base ("necessitate")
  char word_class = 'n';  ///< 'n' noun, 'v' verb, 'r' adverb
  PlainerForm form = PlainerForm::Base;
  std::string_view commoner;  ///< the commoner word's base ("require")
  /// The commoner word stands for the rare one in every sense, or the rare word has at most two
  /// senses in the class.
  bool clear = false;
};

class PlainerWords {
 public:
  /// The compiled-in list.
  static const PlainerWords& builtin();

  /// A list in the format scripts/gen-plainer writes: a line per reading, its fields (the
  /// written form, the base, the class, the form: -, s, ed or ing, the commoner word, and c for
  /// a clear choice or -) separated by tabs. The text must outlive the table.
  explicit PlainerWords(std::string_view lines);

  /// The readings of the lower-case written form `lower` (none for most words).
  std::span<const PlainerWord> find(std::string_view lower) const;

 private:
  std::vector<PlainerWord> words_;
  std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> by_form_;
};

/// A stiff synonym in a text, with the commoner word in its form and case.
struct PlainerFinding {
  std::size_t offset = 0;
  std::size_t length = 0;
  std::string_view base;      ///< the rare word's base
  std::string_view commoner;  ///< the commoner word's base
  std::string fix;            ///< the commoner word in the form and case of the written one
  bool clear = false;         ///< see PlainerWord::clear
};

/// The stiff synonyms of `document`'s checked text, in text order: the words of `list` that
/// the tagger reads, with some confidence, in a class the list gives them, outside protected
/// text, in the form the list gives (a plural noun, a past participle), and whose commoner word
/// can be put in that form. A word of the document's own vocabulary is left alone: one written
/// more than once (in any form), or inside protected text; so is a word with a capital inside a
/// sentence (a name or a title).
std::vector<PlainerFinding> find_plainer_words(const Document& document, const SpellChecker& spell,
                                               const PlainerWords& list = PlainerWords::builtin());

}  // namespace mendwise
