// Inflection and agreement by the spelling rules of English, checked against the word list:
// a form counts only when the list has it, so a rule that overreaches ("hoping" from "hop")
// finds nothing rather than a wrong word. The irregular forms (irregular.txt, made by
// scripts/gen-inflections from WordNet's exception lists) know what the rules cannot: "began"
// is a past of "begin", "children" the plural of "child", "built" the past of "build", and
// that "sing" has no "-ed" form whatever the list says of "singed".
#include <algorithm>
#include <array>
#include <unordered_map>

#include "common/embed.h"
#include "english/english.h"
#include "text/text.h"

namespace mendwise::english {
namespace {

// Rows: form, base, and the form's inflection (plural, s, ed or ing), tab-separated.
MENDWISE_EMBED(embedded_irregular, "src/english/irregular.txt")

struct IrregularForm {
  std::string_view form, base;
  Inflection inflection;  // a plural counts as S
};

// The irregular forms by form and by base, read once from the compiled-in rows.
class IrregularForms {
 public:
  IrregularForms() {
    std::string_view rows = embedded_irregular();
    while (!rows.empty()) {
      const std::size_t end = rows.find('\n');
      std::string_view line = rows.substr(0, end);
      rows = end == std::string_view::npos ? std::string_view() : rows.substr(end + 1);
      const std::size_t tab1 = line.find('\t');
      const std::size_t tab2 = line.find('\t', tab1 + 1);
      if (tab1 == std::string_view::npos || tab2 == std::string_view::npos) continue;
      const std::string_view kind = line.substr(tab2 + 1);
      IrregularForm f{line.substr(0, tab1), line.substr(tab1 + 1, tab2 - tab1 - 1),
                      kind == "ing"  ? Inflection::Ing
                      : kind == "ed" ? Inflection::Ed
                                     : Inflection::S};
      by_form_.emplace(f.form, f);
      by_base_.emplace(f.base, f);
    }
  }

  /// The one inflection `form` has by the table (None when it has none, or several).
  Inflection inflection_of(std::string_view form, std::string_view* base) const {
    const auto [first, last] = by_form_.equal_range(form);
    if (first == last) return Inflection::None;
    for (auto it = first; it != last; ++it) {
      if (it->second.inflection != first->second.inflection) return Inflection::None;
    }
    if (base) *base = first->second.base;
    return first->second.inflection;
  }

  /// The bases `form` is an inflection `how` of ("show" for "shown").
  std::vector<std::string_view> bases_of(std::string_view form, Inflection how) const {
    return distinct(by_form_, form, how, &IrregularForm::base);
  }

  /// The forms of `base` with the inflection ("began" and "begun" for a past of "begin").
  std::vector<std::string_view> forms_of(std::string_view base, Inflection how) const {
    return distinct(by_base_, base, how, &IrregularForm::form);
  }

 private:
  using Index = std::unordered_multimap<std::string_view, IrregularForm>;

  // The `field` of each row under `key` with the inflection `how`, each once.
  static std::vector<std::string_view> distinct(const Index& index, std::string_view key,
                                                Inflection how,
                                                std::string_view IrregularForm::*field) {
    std::vector<std::string_view> found;
    const auto [first, last] = index.equal_range(key);
    for (auto it = first; it != last; ++it) {
      const std::string_view value = it->second.*field;
      if (it->second.inflection == how &&
          std::find(found.begin(), found.end(), value) == found.end()) {
        found.push_back(value);
      }
    }
    return found;
  }

  std::unordered_multimap<std::string_view, IrregularForm> by_form_;
  std::unordered_multimap<std::string_view, IrregularForm> by_base_;
};

const IrregularForms& irregular_forms() {
  static const IrregularForms forms;
  return forms;
}

// Verbs whose past participle is the base itself ("has run", "has become"): their one
// irregular past ("ran", "became") is not the form of every "-ed" they replace.
constexpr std::array<std::string_view, 2> kParticipleIsBase = {"run", "come"};

// Plurals that do not end in "-s" and that the irregular forms lack.
constexpr std::array<std::string_view, 2> kIrregularPlurals = {"people", "women"};

// The verbs that agree with their subject in number, singular and plural.
struct Agreeing {
  std::string_view singular, plural;
};
constexpr std::array<Agreeing, 8> kAgreeing = {{
    {"is", "are"},
    {"was", "were"},
    {"has", "have"},
    {"does", "do"},
    {"isn't", "aren't"},
    {"wasn't", "weren't"},
    {"hasn't", "haven't"},
    {"doesn't", "don't"},
}};

// A short word ending consonant-vowel-consonant doubles its last letter (stop, stopped).
bool doubles_last(std::string_view base) {
  if (base.size() < 3 || base.size() > 4) return false;
  const char last = base.back();
  return is_consonant(last) && last != 'w' && last != 'x' && last != 'y' &&
         !is_consonant(base[base.size() - 2]) && is_consonant(base[base.size() - 3]);
}

// The inflection by the spelling rules alone.
Inflection regular_inflection_of(std::string_view w, const SpellChecker& spell) {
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

// `base` with the inflection by the spelling rules alone: doubling, silent e, consonant y.
std::string regular_form(std::string_view base, Inflection how) {
  std::string form(base);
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
  return form;
}

}  // namespace

Inflection inflection_of(std::string_view w, const SpellChecker& spell) {
  const Inflection regular = regular_inflection_of(w, spell);
  if (regular != Inflection::None) return regular;
  return irregular_forms().inflection_of(w, nullptr);
}

std::optional<std::string> inflect(std::string_view base, Inflection how,
                                   const SpellChecker& spell) {
  if (base.empty()) return std::nullopt;
  const std::string regular = regular_form(base, how);
  const bool regular_known = spell.contains(regular);
  const std::vector<std::string_view> irregular = irregular_forms().forms_of(base, how);
  if (how == Inflection::Ed && !irregular.empty()) {
    // A past and a participle that differ leave the choice to the sentence: "began" or
    // "begun", "showed" or "shown", "ran" or "run". ("singed" is another verb's past.)
    if (irregular.size() > 1 || (regular_known && irregular.front().ends_with('n'))) {
      return std::nullopt;
    }
    for (std::string_view root : kParticipleIsBase) {
      if (base.ends_with(root)) return std::nullopt;
    }
  }
  // The rules' form where the list has it ("learned" before "learnt", "programs" before
  // "programmes"), else the one irregular form ("made", "built", "children", "beginning").
  if (regular_known) return regular;
  if (irregular.size() != 1 || !spell.contains(irregular.front())) return std::nullopt;
  return std::string(irregular.front());
}

std::vector<std::string> bases_of(std::string_view w, Inflection how) {
  std::vector<std::string> bases;
  for (std::string_view base : irregular_forms().bases_of(w, how)) bases.emplace_back(base);
  auto add = [&](std::string base) {
    if (base.size() >= 2 && std::find(bases.begin(), bases.end(), base) == bases.end()) {
      bases.push_back(std::move(base));
    }
  };
  // A stem that ends in a doubled consonant may have doubled it for the suffix.
  auto add_stem = [&](std::string_view stem) {
    add(std::string(stem));
    if (stem.size() >= 3 && stem[stem.size() - 1] == stem[stem.size() - 2] &&
        is_consonant(stem.back())) {
      add(std::string(stem.substr(0, stem.size() - 1)));
    }
  };
  switch (how) {
    case Inflection::Ing:
      if (w.ends_with("ing") && w.size() > 4) {
        const std::string_view stem = w.substr(0, w.size() - 3);
        add_stem(stem);
        add(std::string(stem) + 'e');
        if (stem.ends_with('y')) add(std::string(stem.substr(0, stem.size() - 1)) + "ie");
      }
      break;
    case Inflection::Ed:
      if (w.ends_with("ed") && w.size() > 3) {
        const std::string_view stem = w.substr(0, w.size() - 2);
        add_stem(stem);
        add(std::string(w.substr(0, w.size() - 1)));
        if (stem.ends_with('i')) add(std::string(stem.substr(0, stem.size() - 1)) + 'y');
      }
      break;
    case Inflection::S:
      if (w.ends_with('s') && w.size() > 2) {
        add(std::string(w.substr(0, w.size() - 1)));
        if (w.ends_with("es")) add(std::string(w.substr(0, w.size() - 2)));
        if (w.ends_with("ies")) add(std::string(w.substr(0, w.size() - 3)) + 'y');
      }
      break;
    case Inflection::None:
      break;
  }
  return bases;
}

std::optional<std::string> past_form(std::string_view base, bool participle,
                                     const SpellChecker& spell) {
  if (base.empty()) return std::nullopt;
  const std::string regular = regular_form(base, Inflection::Ed);
  const bool regular_known = spell.contains(regular);
  const std::vector<std::string_view> irregular = irregular_forms().forms_of(base, Inflection::Ed);
  if (irregular.empty()) return regular_known ? std::optional<std::string>(regular) : std::nullopt;
  for (std::string_view root : kParticipleIsBase) {
    if (base.ends_with(root)) return std::nullopt;  // "ran" or "run"
  }
  if (irregular.size() > 1) return std::nullopt;  // "began" or "begun"
  const std::string_view form = irregular.front();
  if (!regular_known) {  // "made", "built": past and participle alike
    return spell.contains(form) ? std::optional<std::string>(form) : std::nullopt;
  }
  // "showed" and "shown", "proved" and "proven"; else the rules' form ("learned", "learnt").
  if (form.ends_with('n') && participle && spell.contains(form)) return std::string(form);
  return regular;
}

std::optional<std::string> inflected_like(std::string_view original, const std::string& replacement,
                                          const SpellChecker& spell) {
  if (!is_single_word(original)) return replacement;
  const std::string low = text::to_lower(original);
  if (!is_lower_word(low)) return replacement;
  const Inflection wanted = inflection_of(low, spell);
  if (!is_single_word(replacement)) {
    return wanted == Inflection::None ? std::optional<std::string>(replacement) : std::nullopt;
  }
  const std::string replacement_low = text::to_lower(replacement);
  if (!is_lower_word(replacement_low)) return replacement;
  const Inflection has = inflection_of(replacement_low, spell);
  if (wanted == has) return replacement;
  if (wanted == Inflection::None || has != Inflection::None) return std::nullopt;
  return inflect(replacement_low, wanted, spell);
}

std::string with_case_of(std::string_view original, std::string replacement) {
  if (original.empty() || replacement.empty()) return replacement;
  const char o = original.front();
  const char f = replacement.front();
  if (o >= 'A' && o <= 'Z' && f >= 'a' && f <= 'z') {
    replacement.front() = static_cast<char>(f - 'a' + 'A');
  } else if (o >= 'a' && o <= 'z' && f >= 'A' && f <= 'Z' && replacement.size() > 1 &&
             replacement[1] >= 'a' && replacement[1] <= 'z') {
    replacement.front() = static_cast<char>(f - 'A' + 'a');
  }
  return replacement;
}

bool looks_plural(std::string_view word, const SpellChecker& spell) {
  if (std::find(kIrregularPlurals.begin(), kIrregularPlurals.end(), word) !=
      kIrregularPlurals.end()) {
    return true;
  }
  return is_lower_word(word) && inflection_of(word, spell) == Inflection::S;
}

bool has_verb_forms(std::string_view word, const SpellChecker& spell) {
  if (!is_lower_word(word)) return false;
  Inflection how = regular_inflection_of(word, spell);
  if (how == Inflection::Ing) return true;
  // The base an inflected word comes from ("shows" -> "show", "optimized" -> "optimize",
  // "began" -> "begin").
  std::string base(word);
  if (how == Inflection::None) {
    std::string_view irregular_base;
    how = irregular_forms().inflection_of(word, &irregular_base);
    if (how == Inflection::Ing) return true;
    if (how != Inflection::None) base = irregular_base;
  } else if (how == Inflection::S) {
    base.pop_back();
    if (!spell.contains(base) && base.ends_with('e')) base.pop_back();
  } else if (how == Inflection::Ed) {
    base.resize(base.size() - 2);
    if (!spell.contains(base)) base += 'e';
  }
  return spell.contains(base) && inflect(base, Inflection::Ing, spell).has_value();
}

bool is_plural_verb(std::string_view lower) {
  return std::any_of(kAgreeing.begin(), kAgreeing.end(),
                     [&](const Agreeing& a) { return a.plural == lower; });
}

bool is_singular_verb(std::string_view lower) {
  return std::any_of(kAgreeing.begin(), kAgreeing.end(),
                     [&](const Agreeing& a) { return a.singular == lower; });
}

}  // namespace mendwise::english
