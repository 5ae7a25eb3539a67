// The careful spelling stage and the confidence test for spelling suggestions.
//
// Words are cut as in the default stage (letters, digits and the ASCII apostrophe), but over
// the masked text, so protected words never appear. What is left out is what real documents
// are full of and the word list cannot know: words with digits or inner capitals (NASA,
// iPhone), contractions and possessives of known stems (don't, today's), names, the user's
// words. Quotes around a word are not part of it.
//
// A suggestion is applied only when it is clearly the intended word. Measured on the
// misspelling list that Debian's codespell ships (pairs whose correction is a single word of
// the built-in list), the best word one edit away is right 93 % of the time; what separates the
// right answers from the wrong ones is the kind of slip and how far the best word is ahead of
// the next one on letters shared:
//   - a doubled letter typed once too often (untill) is right 99 %;
//   - an adjacent transposition (teh, recieve) is right unless another word is a
//     transposition too, or the swap is of the first two letters and another word shares as
//     many letters;
//   - a missing letter when it is the only word one edit away; one letter of a double
//     (occured, usualy) when the next word shares fewer letters; any other missing letter
//     when the next word is an unrelated substitution and shares fewer letters;
//   - a vowel swapped for a vowel, or a key for its neighbour on the keyboard, when it is the
//     only word one edit away; any other substitution only in long words (9 characters or
//     more), whose neighbourhoods are sparse;
//   - a stray extra letter when it is the only word one edit away and the word has six or
//     more characters;
//   - otherwise when the best word shares at least two letters more than the next one.
// With these, 98.1 % of the applied fixes are right and 70.8 % of the pairs are fixed
// (bench/eval.sh prints the figures of the built program).
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "careful/careful.h"
#include "english/english.h"
#include "text/text.h"

namespace mendwise {
namespace {

// The letters of the built-in list, as UTF-8.
constexpr std::array<std::string_view, 37> kLetters = {
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "â", "ä", "å", "ç", "è", "é", "ê", "ñ", "ó", "ö", "û"};

std::u32string decode_all(std::string_view s) {
  std::u32string out;
  std::size_t pos = 0;
  while (pos < s.size()) out.push_back(text::decode(s, pos));
  return out;
}

int shared_letters(std::u32string_view a, std::u32string_view b) {
  std::array<int, 26> ca{}, cb{};
  for (char32_t c : a) {
    if (c >= 'a' && c <= 'z') ++ca[c - 'a'];
  }
  for (char32_t c : b) {
    if (c >= 'a' && c <= 'z') ++cb[c - 'a'];
  }
  int shared = 0;
  for (int i = 0; i < 26; ++i) shared += std::min(ca[i], cb[i]);
  return shared;
}

// Keyboard neighbours on a US layout: same or adjacent row, at most one key apart (the rows
// are staggered by half a key).
bool keys_adjacent(char32_t a, char32_t b) {
  constexpr std::array<std::string_view, 3> kRows = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  auto place = [&](char32_t c, int& row, double& col) {
    for (int r = 0; r < 3; ++r) {
      const std::size_t i = kRows[r].find(static_cast<char>(c));
      if (c < 0x80 && i != std::string_view::npos) {
        row = r;
        col = static_cast<double>(i) + 0.5 * r;
        return true;
      }
    }
    return false;
  };
  int ra, rb;
  double ca, cb;
  if (!place(a, ra, ca) || !place(b, rb, cb)) return false;
  return std::abs(ra - rb) <= 1 && std::abs(ca - cb) <= 1.0;
}

bool is_vowel(char32_t c) {
  return c < 0x80 && std::string_view("aeiouy").find(c) != std::string_view::npos;
}

enum class Slip : std::uint8_t {
  Transposition,
  Doubled,        // a letter typed twice where the word has it once
  Extra,          // any other extra letter
  MissingDouble,  // one letter of a double typed (untill's opposite: occured)
  Missing,
  Vowel,
  Key,
  Other,
  Split  // two words run together (alot, everytime)
};

// The kind of the one edit that turns `word` into `candidate`, and where it is.
Slip slip_of(std::u32string_view word, std::u32string_view candidate, std::size_t& at) {
  at = 0;
  while (at < word.size() && at < candidate.size() && word[at] == candidate[at]) ++at;
  if (word.size() == candidate.size()) {
    if (at + 1 < word.size() && word[at] == candidate[at + 1] && word[at + 1] == candidate[at] &&
        word.substr(at + 2) == candidate.substr(at + 2)) {
      return Slip::Transposition;
    }
    if (is_vowel(word[at]) && is_vowel(candidate[at])) return Slip::Vowel;
    if (keys_adjacent(word[at], candidate[at])) return Slip::Key;
    return Slip::Other;
  }
  if (word.size() == candidate.size() + 1) {
    // The first difference may sit after a run of the deleted letter ("untill" vs "until").
    const bool doubled =
        (at > 0 && word[at - 1] == word[at]) || (at + 1 < word.size() && word[at + 1] == word[at]);
    return doubled ? Slip::Doubled : Slip::Extra;
  }
  const bool doubled = (at > 0 && candidate[at - 1] == candidate[at]) ||
                       (at + 1 < candidate.size() && candidate[at + 1] == candidate[at]);
  return doubled ? Slip::MissingDouble : Slip::Missing;
}

// True when `c` is one of kLetters.
bool is_list_letter(char32_t c) {
  if (c >= 'a' && c <= 'z') return true;
  static const std::u32string kOthers = [] {
    std::u32string out;
    for (std::string_view letter : kLetters) {
      std::size_t pos = 0;
      const char32_t l = text::decode(letter, pos);
      if (l >= 0x80) out.push_back(l);
    }
    return out;
  }();
  return kOthers.find(c) != std::u32string::npos;
}

// For `candidate` one edit from `word`: true unless the edit brings in a character other than
// the letters of kLetters (an insertion or substitution of anything else is not tried).
bool brings_list_letter(std::u32string_view word, std::u32string_view candidate) {
  if (candidate.size() < word.size()) return true;  // a deletion
  std::size_t i = 0;
  while (i < word.size() && word[i] == candidate[i]) ++i;
  // An insertion: the first difference is the inserted character (or one of a run of it).
  if (candidate.size() > word.size()) return is_list_letter(candidate[i]);
  // A swap of neighbours, or a substitution at i.
  if (i + 1 < word.size() && word[i + 1] != candidate[i + 1]) return true;
  return is_list_letter(candidate[i]);
}

// Every dictionary word one edit (insertion or substitution of a letter of kLetters, deletion,
// adjacent transposition) away from `word`, which is lower case (`low` decoded). The deletion
// index of the spell checker yields the words at distance 1; those whose edit brings in
// another character are left out.
std::vector<std::u32string> neighbours(std::string_view word, std::u32string_view low,
                                       const SpellChecker& spell) {
  std::vector<std::u32string> decoded;
  for (std::string_view found : spell.words_one_edit_from(word)) {
    std::u32string candidate = decode_all(found);
    if (brings_list_letter(low, candidate)) decoded.push_back(std::move(candidate));
  }
  return decoded;
}

// An upper-case letter after the first character (NASA, GmbH, iPhone).
bool has_inner_capital(std::string_view word) {
  std::size_t pos = 0;
  text::decode(word, pos);
  while (pos < word.size()) {
    if (text::is_uppercase(text::decode(word, pos))) return true;
  }
  return false;
}

bool starts_upper(std::string_view word) {
  std::size_t pos = 0;
  return !word.empty() && text::is_uppercase(text::decode(word, pos));
}

// Contractions and possessives of a known word, a supplementary word or one the user added.
bool is_contraction_of_known(std::string_view word, const SpellChecker& spell,
                             const CarefulPolicy& policy) {
  return english::is_contraction(
      word, [&](std::string_view stem) { return spell.check(stem) || policy.knows(stem); });
}

bool has_vowel(std::string_view word) {
  return std::any_of(word.begin(), word.end(), [](char c) {
    return std::string_view("aeiouyAEIOUY").find(c) != std::string_view::npos ||
           static_cast<unsigned char>(c) >= 0x80;
  });
}

// Two known words of three or more letters written as one (backend, codebase, timestamp):
// a compound the list lacks, not a slip.
bool is_closed_compound(std::string_view word, const SpellChecker& spell) {
  if (word.size() < 6 || word.size() > 24) return false;
  for (std::size_t i = 3; i + 3 <= word.size(); ++i) {
    if (spell.check(word.substr(0, i)) && spell.check(word.substr(i))) return true;
  }
  return false;
}

// Plurals and third persons of known words that the list lacks (executables, resellers).
bool is_plural_of_known(std::string_view word, const SpellChecker& spell) {
  if (word.size() < 4 || (word.back() != 's' && word.back() != 'S')) return false;
  const std::string_view stem = word.substr(0, word.size() - 1);
  if (stem.ends_with('s') || stem.ends_with('S')) return false;
  return spell.check(stem);
}

std::size_t common_prefix(std::u32string_view a, std::u32string_view b) {
  std::size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

// Calls `visit(at, length)` for every run of word characters in `s`, apostrophes trimmed.
template <typename Visit>
void for_each_word(std::string_view s, Visit visit) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t next = pos;
    const char32_t c = text::decode(s, next);
    if (!is_spelling_word_char(c)) {
      pos = next;
      continue;
    }
    std::size_t start = pos, end = next;
    while (end < s.size()) {
      std::size_t after = end;
      if (!is_spelling_word_char(text::decode(s, after))) break;
      end = after;
    }
    pos = end;
    while (start < end && s[start] == '\'') ++start;
    while (end > start && s[end - 1] == '\'') --end;
    if (end - start > 1) visit(start, end - start);
  }
}

// Commonness levels of the lexicon: its rarest words (SCOWL size 95 only), and the level from
// which its words may still be slips (size 70).
constexpr int kRareLevel = 5;
constexpr int kDoubtfulLevel = 3;

// The readings of `word` (lower case) as a stem of the built-in list or the lexicon and one
// affix.
std::vector<english::Affixation> affixations(std::string_view word, const SpellChecker& spell) {
  return english::affixations(word, [&](std::string_view stem) {
    return spell.check(stem) || Lexicon::builtin().level_of(stem) > 0;
  });
}

// Whether `word` and `fix` are two affixations of one stem, or one is the other's stem with
// an affix: the fix would change the word's meaning, not its spelling (installer ->
// installed, acyclic -> cyclic, preinstalled -> reinstalled, profilers -> profiles).
bool changes_affix(std::string_view word, std::string_view fix, const SpellChecker& spell) {
  const auto from = affixations(word, spell);
  if (from.empty()) return false;
  const auto to = affixations(fix, spell);
  for (const auto& [stem, affix] : from) {
    if (stem == fix) return true;
    for (const auto& [other_stem, other_affix] : to) {
      if (other_stem == stem && english::suffix_kind(other_affix) != english::suffix_kind(affix)) {
        return true;
      }
    }
  }
  return false;
}

struct Judged {
  std::string fix;
  Slip slip;
};

std::optional<Judged> judge(std::string_view word, const SpellChecker& spell) {
  const std::string lower = text::to_lower(word);
  const std::u32string low = decode_all(lower);
  // The fix must be one of the words one edit away: without them there is none, and the
  // suggestion search (whose wider part runs only when nothing is one edit away) is skipped.
  const std::vector<std::u32string> near = neighbours(lower, low, spell);
  if (near.empty()) return std::nullopt;
  std::optional<std::string> best = spell.auto_fix(word);
  if (!best) return std::nullopt;
  const std::u32string best_low = decode_all(text::to_lower(*best));
  if (std::find(near.begin(), near.end(), best_low) == near.end()) return std::nullopt;

  std::size_t at = 0;
  const Slip slip = slip_of(low, best_low, at);
  const int best_shared = shared_letters(low, best_low);
  // The runner-up under the same keys: most shared letters, the shorter word, the longer
  // common prefix, then the earlier in the (alphabetical) list.
  const std::u32string* runner = nullptr;
  int runner_shared = -1;
  for (const std::u32string& other : near) {
    if (other == best_low) continue;
    const int shared = shared_letters(low, other);
    bool better = !runner || shared > runner_shared;
    if (runner && shared == runner_shared) {
      const std::size_t p = common_prefix(low, other), rp = common_prefix(low, *runner);
      better = other.size() != runner->size() ? other.size() < runner->size()
               : p != rp                      ? p > rp
                                              : other < *runner;
    }
    if (better) {
      runner = &other;
      runner_shared = shared;
    }
  }

  bool confident = false;
  if (!runner) {
    switch (slip) {
      case Slip::Other:
        confident = low.size() >= 9;
        break;
      case Slip::Extra:
        confident = low.size() >= 6;
        break;
      default:
        confident = true;
    }
  } else {
    std::size_t runner_at = 0;
    const Slip runner_slip = slip_of(low, *runner, runner_at);
    const int margin = best_shared - runner_shared;
    switch (slip) {
      case Slip::Doubled:
        confident = true;
        break;
      case Slip::Transposition:
        // A runner-up that is a neighbouring key or vowel away is as likely (prople: propel or
        // people).
        confident = runner_slip != Slip::Transposition && (margin >= 1 || at > 0) &&
                    runner_slip != Slip::Key && runner_slip != Slip::Vowel;
        break;
      case Slip::MissingDouble:
        confident = margin >= 1;
        break;
      case Slip::Missing:
        confident = margin >= 1 && runner_slip == Slip::Other;
        break;
      default:
        confident = margin >= 2;
    }
    // Between two words the rules cannot part, the commoner one wins when it is clearly the
    // commoner (among the commonest 35,000 words, the other not) and ahead on letters shared.
    if (!confident && margin >= 1) {
      const Lexicon& lexicon = Lexicon::builtin();
      std::string runner_word;
      for (char32_t c : *runner) text::append_utf8(runner_word, c);
      confident =
          lexicon.level_of(text::to_lower(*best)) == 1 && lexicon.level_of(runner_word) >= 2;
    }
  }
  if (!confident) return std::nullopt;
  const std::string best_lower = text::to_lower(*best);
  // A letter typed twice is a stutter, whatever the word is made of (aaccess, filess).
  if (slip != Slip::Doubled && changes_affix(lower, best_lower, spell)) return std::nullopt;
  // The first letter is the one typists get right: in a short word, one whose first letter
  // would have to go, come or change is more often a name, an abbreviation or a command
  // (dselect, fwrite, lenny, ipt, arg) than a slip, and so is a doubled first letter (mmap).
  const bool first_letter = at == 0 || (slip == Slip::Doubled && at == 1 && low[0] == low[1]);
  if (first_letter) {
    const std::size_t needed = slip == Slip::Transposition                      ? 4
                               : slip == Slip::Doubled || slip == Slip::Missing ? 6
                                                                                : 8;
    if (slip == Slip::Extra || low.size() < needed) return std::nullopt;
    // A first letter typed wrong is a neighbouring key or vowel (chalanges is no phalanges).
    if (slip == Slip::Other) return std::nullopt;
  }
  return Judged{std::move(*best), slip};
}

// The words that are written together with the next one by mistake (alot, everytime, infact,
// aswell, eachother, atleast); "no", "on", "to" and "with" start too many technical names
// (nowrap, onload, tolower) to be among them.
constexpr std::array<std::string_view, 7> kRunOnFirsts = {"a",     "as", "at",   "each",
                                                          "every", "in", "thank"};

// `word` as two words when it is one of those run together with one of the commonest words of
// three letters or more, and only one such reading exists; the case of the first letter kept.
std::optional<std::string> split_fix(std::string_view word, const SpellChecker& spell) {
  const std::string lower = text::to_lower(word);
  std::optional<std::string> found;
  for (std::string_view first : kRunOnFirsts) {
    if (lower.size() < first.size() + 3 || !lower.starts_with(first)) continue;
    const std::string_view rest = std::string_view(lower).substr(first.size());
    if (!spell.contains(rest) || Lexicon::builtin().level_of(rest) != 1) continue;
    if (found) return std::nullopt;
    found = std::string(word.substr(0, first.size())) + " " + std::string(rest);
  }
  return found;
}

// The fix of a word where two words may have run together. A confident one-edit fix wins
// (aparent is apparent, not "a parent"; inpossible is impossible), but a swap of two letters
// does not, being as easily a word run together (alot: "a lot", not alto); otherwise a split
// is the fix only where no word is one edit away (everytime, eachother), and where one is,
// neither reading is sure.
std::optional<Judged> judge_with_splits(std::string_view word, const SpellChecker& spell) {
  std::optional<Judged> judged = judge(word, spell);
  if (judged && judged->slip != Slip::Transposition) return judged;
  std::optional<std::string> split = split_fix(word, spell);
  if (!split) return judged;
  if (!spell.words_one_edit_from(text::to_lower(word)).empty()) return std::nullopt;
  return Judged{std::move(*split), Slip::Split};
}

// The slips that are typing accidents rather than other words: a compound such as "absorbant"
// (absorb + ant) is still a slip of "absorbent". A stray extra letter or an unrelated
// substitution is not clear enough: "backend" is one letter from "backed".
bool is_clear_slip(Slip slip) { return slip != Slip::Extra && slip != Slip::Other; }

}  // namespace

std::optional<std::string> confident_fix(std::string_view word, const SpellChecker& spell) {
  std::optional<Judged> judged = judge_with_splits(word, spell);
  if (!judged) return std::nullopt;
  return std::move(judged->fix);
}

std::vector<Finding> careful_spelling_stage(std::string_view text, std::string_view masked,
                                            std::span<const ByteSpan> spans,
                                            const std::vector<Finding>& rule_findings,
                                            const SpellChecker& spell,
                                            const std::unordered_set<std::string>& ignore_words,
                                            const CarefulPolicy& policy, DocumentFacts* facts) {
  // As in the default stage, a misspelling inside a rule finding with a fix is left to it.
  const FixedSpans fixed_spans(rule_findings);
  const Lexicon& lexicon = Lexicon::builtin();
  const Variant variant = policy.variant();

  // An unknown word is reported once the whole text is read: written twice, or also inside
  // code, a link or another protected span, it is a term of the document, not a slip.
  struct Pending {
    std::size_t start, end;
    const std::optional<std::string>* fix;  // the word's verdict; null: reported without one
    std::string key;                        // lower-cased
  };
  std::vector<Pending> pending;
  std::unordered_map<std::string, int> written;  // unknown words by lower-cased spelling
  std::unordered_set<std::string> protected_words;
  for (const ByteSpan& span : spans) {
    const std::string_view inside = text.substr(span.begin, span.end - span.begin);
    for_each_word(inside, [&](std::size_t at, std::size_t length) {
      protected_words.insert(text::to_lower(inside.substr(at, length)));
    });
  }

  // A paragraph where many words are unknown is another language, code or a word list, not
  // English with slips: its unknown words are reported without fixes.
  std::size_t paragraph_words = 0;
  std::size_t paragraph_first = 0;  // the paragraph's first pending finding
  auto end_paragraph = [&] {
    const std::size_t unknown = pending.size() - paragraph_first;
    if (unknown >= 3 && unknown * 5 >= paragraph_words) {
      for (std::size_t i = paragraph_first; i < pending.size(); ++i) pending[i].fix = nullptr;
    }
    paragraph_words = 0;
    paragraph_first = pending.size();
  };

  struct Verdict {
    bool skip = false;  // a compound, or a rare word without a clear slip
    std::optional<std::string> fix;
  };
  std::unordered_map<std::string, Verdict> verdicts;
  const std::optional<std::string> no_fix;
  // Words repeat: each spelling is looked up in the lexicon once per text.
  std::unordered_map<std::string, std::optional<Knowledge>> looked_up;
  auto look_up = [&](std::string_view word) {
    auto [it, fresh] = looked_up.try_emplace(std::string(word));
    if (fresh) it->second = lexicon.lookup(word, variant);
    return it->second;
  };

  // The character at `at`; `next` is moved past it. ASCII without the decoder's call.
  auto char_at = [&](std::size_t at, std::size_t& next) {
    const auto b = static_cast<unsigned char>(masked[at]);
    next = at;
    if (b < 0x80) {
      ++next;
      return char32_t{b};
    }
    return text::decode(masked, next);
  };
  auto word_char_before = [&](std::size_t at) {
    if (at == 0) return false;
    std::size_t begin = at - 1;
    while (begin > 0 && (static_cast<unsigned char>(masked[begin]) & 0xC0) == 0x80) --begin;
    std::size_t next;
    return is_spelling_word_char(char_at(begin, next));
  };
  auto word_char_at = [&](std::size_t at) {
    std::size_t next;
    return at < masked.size() && is_spelling_word_char(char_at(at, next));
  };
  // Whether the bytes between two words hold a blank line, which ends a paragraph.
  auto blank_line_in = [&](std::size_t begin, std::size_t end) {
    const std::string_view gap = masked.substr(begin, end - begin);
    for (std::size_t i = gap.find('\n'); i != std::string_view::npos; i = gap.find('\n', i + 1)) {
      std::size_t after = i + 1;
      while (after < gap.size() &&
             (gap[after] == ' ' || gap[after] == '\t' || gap[after] == '\r')) {
        ++after;
      }
      if (after < gap.size() && gap[after] == '\n') return true;
    }
    return false;
  };
  auto is_emphasis = [](char c) { return c == '*' || c == '_'; };
  std::size_t previous_end = 0;  // where the word before ends
  for (const WordSpan& w : Words(masked)) {
    if (blank_line_in(previous_end, w.offset)) end_paragraph();
    previous_end = w.end();
    std::size_t start = w.offset;
    std::size_t end = w.end();
    // Quotes are not part of the word; a trailing apostrophe after an s is a plural
    // possessive (the students' notes) and goes too.
    while (start < end && masked[start] == '\'') ++start;
    while (end > start && masked[end - 1] == '\'') --end;
    const std::string_view word = masked.substr(start, end - start);
    if (word.size() > 1) ++paragraph_words;
    if (word.size() <= 1) continue;
    if (spell.check(word)) {
      // The built-in list spells American; a text in another variant is told of it.
      if (variant == Variant::Any || !has_vowel(word)) continue;
      const std::optional<Knowledge> known = look_up(word);
      if (known && known->other_variant && !fixed_spans.overlaps(start, end)) {
        pending.push_back({start, end, nullptr, std::string()});
      }
      continue;
    }
    if (is_plural_of_known(word, spell)) continue;
    if (english::has_digit(word) || has_inner_capital(word)) continue;
    std::optional<Knowledge> known;
    if (variant != Variant::Any) {
      // The supplement's British spellings are known to the policy; the variant decides first.
      known = look_up(word);
      if (known && known->other_variant && !fixed_spans.overlaps(start, end)) {
        pending.push_back({start, end, nullptr, std::string()});
        continue;
      }
    }
    if (policy.knows(word)) continue;
    if (!ignore_words.empty() && ignore_words.contains(text::to_lower(word))) continue;
    if (word.find('\'') != std::string_view::npos && is_contraction_of_known(word, spell, policy)) {
      continue;
    }
    if (end < masked.size() && masked[end] == '-' && english::is_hyphen_prefix(word)) continue;
    if (fixed_spans.overlaps(start, end)) continue;
    // A hyphenated or slashed compound with an unknown part is a name (libjpeg-turbo,
    // systemd-nspawn, cgi-bin): none of its parts is changed or reported.
    const bool joined_before = start > 0 &&
                               (masked[start - 1] == '-' || masked[start - 1] == '/') &&
                               word_char_before(start - 1);
    const bool joined_after = end + 1 < masked.size() &&
                              (masked[end] == '-' || masked[end] == '/') && word_char_at(end + 1);
    if (joined_before || joined_after) continue;
    if (variant == Variant::Any) known = look_up(word);
    // The less common words of the lexicon hold archaic forms and misspellings common enough
    // to be listed (untill, enviroment, cannister): one of them is taken for a slip where a
    // plain typing slip turns it into a word of the built-in list (for the rarest, any slip but
    // a stray letter or an unrelated one; for the others, a letter doubled or undoubled only),
    // and left alone otherwise.
    const int level = known ? known->level : 0;
    if (known && (level < kDoubtfulLevel || known->technical)) continue;

    // A capitalised word inside a sentence is taken for a name until shown otherwise; so is
    // a word set in emphasis (__Zstandard__), which a writer marks as a term.
    const bool emphasised = start > 0 && end < masked.size() && is_emphasis(masked[start - 1]) &&
                            is_emphasis(masked[end]);
    const bool name_like = (starts_upper(word) && !at_sentence_start(masked, start)) || emphasised;
    // Words without a vowel are abbreviations (dbt, npm, ctrl) more often than slips.
    const bool fixable = !name_like && word.find('\'') == std::string_view::npos && has_vowel(word);
    // Unknown words repeat; the verdict on each spelling is worked out once per text.
    auto [it, fresh] = verdicts.try_emplace(std::string(word) + (fixable ? "+" : "-"));
    Verdict& verdict = it->second;
    if (fresh) {
      std::optional<Judged> judged;
      if (fixable) judged = judge_with_splits(word, spell);
      const bool clear_slip = judged && is_clear_slip(judged->slip);
      const bool doubling =
          judged && (judged->slip == Slip::Doubled || judged->slip == Slip::MissingDouble);
      const bool long_extra = judged && judged->slip == Slip::Extra && word.size() >= 8;
      verdict.skip = level >= kRareLevel       ? !(clear_slip || long_extra)
                     : level >= kDoubtfulLevel ? !doubling
                                               : is_closed_compound(word, spell) && !clear_slip;
      if (judged) verdict.fix = std::move(judged->fix);
    }
    if (verdict.skip) continue;
    std::string key = text::to_lower(word);
    ++written[key];
    pending.push_back({start, end, &verdict.fix, std::move(key)});
  }
  if (blank_line_in(previous_end, masked.size())) end_paragraph();
  end_paragraph();

  std::vector<Finding> findings;
  findings.reserve(pending.size());
  SpellingFindings made;
  for (const Pending& p : pending) {
    if (!p.key.empty() && (written[p.key] > 1 || protected_words.contains(p.key))) continue;
    if (facts && !p.key.empty()) facts->reported_words.emplace_back(p.start, p.key);
    findings.push_back(
        made.make(masked.substr(p.start, p.end - p.start), p.start, p.fix ? *p.fix : no_fix));
  }
  if (facts) {
    facts->unknown_words = std::move(written);
    facts->protected_words = std::move(protected_words);
  }
  return findings;
}

}  // namespace mendwise
