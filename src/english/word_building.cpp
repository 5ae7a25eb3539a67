// Word building: the productive affixes that make new words of known ones (pre-installed,
// installer, acyclic), and the prefixes written with a hyphen.
#include <algorithm>
#include <array>

#include "english/english.h"
#include "text/text.h"

namespace mendwise::english {
namespace {

// The productive affixes. A word made of a known stem and one of them is usually a real word
// that word lists lack (acyclic, preinstalled, installer, embedder).
constexpr std::array<std::string_view, 5> kPrefixes = {"pre", "re", "un", "de", "a"};
constexpr std::array<std::string_view, 10> kSuffixes = {"ings", "ing", "able", "ers", "er",
                                                        "ies",  "ied", "es",   "ed",  "s"};

// Prefixes written with a hyphen (pre-failure, co-author, non-zero).
constexpr std::array<std::string_view, 22> kHyphenPrefixes = {
    "anti", "bi",  "co",    "counter", "de",   "e",   "ex",  "extra", "inter", "intra", "micro",
    "mid",  "mis", "multi", "non",     "post", "pre", "pro", "re",    "semi",  "sub",   "un"};

}  // namespace

std::vector<Affixation> affixations(std::string_view word,
                                    const std::function<bool(std::string_view)>& known) {
  std::vector<Affixation> out;
  auto known_stem = [&](std::string_view stem) { return stem.size() >= 3 && known(stem); };
  for (std::string_view prefix : kPrefixes) {
    if (word.size() > prefix.size() + 2 && word.starts_with(prefix) &&
        known_stem(word.substr(prefix.size()))) {
      out.push_back({std::string(word.substr(prefix.size())), prefix});
    }
  }
  for (std::string_view suffix : kSuffixes) {
    if (word.size() <= suffix.size() + 2 || !word.ends_with(suffix)) continue;
    const std::string stem(word.substr(0, word.size() - suffix.size()));
    // The stem as written, with the e the suffix dropped (profile-r), with a doubled final
    // consonant undone (embed-d-er), and with the y that became i (carr-ied).
    std::vector<std::string> forms = {stem, stem + "e"};
    if (stem.size() >= 2 && stem.back() == stem[stem.size() - 2]) {
      forms.push_back(stem.substr(0, stem.size() - 1));
    }
    if (suffix.starts_with('i')) forms = {stem + "y"};
    for (const std::string& form : forms) {
      if (known_stem(form)) {
        out.push_back({form, suffix});
        break;
      }
    }
  }
  return out;
}

std::string_view suffix_kind(std::string_view affix) {
  if (affix == "ies" || affix == "es") return "s";
  if (affix == "ied") return "ed";
  if (affix == "ings") return "ing";
  return affix;
}

bool is_hyphen_prefix(std::string_view word) {
  const std::string low = text::to_lower(word);
  return std::find(kHyphenPrefixes.begin(), kHyphenPrefixes.end(), low) != kHyphenPrefixes.end();
}

}  // namespace mendwise::english
