// The list of stiff synonyms, read once into a table keyed by written form.
#include "rewriting/plainer.h"

#include <algorithm>
#include <array>

#include "common/embed.h"
#include "english/english.h"
#include "grammar/grammar.h"
#include "text/text.h"

namespace mendwise {
namespace {

// The list, compiled in with `.incbin` (common/embed.h).
MENDWISE_EMBED(embedded_plainer, "src/rewriting/plainer.txt")

// The next field of `line`, up to a tab or its end.
std::string_view next_field(std::string_view& line) {
  const std::size_t tab = line.find('\t');
  const std::string_view field = line.substr(0, tab);
  line = tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
  return field;
}

// Below this confidence the tagger's word class decides nothing.
constexpr float kSureTag = 0.5F;

// Whether the tagger's class for a word is the list's class `word_class`.
bool in_class(grammar::Tag tag, char word_class) {
  using grammar::Tag;
  switch (word_class) {
    case 'n':
      return tag == Tag::Noun || tag == Tag::NounPlural;
    case 'v':
      return tag == Tag::Verb || tag == Tag::Verb3sg || tag == Tag::VerbPast ||
             tag == Tag::VerbParticiple || tag == Tag::VerbIng;
    case 'r':
      return tag == Tag::Adverb;
    default:
      return false;
  }
}

// The commoner word in the form of the word it replaces, by the word's tag; none where the
// tag and the form disagree or the form cannot be had.
std::optional<std::string> in_form(const PlainerWord& word, grammar::Tag tag,
                                   const SpellChecker& spell) {
  using english::Inflection;
  using grammar::Tag;
  switch (word.form) {
    case PlainerForm::Base:
      if (tag == Tag::NounPlural || tag == Tag::Verb3sg || tag == Tag::VerbPast ||
          tag == Tag::VerbParticiple || tag == Tag::VerbIng) {
        return std::nullopt;
      }
      return std::string(word.commoner);
    case PlainerForm::S:
      if (tag != Tag::NounPlural && tag != Tag::Verb3sg) return std::nullopt;
      return english::inflect(word.commoner, Inflection::S, spell);
    case PlainerForm::Ed:
      if (tag == Tag::VerbPast) return english::past_form(word.commoner, false, spell);
      if (tag == Tag::VerbParticiple) return english::past_form(word.commoner, true, spell);
      return std::nullopt;
    case PlainerForm::Ing:
      if (tag != Tag::VerbIng) return std::nullopt;
      return english::inflect(word.commoner, Inflection::Ing, spell);
  }
  return std::nullopt;
}

// Whether `lower` (a lower-case word) is written inside protected text, in any case, as a whole
// word.
bool in_protected_text(const Document& document, std::string_view lower) {
  const std::string_view text = document.text();
  for (const ByteSpan& span : document.protected_spans()) {
    const std::string part = text::to_lower(text.substr(span.begin, span.end - span.begin));
    for (std::size_t at = part.find(lower); at != std::string::npos;
         at = part.find(lower, at + 1)) {
      const std::size_t end = at + lower.size();
      const bool starts = at == 0 || !english::is_letter(part[at - 1]);
      const bool ends = end == part.size() || !english::is_letter(part[end]);
      if (starts && ends) return true;
    }
  }
  return false;
}

PlainerForm form_of(std::string_view field) {
  if (field == "s") return PlainerForm::S;
  if (field == "ed") return PlainerForm::Ed;
  if (field == "ing") return PlainerForm::Ing;
  return PlainerForm::Base;
}

}  // namespace

const PlainerWords& PlainerWords::builtin() {
  static const PlainerWords words(embedded_plainer());
  return words;
}

PlainerWords::PlainerWords(std::string_view lines) {
  std::vector<std::string_view> forms;
  while (!lines.empty()) {
    const std::size_t feed = lines.find('\n');
    std::string_view line = lines.substr(0, feed);
    lines = feed == std::string_view::npos ? std::string_view() : lines.substr(feed + 1);
    const std::string_view written = next_field(line);
    PlainerWord word;
    word.base = next_field(line);
    const std::string_view word_class = next_field(line);
    word.form = form_of(next_field(line));
    word.commoner = next_field(line);
    word.clear = next_field(line) == "c";
    if (written.empty() || word.base.empty() || word_class.size() != 1 || word.commoner.empty()) {
      continue;
    }
    word.word_class = word_class[0];
    forms.push_back(written);
    words_.push_back(word);
  }
  // The lines of one form are next to each other in the sorted list.
  for (std::size_t i = 0; i < forms.size();) {
    std::size_t end = i + 1;
    while (end < forms.size() && forms[end] == forms[i]) ++end;
    by_form_.emplace(forms[i], std::make_pair(i, end - i));
    i = end;
  }
}

std::span<const PlainerWord> PlainerWords::find(std::string_view lower) const {
  const auto it = by_form_.find(lower);
  if (it == by_form_.end()) return {};
  return std::span<const PlainerWord>(words_).subspan(it->second.first, it->second.second);
}

std::vector<PlainerFinding> find_plainer_words(const Document& document, const SpellChecker& spell,
                                               const PlainerWords& list) {
  std::vector<PlainerFinding> found;
  const std::string_view text = document.checked();
  // The words of the list, each with its readings: one lookup per word, lower-cased into a
  // buffer of the stack.
  struct Hit {
    WordSpan word;
    std::span<const PlainerWord> readings;
  };
  std::vector<Hit> hits;
  std::unordered_map<std::string_view, int> written;  // by base: how often any form is
  std::array<char, 24> buffer{};
  visit_words(text, [&](const WordSpan& w) {
    if (w.length < 5 || w.length > buffer.size()) return;
    for (std::size_t i = 0; i < w.length; ++i) {
      const char c = text[w.offset + i];
      buffer[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const std::span<const PlainerWord> readings = list.find({buffer.data(), w.length});
    if (readings.empty()) return;
    hits.push_back({w, readings});
    ++written[readings.front().base];
  });
  if (hits.empty()) return found;

  const std::span<const ByteSpan> sentences = document.sentences();
  std::vector<grammar::WordSpan> words;
  std::vector<grammar::TaggedWord> tagged;
  const ByteSpan* tagged_sentence = nullptr;
  for (const Hit& hit : hits) {
    const std::size_t offset = hit.word.offset, length = hit.word.length;
    if (document.touches_protected(offset, length)) continue;
    const std::string_view base = hit.readings.front().base;
    // A word the document uses as its own: written again, or inside code and names.
    if (written[base] > 1 || in_protected_text(document, base)) continue;
    const std::string_view original = text.substr(offset, length);
    // A capital inside a sentence marks a name or a title.
    if (english::is_letter(original[0]) && original[0] >= 'A' && original[0] <= 'Z' &&
        !at_sentence_start(text, offset)) {
      continue;
    }
    // The word's class in its sentence, tagging each sentence once.
    const auto in =
        std::upper_bound(sentences.begin(), sentences.end(), offset,
                         [](std::size_t at, const ByteSpan& s) { return at < s.begin; });
    if (in == sentences.begin() || offset >= (in - 1)->end) continue;
    const ByteSpan* sentence = &*(in - 1);
    if (sentence != tagged_sentence) {
      words.clear();
      visit_words(text.substr(sentence->begin, sentence->end - sentence->begin),
                  [&](const WordSpan& w) {
                    words.push_back({sentence->begin + w.offset, w.length});
                  });
      grammar::Tagger::builtin().tag(text, words, tagged);
      tagged_sentence = sentence;
    }
    const auto word = std::find_if(tagged.begin(), tagged.end(), [&](const grammar::TaggedWord& t) {
      return t.offset == offset;
    });
    if (word == tagged.end() || word->confidence < kSureTag) continue;
    for (const PlainerWord& reading : hit.readings) {
      if (!in_class(word->tag, reading.word_class)) continue;
      std::optional<std::string> fix = in_form(reading, word->tag, spell);
      if (!fix) continue;
      found.push_back({offset, length, reading.base, reading.commoner,
                       english::with_case_of(original, std::move(*fix)), reading.clear});
      break;
    }
  }
  return found;
}

}  // namespace mendwise
