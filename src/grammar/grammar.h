// Grammar of English sentences: a part-of-speech tagger over a sentence's words, and the
// checks built on its tags (subject-verb agreement, confusable words, the verb form after a
// modal, `to` or `did`), which propose edits without applying them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise::grammar {

/// Word classes. Forms of be, have and do take the verb-form tags (is: Verb3sg, were:
/// VerbPast); which auxiliary a word is comes from the word itself (`auxiliary_of`).
enum class Tag : std::uint8_t {
  Noun,  // singular or mass noun
  NounPlural,
  ProperNoun,
  Verb,     // base form, and present tense other than third person singular
  Verb3sg,  // present tense, third person singular
  VerbPast,
  VerbParticiple,  // past participle
  VerbIng,
  Modal,  // can, will, must, can't, ...
  Adjective,
  Comparative,  // adjective or adverb in the comparative (larger, more, less)
  Adverb,
  Determiner,
  PronounSubject,     // I, he, she, we, they (and it, you where the subject)
  PronounObject,      // me, him, us, them, myself, mine
  PronounPossessive,  // my, your, its, their, whose
  Wh,                 // which, who, what, when, where, how
  Preposition,        // also subordinating conjunctions (because, if, whether)
  Conjunction,        // and, or, but
  To,
  Existential,  // "there" in "there is"
  Number,
  Fused,  // a pronoun joined with a verb: it's, you're, they're, who's, I'm
  Punct,
  Other,  // interjections, symbols, foreign words
};
inline constexpr int kTagCount = static_cast<int>(Tag::Other) + 1;

/// A short name for a tag ("NN", "VBZ", ...), for tests and fixtures.
std::string_view tag_name(Tag tag);

/// The auxiliary a word is a form of, ignoring case ("isn't" is Be).
enum class Auxiliary : std::uint8_t { None, Be, Have, Do };
Auxiliary auxiliary_of(std::string_view word);

/// A word of a sentence, as the caller found it: bytes of the text.
struct WordSpan {
  std::size_t offset;
  std::size_t length;
};

/// A word with its likeliest class and the tagger's confidence in it (0 to 1).
struct TaggedWord {
  std::size_t offset;
  std::size_t length;
  std::string_view text;
  Tag tag;
  float confidence;
  /// The first punctuation character between this word and the one before ('\0' if none).
  char punct_before;
};

/// A class a word may have, with its weight among the word's classes.
struct Candidate {
  Tag tag;
  float weight;
};

class Tagger {
 public:
  /// The tagger over the compiled-in word table (src/grammar/tags.txt).
  static const Tagger& builtin();

  /// A tagger over a table in the format scripts/gen-tags writes (the text must outlive it).
  explicit Tagger(std::string_view table);
  /// The same with the table's index taken from `image` (what `image()` gave for this table,
  /// which must outlive the tagger), or made anew if the image does not fit the table.
  Tagger(std::string_view table, std::string_view image);
  Tagger(const Tagger&) = delete;
  Tagger& operator=(const Tagger&) = delete;
  ~Tagger();

  /// Tags one sentence: `words` are spans of `text`, in order. Returns one entry per word.
  std::vector<TaggedWord> tag(std::string_view text, std::span<const WordSpan> words) const;
  /// The same into `out` (cleared first), reusing its storage.
  void tag(std::string_view text, std::span<const WordSpan> words,
           std::vector<TaggedWord>& out) const;

  /// The classes a word may have before its context is seen, likeliest first. `first` says
  /// whether it begins a sentence (where a capital says nothing about a name).
  std::vector<Candidate> candidates(std::string_view word, bool first = false) const;
  /// The weight of one class among a word's classes before its context is seen (0 when the
  /// word cannot have it); `candidates` without building a list.
  float weight(std::string_view word, Tag tag) const;
  /// Whether the word (in any case) is in the word table or the function words, rather than
  /// guessed from its shape.
  bool knows(std::string_view word) const;

  /// The index of the word table as bytes, for the build to compile in (tools/gen_tag_index).
  std::string image() const;

  struct Table;

 private:
  Table* table_;
};

/// The base form of a verb form, lower-cased ("went" -> "go", "copies" -> "copy", "stopped"
/// -> "stop", "is" -> "be"); empty when the word is no known form of a verb.
std::string base_form(std::string_view verb);
/// The third-person singular present of a base form ("copy" -> "copies", "go" -> "goes").
std::string third_person(std::string_view base);

/// An edit a check proposes: replace the bytes [offset, offset + length) of the text.
struct GrammarEdit {
  std::size_t offset;
  std::size_t length;
  std::string replacement;
  std::string_view rule_id;
  std::string message;
  /// Sure enough to apply; otherwise only a suggestion.
  bool confident;
};

/// Subject-verb agreement: a verb (be, have, do, or a third-person -s form) that does not
/// agree with its subject.
void check_agreement(std::span<const TaggedWord> sentence, std::vector<GrammarEdit>& edits);
/// Words confused with a word of like sound: its/it's, your/you're, their/there/they're,
/// then/than, whose/who's, less/fewer, much/many, lose/loose, affect/effect,
/// accept/except, advice/advise.
void check_confusables(std::span<const TaggedWord> sentence, std::vector<GrammarEdit>& edits);
/// The verb form after a modal, `to` or `did` ("can goes", "did went", "to used").
void check_verb_form(std::span<const TaggedWord> sentence, std::vector<GrammarEdit>& edits);

/// A function word written twice ("the the", "is is"): the edit spans both and keeps the first.
void check_doubled_words(std::span<const TaggedWord> sentence, std::vector<GrammarEdit>& edits);
/// "an" before a consonant sound the rules do not see: a short word ("an few"), a word with a
/// capital ("an Just in Time compiler") or an abbreviation said by its letters ("an GUI").
void check_articles(std::span<const TaggedWord> sentence, std::vector<GrammarEdit>& edits);

/// All the checks over one sentence, edits in text order.
std::vector<GrammarEdit> check_sentence(std::span<const TaggedWord> sentence);

}  // namespace mendwise::grammar
