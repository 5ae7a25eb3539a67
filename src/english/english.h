// What the program knows of the English language: word shapes, inflection (with the irregular
// forms of irregular.txt) and agreement, word building, the classes a word's neighbours
// suggest, the article a word takes, contractions and fixed phrases. Plain knowledge with no
// policy of its own: the careful run decides with it which fixes to trust, and any later check
// on words (a tagger, confusion sets) asks the same questions here.
//
// Words are ASCII unless a function says otherwise: the knowledge here is of English words,
// and a word with other letters is simply not one of the forms it knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "spell/spell.h"

namespace mendwise::english {

// --- Characters and words -----------------------------------------------------------------

constexpr bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
/// Space, tab, line feed or carriage return.
constexpr bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool is_consonant(char c) {
  return c >= 'a' && c <= 'z' && c != 'a' && c != 'e' && c != 'i' && c != 'o' && c != 'u';
}

/// Whether `s` is one or more lower-case letters a to z and nothing else.
bool is_lower_word(std::string_view s);
/// Whether `s` is one or more letters (either case) and nothing else.
bool is_letter_word(std::string_view s);
/// Whether `s` is not empty and holds no white space (a word, with any punctuation in it).
bool is_single_word(std::string_view s);

/// `s` up to its first white space.
std::string_view first_word(std::string_view s);
/// The last run of letters of `s` ("course" of "of course.").
std::string_view last_word(std::string_view s);
/// The lower-cased words of a phrase: runs of letters and apostrophes that start with a letter.
std::vector<std::string> words_of(std::string_view s);
/// Whether `s` holds a digit 0 to 9.
bool has_digit(std::string_view s);
/// How many runs of letters `s` holds.
std::size_t count_words(std::string_view s);
/// The word that ends at `end` of `text` once white space is skipped back over, lower-cased:
/// letters and digits, with an apostrophe after a letter ("team's"). `begin` is set to where
/// it starts. Empty when punctuation comes first.
std::string word_before(std::string_view text, std::size_t end, std::size_t& begin);

// --- Inflection -----------------------------------------------------------------------------

/// The regular inflections: plural or third person "-s", past "-ed", "-ing".
enum class Inflection : std::uint8_t { None, S, Ed, Ing };

/// The inflection of a lower-case word: the suffix it ends with whose removal (with the usual
/// spelling changes undone: a doubled consonant, a silent e, a y that became i) leaves a word
/// of the list ("stopped", "making", "tries"); None when no suffix does.
Inflection inflection_of(std::string_view lower, const SpellChecker& spell);

/// `base` (lower case) with the inflection `how`, by the spelling rules (doubling, silent e,
/// consonant y) or the irregular forms known here, when the list has the form; none when it
/// does not, or when the form depends on the sentence ("began" or "begun").
std::optional<std::string> inflect(std::string_view base, Inflection how,
                                   const SpellChecker& spell);

/// The words `lower` may be inflected from with the inflection `how`, likeliest first: the
/// irregular base ("shown" -> "show", "began" -> "begin"), then what undoing each spelling
/// rule leaves ("making" -> "mak", "make"; "stopped" -> "stopp", "stop"; "tries" -> "trie",
/// "tri", "try"). Not checked against a list: the caller knows which words it looks for.
std::vector<std::string> bases_of(std::string_view lower, Inflection how);

/// The past tense (`participle` false) or the past participle of `base` (lower case): the
/// regular "-ed" form where the list has it and the irregular forms do not differ from it, the
/// one irregular form that is both, or the irregular participle in "-n" beside a regular past
/// ("showed", "shown"). None where the forms cannot be told apart here ("began", "begun").
std::optional<std::string> past_form(std::string_view base, bool participle,
                                     const SpellChecker& spell);

/// `replacement` in the inflection of the one word it replaces: "end" for "terminated" is
/// "ended". None when that cannot be had: the list lacks the form, the replacement is
/// inflected otherwise, or a phrase would replace an inflected word. Anything but plain words
/// on either side (a phrase replaced, digits, other letters) is left as it is.
std::optional<std::string> inflected_like(std::string_view original, const std::string& replacement,
                                          const SpellChecker& spell);

/// `replacement` with the case of the first letter of what it replaces ("Moreover," ->
/// "Also,"); a capital that starts an abbreviation ("URL") is kept.
std::string with_case_of(std::string_view original, std::string replacement);

// --- Agreement ------------------------------------------------------------------------------

/// Whether `lower` reads as a plural noun: a regular plural of a word of the list or one of the
/// common irregular ones ("members", "people"; not "status", "process").
bool looks_plural(std::string_view lower, const SpellChecker& spell);

/// Whether `lower` is a verb by the list: it, or the base it is inflected from, has an "-ing"
/// form there ("utilize", "optimized", "shows"; not "numerous").
bool has_verb_forms(std::string_view lower, const SpellChecker& spell);

/// The forms of "be", "have" and "do" that agree with a plural subject ("are", "weren't") and
/// with a singular one ("is", "wasn't"); lower case.
bool is_plural_verb(std::string_view lower);
bool is_singular_verb(std::string_view lower);

// --- Word classes ---------------------------------------------------------------------------

/// Whether a noun, not a verb, comes after `lower`: an article, a determiner, a possessive
/// pronoun or a possessive ("the team's", not "it's"), or a number.
bool is_noun_marker(std::string_view lower);
/// Whether `lower` is one of the common prepositions.
bool is_preposition(std::string_view lower);
/// Whether `lower` ends the way adjectives often do ("special", "critical", "useful").
bool looks_adjective(std::string_view lower);
/// Whether the word ending where `offset` begins is a noun marker, or an adjective after one
/// or after a preposition: the word at `offset` is then used as a noun or a modifier ("an
/// underscore character", "the optimized decoder").
bool follows_noun_marker(std::string_view text, std::size_t offset);

// --- Articles -------------------------------------------------------------------------------

/// Whether `word` is said with a vowel sound first, so that it takes "an" ("hour", "MBA",
/// "umbrella"; not "one", "user", "university", "European").
bool takes_an(std::string_view word);
/// Whether `word` is "a" or "an", in lower case or capitalised.
bool is_indefinite_article(std::string_view word);

// --- Word building --------------------------------------------------------------------------

/// A word read as a stem and one affix: "installer" is "install" + "er", "carried" is "carry"
/// + "ied", "preinstalled" is "installed" + "pre".
struct Affixation {
  std::string stem;
  std::string_view affix;
  bool operator==(const Affixation&) const = default;
};

/// Every reading of `lower` as a stem of three or more letters that `known` accepts and one of
/// the productive prefixes (pre-, re-, un-, de-, a-) or suffixes (-ing(s), -able, -er(s), -s,
/// -es, -ies, -ed, -ied), prefixes first; a suffix's stem may have lost an e, doubled its last
/// letter or turned y into i. At most one reading per affix.
std::vector<Affixation> affixations(std::string_view lower,
                                    const std::function<bool(std::string_view)>& known);

/// The suffix that `affix` is a spelling of: "s" for "es" and "ies", "ed" for "ied", "ing" for
/// "ings"; any other affix is its own.
std::string_view suffix_kind(std::string_view affix);

/// Whether `word` (any case) is a prefix that is written with a hyphen ("co-author",
/// "non-zero", "pre-failure") rather than standing as a word.
bool is_hyphen_prefix(std::string_view word);

// --- Contractions and fixed phrases -----------------------------------------------------------

/// Whether `word` (any case) is a contraction or possessive of a stem `known` accepts (given in
/// lower case: "don't", "today's", "we'll"), of "I" ("I'm"), or of a number ("the 1990's"), or
/// one whose stem is no word ("can't", "won't", "o'clock", "ma'am").
bool is_contraction(std::string_view word, const std::function<bool(std::string_view)>& known);

/// Whether `lower` ends in "'s" that stands for "is", "has" or "us" ("it's", "let's"), not
/// for a possessive.
bool is_verb_contraction(std::string_view lower);

/// Whether `lower` (two words and one space) is a fixed phrase whose words are not changed
/// apart ("of course", "at least", "in fact").
bool is_fixed_phrase(std::string_view lower);

}  // namespace mendwise::english
