// The English lexicon of the careful run: the words of real English in American, British and
// Canadian spelling with how common each is, and the technical vocabulary of software
// documentation. Both are compiled into the program (src/lexicon/english.txt and
// technical.txt, made by scripts/gen-words), so a run needs no dictionary files and gives the
// same answers on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mendwise {

/// A spelling of English: any (every variant's spellings are right) or one variant's.
enum class Variant : std::uint8_t { Any, US, GB, CA, AU };

/// "en-US", "en-GB", "en-CA", "en-AU" (any case, '_' for '-'); none for anything else.
std::optional<Variant> parse_variant(std::string_view name);

/// How a word is known.
struct Knowledge {
  /// Commonness from 1 (among the commonest 35,000 words) to 5 (rare); technical words are 5.
  int level = 0;
  /// Known only in another variant's spelling than the one asked for ("colour" in en-US).
  bool other_variant = false;
  /// A word of the technical vocabulary (cron, stdout), never a slip of a commoner word.
  bool technical = false;
};

class Lexicon {
 public:
  /// The compiled-in lexicon.
  static const Lexicon& builtin();

  /// Lists in the format scripts/gen-words writes: `english` lines are an entry, a tab, a level
  /// digit and the letters of the spellings that lack it; `technical` lines are a word.
  Lexicon(std::string_view english, std::string_view technical);

  /// Whether `word`, as written, is a word of the lexicon: an entry written in lower case
  /// matches in any case (word, Word, WORD); a name (Bourne) matches where written with its
  /// capital or in capitals; an abbreviation (CPU) matches in any case; technical words match
  /// in any case. With a variant, a word that only other variants spell so is reported as such.
  std::optional<Knowledge> lookup(std::string_view word, Variant variant = Variant::Any) const;

  /// The commonness level of the lower-case word `word` (1 to 5), or 0 when it is no lower-case
  /// entry of the English lists.
  int level_of(std::string_view word) const;

 private:
  std::string_view english_;
  std::string_view technical_;
};

}  // namespace mendwise
