// Which fixes a careful run applies, and in what form.
//
// A rule's fix is written for the word's base form and in lower case; applied as it stands it
// turns "Moreover, we" into "also, we" and "terminated" into "end". Here each applied fix takes
// the case of the first letter it replaces, and a one-word fix for an inflected word (-s, -ed,
// -ing) is inflected the same way, checked against the word list; where that gives no known
// word the fix is held back. Fixes that the rule table holds back, and fixes that overlap one
// applied before them, are reported without being applied. A fix whose first word is said with
// another sound than the word it replaces takes the article before it along ("a counterfeit
// consciousness" -> "an artificial intelligence").
#include <algorithm>
#include <array>

#include "careful/careful.h"
#include "text/text.h"

namespace mendwise {
namespace {

enum class Inflection : std::uint8_t { None, S, Ed, Ing };

bool is_consonant(char c) {
  return c >= 'a' && c <= 'z' && std::string_view("aeiou").find(c) == std::string_view::npos;
}

bool is_plain_word(std::string_view w) {
  return !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// The inflection of a lower-case word: the suffix it ends with whose removal (with the usual
// spelling changes undone) leaves a known word.
Inflection inflection_of(std::string_view w, const SpellChecker& spell) {
  auto known = [&](std::string_view base) { return base.size() >= 2 && spell.contains(base); };
  auto undoubled = [&](std::string_view stem) {
    return stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
           is_consonant(stem.back()) && known(stem.substr(0, stem.size() - 1));
  };
  if (w.ends_with("ing") && w.size() > 4) {
    const std::string_view stem = w.substr(0, w.size() - 3);
    if (known(stem) || known(std::string(stem) + "e") || undoubled(stem)) return Inflection::Ing;
  }
  if (w.ends_with("ed") && w.size() > 3) {
    const std::string_view stem = w.substr(0, w.size() - 2);
    if (known(stem) || known(w.substr(0, w.size() - 1)) || undoubled(stem) ||
        (stem.ends_with('i') && known(std::string(stem.substr(0, stem.size() - 1)) + "y"))) {
      return Inflection::Ed;
    }
  }
  if (w.ends_with('s') && !w.ends_with("ss") && !w.ends_with("us") && !w.ends_with("is") &&
      w.size() > 2) {
    if (known(w.substr(0, w.size() - 1)) ||
        (w.ends_with("es") && known(w.substr(0, w.size() - 2))) ||
        (w.ends_with("ies") && known(std::string(w.substr(0, w.size() - 3)) + "y"))) {
      return Inflection::S;
    }
  }
  return Inflection::None;
}

// Verbs among the fixes whose forms the regular rules do not give; an empty form has two
// candidates (began / begun) and cannot be chosen without the sentence.
struct Irregular {
  std::string_view base, s, ed, ing;
};
constexpr std::array<Irregular, 6> kIrregular = {{
    {"begin", "begins", "", "beginning"},
    {"hide", "hides", "", "hiding"},
    {"find", "finds", "found", "finding"},
    {"show", "shows", "", "showing"},
    {"make", "makes", "made", "making"},
    {"take", "takes", "", "taking"},
}};

// A short word ending consonant-vowel-consonant doubles its last letter (stop, stopped).
bool doubles_last(std::string_view base) {
  if (base.size() < 3 || base.size() > 4) return false;
  const char last = base.back();
  return is_consonant(last) && last != 'w' && last != 'x' && last != 'y' &&
         !is_consonant(base[base.size() - 2]) && is_consonant(base[base.size() - 3]);
}

std::optional<std::string> inflect(std::string_view base, Inflection how,
                                   const SpellChecker& spell) {
  std::string form(base);
  for (const Irregular& irregular : kIrregular) {
    if (irregular.base != base) continue;
    const std::string_view f = how == Inflection::S    ? irregular.s
                               : how == Inflection::Ed ? irregular.ed
                                                       : irregular.ing;
    if (f.empty()) return std::nullopt;
    return std::string(f);
  }
  const char last = base.back();
  const bool consonant_y = last == 'y' && base.size() >= 2 && is_consonant(base[base.size() - 2]);
  switch (how) {
    case Inflection::S:
      if (consonant_y) {
        form.back() = 'i';
        form += "es";
      } else if (base.ends_with('s') || base.ends_with('x') || base.ends_with('z') ||
                 base.ends_with("ch") || base.ends_with("sh")) {
        form += "es";
      } else {
        form += 's';
      }
      break;
    case Inflection::Ed:
      if (last == 'e') {
        form += 'd';
      } else if (consonant_y) {
        form.back() = 'i';
        form += "ed";
      } else {
        if (doubles_last(base)) form += last;
        form += "ed";
      }
      break;
    case Inflection::Ing:
      if (base.ends_with("ie")) {
        form.resize(form.size() - 2);
        form += "ying";
      } else if (last == 'e' && !base.ends_with("ee") && !base.ends_with("ye") &&
                 !base.ends_with("oe")) {
        form.back() = 'i';
        form += "ng";
      } else {
        if (doubles_last(base)) form += last;
        form += "ing";
      }
      break;
    case Inflection::None:
      break;
  }
  if (!spell.contains(form)) return std::nullopt;
  return form;
}

bool is_single_word(std::string_view s) {
  return !s.empty() && std::none_of(s.begin(), s.end(), [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
  });
}

// The fix in the form the replaced word asks for, or none when it cannot be had.
std::optional<std::string> inflected_fix(std::string_view original, const std::string& fix,
                                         const SpellChecker& spell) {
  if (!is_single_word(original)) return fix;
  const std::string low = text::to_lower(original);
  if (!is_plain_word(low)) return fix;
  const Inflection wanted = inflection_of(low, spell);
  if (!is_single_word(fix)) {
    return wanted == Inflection::None ? std::optional<std::string>(fix) : std::nullopt;
  }
  const std::string fix_low = text::to_lower(fix);
  if (!is_plain_word(fix_low)) return fix;
  const Inflection has = inflection_of(fix_low, spell);
  if (wanted == has) return fix;
  if (wanted == Inflection::None || has != Inflection::None) return std::nullopt;
  return inflect(fix_low, wanted, spell);
}

// The fix with the case of the first letter it replaces ("Moreover," -> "Also,").
std::string with_case_of(std::string_view original, std::string fix) {
  if (original.empty() || fix.empty()) return fix;
  const char o = original.front();
  const char f = fix.front();
  if (o >= 'A' && o <= 'Z' && f >= 'a' && f <= 'z') {
    fix.front() = static_cast<char>(f - 'a' + 'A');
  } else if (o >= 'a' && o <= 'z' && f >= 'A' && f <= 'Z' && fix.size() > 1 && fix[1] >= 'a' &&
             fix[1] <= 'z') {
    fix.front() = static_cast<char>(f - 'A' + 'a');
  }
  return fix;
}

std::string_view first_word(std::string_view s) {
  std::size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t' && s[end] != '\n' && s[end] != '\r') {
    ++end;
  }
  return s.substr(0, end);
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view last_word(std::string_view s) {
  std::size_t end = s.size();
  while (end > 0 && !is_letter(s[end - 1])) --end;
  std::size_t begin = end;
  while (begin > 0 && is_letter(s[begin - 1])) --begin;
  return s.substr(begin, end - begin);
}

// Whether the fix rewrites the last word of a fixed two-word phrase that runs on past the
// finding: "could of course" is "could, of course", not "could have course".
bool splits_fixed_phrase(const Finding& f, std::string_view fix, std::string_view text) {
  // Only a finding that ends on the word itself runs on into the next one.
  const std::string_view original = f.original.view();
  if (original.empty() || !is_letter(original.back())) return false;
  const std::string_view was = last_word(original);
  if (text::to_lower(last_word(fix)) == text::to_lower(was)) return false;
  std::size_t i = f.offset + f.length;
  if (i > text.size()) return false;
  const std::size_t gap = i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  if (i == gap) return false;
  std::size_t end = i;
  while (end < text.size() && is_letter(text[end])) ++end;
  if (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80) return false;
  const std::string phrase = text::to_lower(was) + ' ' + text::to_lower(text.substr(i, end - i));
  for (std::string_view fixed : {"of course", "at least", "at most", "at all", "in fact",
                                 "as well", "at first", "at last"}) {
    if (phrase == fixed) return true;
  }
  return false;
}

}  // namespace

bool has_verb_forms(std::string_view word, const SpellChecker& spell) {
  if (!is_plain_word(word)) return false;
  const Inflection how = inflection_of(word, spell);
  if (how == Inflection::Ing) return true;
  // The base an inflected word comes from ("shows" -> "show", "optimized" -> "optimize").
  std::string base(word);
  if (how == Inflection::S) {
    base.pop_back();
    if (!spell.contains(base) && base.ends_with('e')) base.pop_back();
  } else if (how == Inflection::Ed) {
    base.resize(base.size() - 2);
    if (!spell.contains(base)) base += 'e';
  }
  return spell.contains(base) && inflect(base, Inflection::Ing, spell).has_value();
}

bool looks_plural(std::string_view word, const SpellChecker& spell) {
  for (std::string_view irregular : {"people", "children", "men", "women", "data", "criteria",
                                     "feet", "teeth", "mice", "phenomena"}) {
    if (word == irregular) return true;
  }
  return is_plain_word(word) && inflection_of(word, spell) == Inflection::S;
}

bool takes_an(std::string_view word) {
  if (word.empty() || !is_letter(word.front())) return false;
  // An abbreviation is said letter by letter: "an MBA", "an FAQ", "a URL".
  if (word.size() >= 2 && std::all_of(word.begin(), word.begin() + 2,
                                      [](char c) { return c >= 'A' && c <= 'Z'; })) {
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

void agree_articles(std::vector<Finding>& findings, std::string_view text) {
  for (Finding& f : findings) {
    if (!f.suggestion || f.suggestion->empty() || f.category == RuleCategory::Spelling) continue;
    if (f.applied == Applied::Held) continue;  // held already: its article stays as it is
    const std::string_view was = first_word(f.original);
    const std::string_view now = first_word(*f.suggestion);
    if (was.empty() || now.empty() || takes_an(was) == takes_an(now)) continue;
    // Back over the white space before the finding to a lone "a" or "an".
    std::size_t i = f.offset;
    while (i > 0 && (text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n')) --i;
    if (i == f.offset) continue;
    std::size_t start = i;
    while (start > 0 && is_letter(text[start - 1])) --start;
    const std::string_view article = text.substr(start, i - start);
    if (article != "a" && article != "A" && article != "an" && article != "An") continue;
    if (start > 0 && static_cast<unsigned char>(text[start - 1]) >= 0x80) continue;
    std::string fixed(1, article.front());
    if (takes_an(now)) fixed += 'n';
    fixed += text.substr(i, f.offset - i);
    fixed += *f.suggestion;
    f.length += f.offset - start;
    f.offset = start;
    f.original = std::string(text.substr(start, f.length));
    f.suggestion = std::move(fixed);
  }
}

void settle_fixes(std::vector<Finding>& findings, std::string_view text,
                  const SpellChecker& spell, const CarefulPolicy& policy) {
  std::size_t applied_end = 0;  // where the last applied fix ends in the input
  for (Finding& f : findings) {
    const bool held = f.applied == Applied::Held;  // by keep_meaning
    if (!f.suggestion) {
      f.applied = Applied::NoFix;
      continue;
    }
    f.applied = Applied::Held;
    std::optional<std::string> fix = *f.suggestion;
    if (f.exact) {
      if (held) continue;
    } else if (f.category != RuleCategory::Spelling) {
      fix = inflected_fix(f.original, *fix, spell);
      if (!fix) continue;
      fix = with_case_of(f.original, std::move(*fix));
      // A held fix is still shown in the form it would take (the JSON report lists it).
      if (held || policy.decision_for(f.rule_id) == FixDecision::Hold ||
          splits_fixed_phrase(f, *fix, text)) {
        f.suggestion = std::move(fix);
        continue;
      }
    }
    if (f.offset < applied_end) continue;
    f.suggestion = std::move(fix);
    f.applied = Applied::Yes;
    applied_end = f.offset + f.length;
  }
}

}  // namespace mendwise
