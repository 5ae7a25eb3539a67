// Every form of a word that a plain-English rule names.
//
// A rule such as "'commence' → 'begin'" is written for the forms its pattern lists, while a
// rewriting tool puts in whichever form the sentence needs: "commences", "commencing",
// "demonstrated". Here each word of the text that is an inflected form (by the english
// module's inflection, irregular forms included) is taken back to the words it may be inflected
// from, and a rule whose pattern matches one of those bases as a whole word names it: the word
// is found with that rule's id, message and severity, and the fix takes the word's form.
//
// A form may be a verb or a noun ("leverages", "a demonstrated need"); the part-of-speech
// tagger decides from the sentence. A plural noun is left alone, and a form the tagger does not
// read as a verb is reported with its fix held. The other decisions of the careful run (the
// rule table, the evidence of rewriting, a verb after an article) apply as to the rule's own
// findings.
#include <algorithm>
#include <unordered_map>

#include "careful/careful.h"
#include "english/english.h"
#include "grammar/grammar.h"
#include "text/text.h"

namespace mendwise {
namespace {

using english::Inflection;

// Below this confidence the tagger's word class decides nothing.
constexpr float kSureTag = 0.5F;

// The careful run's own rules are written for it: one that restates a built-in rule with
// another fix ("'commence' → 'start'") comes first among the rules.
bool own_rule(std::string_view id) { return id.starts_with("careful-"); }

// A rule names one word when its fix is one plain word and its pattern has no space in it.
bool names_a_word(const Rule& rule) {
  return (rule.category == RuleCategory::Artifact || rule.category == RuleCategory::Style) &&
         rule.fix && english::is_lower_word(*rule.fix) &&
         rule.pattern.find("\\s") == std::string::npos &&
         rule.pattern.find(' ') == std::string::npos;
}

std::vector<Rule> word_rules(std::span<const Rule> rules) {
  std::vector<Rule> named;
  for (const Rule& rule : rules) {
    if (names_a_word(rule)) named.push_back(rule);
  }
  std::stable_partition(named.begin(), named.end(),
                        [](const Rule& rule) { return own_rule(rule.id); });
  return named;
}

// The word class of the word at `offset` in its sentence.
grammar::TaggedWord tag_at(const Document& document, std::size_t offset) {
  const std::string_view text = document.checked();
  const std::span<const ByteSpan> sentences = document.sentences();
  const auto in = std::upper_bound(sentences.begin(), sentences.end(), offset,
                                   [](std::size_t at, const ByteSpan& s) { return at < s.begin; });
  ByteSpan sentence{0, text.size()};
  if (in != sentences.begin() && offset < (in - 1)->end) sentence = *(in - 1);
  std::vector<grammar::WordSpan> words;
  visit_words(text.substr(sentence.begin, sentence.end - sentence.begin), [&](const WordSpan& w) {
    words.push_back({sentence.begin + w.offset, w.length});
  });
  const std::vector<grammar::TaggedWord> tagged = grammar::Tagger::builtin().tag(text, words);
  for (const grammar::TaggedWord& t : tagged) {
    if (t.offset == offset) return t;
  }
  return {offset, 0, {}, grammar::Tag::Other, 0, '\0'};
}

// The fix in the form of the word it replaces, by the word's class in the sentence; none when
// the class does not say which form that is. `skip` is set where the word is a plural noun.
std::optional<std::string> fix_in_form(std::string_view fix, Inflection how,
                                       const grammar::TaggedWord& word, const SpellChecker& spell,
                                       bool& skip) {
  using grammar::Tag;
  const bool sure = word.confidence >= kSureTag;
  switch (how) {
    case Inflection::S:
      if (sure && (word.tag == Tag::NounPlural || word.tag == Tag::Noun)) skip = true;
      if (!sure || word.tag != Tag::Verb3sg) return std::nullopt;
      return english::inflect(fix, Inflection::S, spell);
    case Inflection::Ing:
      // A gerund takes the fix's gerund as well ("from commencing" -> "from starting").
      if (sure && word.tag != Tag::VerbIng && word.tag != Tag::Noun) return std::nullopt;
      return english::inflect(fix, Inflection::Ing, spell);
    case Inflection::Ed:
      if (!sure) return std::nullopt;
      if (word.tag == Tag::VerbPast) return english::past_form(fix, false, spell);
      if (word.tag == Tag::VerbParticiple) return english::past_form(fix, true, spell);
      return std::nullopt;
    case Inflection::None:
      break;
  }
  return std::nullopt;
}

bool by_span(const Finding& a, const Finding& b) {
  return a.offset != b.offset ? a.offset < b.offset : a.length < b.length;
}

bool plain_english(const Finding& f) {
  return f.category == RuleCategory::Artifact || f.category == RuleCategory::Style;
}

// Which of the plain-English findings of one span is kept: one with a fix before one without
// ("Overly formal verb" and "'demonstrate' → 'show'"), and the careful run's own rule first.
int rank(const Finding& f) { return !f.suggestion ? 2 : own_rule(f.rule_id.view()) ? 0 : 1; }

void prefer_fixes(std::vector<Finding>& findings) {
  for (auto group = findings.begin(); group != findings.end();) {
    auto end = group + 1;
    while (end != findings.end() && end->offset == group->offset && end->length == group->length)
      ++end;
    if (end - group > 1 && std::all_of(group, end, plain_english)) {
      std::stable_sort(group, end,
                       [](const Finding& a, const Finding& b) { return rank(a) < rank(b); });
    }
    group = end;
  }
}

}  // namespace

RuleWordForms::RuleWordForms(std::span<const Rule> rules) : engine_(word_rules(rules)) {}

void RuleWordForms::find(const Document& document, std::vector<Finding>& findings,
                         const SpellChecker& spell) const {
  if (engine_.size() == 0) return;
  prefer_fixes(findings);
  const std::string_view text = document.checked();
  // The inflected words of the text, each once, with where they stand.
  struct Form {
    Inflection how = Inflection::None;
    std::vector<std::size_t> at;
  };
  // Most words come again and again: a word is looked up by its lower case in one reused
  // buffer, and only a word met for the first time is stored.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, Form, Hash, std::equal_to<>> forms;
  std::string lower;
  visit_words(text, [&](const WordSpan& w) {
    if (w.length < 4) return;
    const std::string_view word = text.substr(w.offset, w.length);
    if (std::all_of(word.begin(), word.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
      lower.assign(word);
      for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    } else {
      lower = text::to_lower(word);
    }
    auto it = forms.find(std::string_view(lower));
    if (it == forms.end()) {
      it = forms.emplace(lower, Form{}).first;
      if (english::is_lower_word(it->first)) {
        it->second.how = english::inflection_of(it->first, spell);
      }
    }
    if (it->second.how != Inflection::None) it->second.at.push_back(w.offset);
  });

  // Their bases, one a line, matched by the rules in one pass: a match of a whole line names
  // the word.
  std::string bases;
  struct Line {
    std::size_t begin;
    const std::pair<const std::string, Form>* form;
  };
  std::vector<Line> lines;
  for (const auto& entry : forms) {
    if (entry.second.how == Inflection::None) continue;
    for (const std::string& base : english::bases_of(entry.first, entry.second.how)) {
      lines.push_back({bases.size(), &entry});
      bases += base;
      bases += '\n';
    }
  }
  if (lines.empty()) return;

  const std::size_t made_before = findings.size();
  std::vector<const std::pair<const std::string, Form>*> named_done;
  for (const Finding& match : engine_.check(bases)) {
    const auto line = std::upper_bound(lines.begin(), lines.end(), match.offset,
                                       [](std::size_t at, const Line& l) { return at < l.begin; });
    if (line == lines.begin() || (line - 1)->begin != match.offset) continue;
    const std::size_t line_end = line == lines.end() ? bases.size() - 1 : line->begin - 1;
    if (match.offset + match.length != line_end) continue;
    const auto* form = (line - 1)->form;
    // One rule per word: the first that names one of its bases.
    if (std::find(named_done.begin(), named_done.end(), form) != named_done.end()) continue;
    named_done.push_back(form);
    for (const std::size_t offset : form->second.at) {
      const std::size_t length = form->first.size();
      if (document.touches_protected(offset, length)) continue;
      // A rule that matches the form itself has found it already.
      const bool found =
          std::any_of(findings.begin(), findings.begin() + made_before, [&](const Finding& f) {
            return f.suggestion && f.offset < offset + length && offset < f.offset + f.length;
          });
      if (found) continue;
      const grammar::TaggedWord tagged = tag_at(document, offset);
      bool skip = false;
      std::optional<std::string> fix =
          fix_in_form(*match.suggestion, form->second.how, tagged, spell, skip);
      if (skip) continue;
      Finding& f = findings.emplace_back();
      f.rule_id = match.rule_id;
      f.category = match.category;
      f.severity = match.severity;
      f.offset = offset;
      f.length = length;
      f.original = text.substr(offset, length);
      if (fix) {
        f.description = match.description;
        f.suggestion = english::with_case_of(f.original.view(), std::move(*fix));
      } else {
        std::string description(match.description.view());
        description += " (not applied: the word may not be a verb here)";
        f.description = FindingText(description);
        f.suggestion = english::with_case_of(f.original.view(), *match.suggestion);
        f.applied = Applied::Held;
      }
    }
  }
  std::sort(findings.begin() + static_cast<std::ptrdiff_t>(made_before), findings.end(), by_span);
}

}  // namespace mendwise
