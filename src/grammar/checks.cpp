// The grammar checks over a tagged sentence. Each looks at a few words around a trigger word
// (a verb, a confusable word) and proposes an edit only where the tags around it leave one
// reading; an edit is confident when the tags it rests on are, and a suggestion otherwise.
// Agreement finds the head of the subject by walking left from the verb over the noun phrase,
// past prepositional phrases ("the results of the study") and relative clauses ("the user who
// owns the files") to a clause boundary (the start, a comma, a subordinating word).

#include <algorithm>
#include <cstring>
#include <optional>

#include "common/embed.h"
#include "grammar/grammar.h"

MENDWISE_EMBED(verb_forms, "src/grammar/verbs.txt")

namespace mendwise::grammar {

namespace {

using T = Tag;

std::string lower(std::string_view w) {
  std::string out;
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(w[i]);
    if (c == 0xE2 && i + 2 < w.size() && static_cast<unsigned char>(w[i + 1]) == 0x80 &&
        static_cast<unsigned char>(w[i + 2]) == 0x99) {
      out += '\'';
      i += 2;
    } else {
      out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : static_cast<char>(c);
    }
  }
  return out;
}

// Whether a word written with a typographic apostrophe is `word` (three bytes where "'" is one).
[[gnu::noinline]] bool is_with_typographic_apostrophe(const TaggedWord& w, std::string_view word) {
  return w.text.find('\xE2') != std::string_view::npos && lower(w.text) == word;
}

// Whether the word is `word` (lower case), ignoring ASCII case: called for every word against
// many listed words, so the common miss (another length, another first letter) is decided inline.
[[gnu::always_inline]] inline bool is(const TaggedWord& w, std::string_view word) {
  if (w.text.size() != word.size()) {
    return w.text.size() == word.size() + 2 && is_with_typographic_apostrophe(w, word);
  }
  if (word.empty()) return true;
  const char first =
      w.text[0] >= 'A' && w.text[0] <= 'Z' ? static_cast<char>(w.text[0] + 32) : w.text[0];
  if (first != word[0]) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = w.text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  return true;
}

bool is_any(const TaggedWord& w, std::initializer_list<std::string_view> words) {
  for (auto x : words)
    if (is(w, x)) return true;
  return false;
}

// A set of words (lower case, at most one apostrophe), for the long lists the checks ask about
// every word: one hash of the word, where `is_any` compares it with each listed word.
class WordSet {
 public:
  WordSet(std::initializer_list<std::string_view> words) {
    std::size_t size = 8;
    while (size < words.size() * 4) size <<= 1;
    slots_.assign(size, -1);
    mask_ = size - 1;
    for (std::string_view w : words) {
      longest_ = std::max(longest_, w.size());
      const auto c = static_cast<unsigned char>(w[0]);
      first_[c / 64] |= std::uint64_t{1} << (c % 64);
      lengths_ |= std::uint64_t{1} << w.size();
      if (w.find('\'') != std::string_view::npos) lengths_ |= std::uint64_t{1} << (w.size() + 2);
      std::size_t i = hash(w) & mask_;
      while (slots_[i] >= 0) i = (i + 1) & mask_;
      slots_[i] = static_cast<int>(words_.size());
      words_.push_back(w);
    }
  }

  /// The index of the word among the listed words (ignoring ASCII case, with "’" as "'"), or
  /// -1. Agrees with `is`.
  int find(const TaggedWord& w) const {
    // A typographic apostrophe takes three bytes where "'" takes one.
    if (w.text.empty() || w.text.size() > longest_ + 2) return -1;
    // Most words are told apart by their length (a typographic apostrophe adds two bytes) and
    // first letter.
    if (!(lengths_ >> w.text.size() & 1)) return -1;
    const auto first = static_cast<unsigned char>(
        w.text[0] >= 'A' && w.text[0] <= 'Z' ? w.text[0] + 32 : w.text[0]);
    if (!(first_[first / 64] >> (first % 64) & 1)) return -1;
    char buf[kLongest + 2];
    std::size_t n = 0;
    const std::string_view t = w.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(t[i]);
      if (c == 0xE2 && i + 2 < t.size() && static_cast<unsigned char>(t[i + 1]) == 0x80 &&
          static_cast<unsigned char>(t[i + 2]) == 0x99) {
        c = '\'';
        i += 2;
      } else if (c >= 'A' && c <= 'Z') {
        c = static_cast<unsigned char>(c + 32);
      }
      buf[n++] = static_cast<char>(c);
    }
    const std::string_view lower(buf, n);
    for (std::size_t i = hash(lower) & mask_; slots_[i] >= 0; i = (i + 1) & mask_)
      if (words_[static_cast<std::size_t>(slots_[i])] == lower) return slots_[i];
    return -1;
  }
  bool contains(const TaggedWord& w) const { return find(w) >= 0; }

 private:
  static constexpr std::size_t kLongest = 64;
  static std::size_t hash(std::string_view s) {
    std::size_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h ^ (h >> 15);
  }
  std::vector<std::string_view> words_;
  std::vector<int> slots_;
  std::size_t mask_ = 0;
  std::size_t longest_ = 0;
  std::uint64_t first_[4] = {};  // the first letters of the words, a bit each
  std::uint64_t lengths_ = 0;    // the byte lengths a listed word may be written in
};

// The replacement written in the case of the word it replaces (Its -> It's, ARE -> IS).
std::string in_case_of(std::string_view original, std::string replacement) {
  if (original.empty() || replacement.empty()) return replacement;
  bool first_upper = original[0] >= 'A' && original[0] <= 'Z';
  bool all_upper = first_upper && original.size() > 1;
  for (char c : original)
    if (c >= 'a' && c <= 'z') all_upper = false;
  if (all_upper) {
    for (char& c : replacement)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  } else if (first_upper && replacement[0] >= 'a' && replacement[0] <= 'z') {
    replacement[0] = static_cast<char>(replacement[0] - 32);
  }
  return replacement;
}

bool is_noun(Tag t) { return t == T::Noun || t == T::NounPlural || t == T::ProperNoun; }
bool is_verb(Tag t) {
  return t == T::Verb || t == T::Verb3sg || t == T::VerbPast || t == T::VerbParticiple ||
         t == T::VerbIng || t == T::Modal;
}

bool boundary_punct(char c) { return c != '\0' && c != '-' && c != '"'; }

// Plural units of time, money, distance or size.
const WordSet kAmounts{"seconds", "minutes",   "hours",      "days",       "weeks",  "months",
                       "years",   "dollars",   "euros",      "pounds",     "cents",  "miles",
                       "meters",  "metres",    "kilometers", "kilometres", "feet",   "inches",
                       "bytes",   "kilobytes", "megabytes",  "gigabytes",  "percent"};
// Nouns of open number, and words for a part or a quantity.
const WordSet kOpenNumber{
    "team",       "staff",      "committee",  "board",      "group",       "family",
    "government", "majority",   "minority",   "number",     "police",      "public",
    "couple",     "management", "audience",   "crowd",      "jury",        "panel",
    "class",      "lot",        "rest",       "half",       "percent",     "part",
    "total",      "variety",    "range",      "series",     "species",     "means",
    "data",       "media",      "none",       "all",        "some",        "most",
    "any",        "remainder",  "bunch",      "handful",    "pair",        "set",
    "portion",    "fraction",   "proportion", "percentage", "plenty",      "dozen",
    "hundred",    "thousand",   "million",    "either",     "neither",     "headquarters",
    "news",       "politics",   "physics",    "economics",  "statistics",  "mathematics",
    "ethics",     "dynamics",   "graphics",   "analytics",  "diagnostics", "logistics",
    "linguistics"};
// Words that begin a clause.
const WordSet kClauseOpeners{"if",        "because", "when",    "while",   "although", "though",
                             "since",     "unless",  "whether", "once",    "until",    "after",
                             "before",    "so",      "where",   "that",    "whereas",  "and",
                             "but",       "or",      "then",    "now",     "also",     "otherwise",
                             "therefore", "thus",    "hence",   "however", "whenever", "wherever"};
// Prepositions proper (not "to", not subordinating words).
const WordSet kPrepositions{
    "of",      "in",        "on",         "at",        "for",       "with",    "from",    "by",
    "about",   "into",      "onto",       "over",      "under",     "between", "among",   "through",
    "during",  "without",   "within",     "across",    "along",     "around",  "behind",  "beyond",
    "like",    "near",      "per",        "via",       "against",   "inside",  "outside", "toward",
    "towards", "upon",      "throughout", "beneath",   "above",     "below",   "besides", "beside",
    "except",  "regarding", "concerning", "including", "excluding", "amongst"};

// -ing forms of verbs that may take a clause without "that" ("Assuming the files are there").
const WordSet kClauseTakers{
    "assuming",   "supposing",   "considering", "seeing",    "knowing",     "ensuring",
    "making",     "saying",      "noting",      "believing", "expecting",   "hoping",
    "meaning",    "checking",    "verifying",   "providing", "showing",     "proving",
    "realizing",  "realising",   "deciding",    "testing",   "confirming",  "guaranteeing",
    "pretending", "imagining",   "claiming",    "stating",   "arguing",     "suggesting",
    "insisting",  "remembering", "forgetting",  "finding",   "feeling",     "thinking",
    "hearing",    "learning",    "noticing",    "observing", "predicting",  "requiring",
    "specifying", "telling",     "asking",      "letting",   "having",      "understanding",
    "given",      "granting",    "figuring",    "guessing",  "determining", "demonstrating",
    "explaining", "indicating",  "reporting",   "warning",   "promising",   "agreeing"};

// An amount taken as one quantity ("Two weeks was enough", "Five dollars is a lot"): a plural
// unit of time, money, distance or size right after a number.
bool is_amount(std::span<const TaggedWord> s, std::size_t head) {
  return head > 0 && s[head - 1].tag == Tag::Number && kAmounts.contains(s[head]);
}

// Context-free weight of a class for a word.
float weight_of(std::string_view word, Tag tag) { return Tagger::builtin().weight(word, tag); }

// A noun that a reader may take as one thing or as many, or a word for a part or a quantity
// whose number comes from what follows it: agreement is left alone with these as heads.
bool number_is_open(const TaggedWord& w) { return kOpenNumber.contains(w); }

// Words that begin a clause, after which a noun phrase is a subject.
bool opens_clause(const TaggedWord& w) { return kClauseOpeners.contains(w) || w.tag == T::Wh; }

bool true_preposition(const TaggedWord& w) { return kPrepositions.contains(w); }

enum class Number { Unknown, Singular, Plural, First };

struct Subject {
  Number number = Number::Unknown;
  bool confident = false;
  bool pronoun = false;
  /// A pronoun, or a noun phrase with a determiner right before the verb ("the script"):
  /// enough to judge a verb that could also be a noun.
  bool simple = false;
};

// Words that may stand inside a noun phrase before its head.
bool in_noun_phrase(Tag t) {
  return t == T::Determiner || t == T::Adjective || t == T::Comparative || t == T::Number ||
         t == T::Noun || t == T::ProperNoun || t == T::PronounPossessive || t == T::Other;
}

struct Phrase {
  std::size_t start;  // first word
  std::size_t head;   // last word
};

bool true_preposition(const TaggedWord& w);

Phrase phrase_ending_at(std::span<const TaggedWord> s, std::size_t head) {
  std::size_t k = head;
  // "that" opens a clause unless a preposition comes before it ("of that work").
  while (k > 0 && !boundary_punct(s[k].punct_before) && in_noun_phrase(s[k - 1].tag) &&
         !(is(s[k - 1], "that") && !(k >= 2 && true_preposition(s[k - 2]))))
    --k;
  return {k, head};
}

bool clause_start(std::span<const TaggedWord> s, std::size_t k) {
  return k == 0 || boundary_punct(s[k].punct_before) || opens_clause(s[k - 1]);
}

Number number_of_head(const TaggedWord& w) {
  if (w.tag == T::NounPlural) return Number::Plural;
  if (w.tag == T::Noun || w.tag == T::ProperNoun) return Number::Singular;
  return Number::Unknown;
}

// Whether a word's only classes are the plural noun and the third-person verb ("straps").
bool only_plural_or_verb(std::string_view word) {
  for (const Candidate& c : Tagger::builtin().candidates(word))
    if (c.tag != T::NounPlural && c.tag != T::Verb3sg) return false;
  return true;
}

// Verbs of saying and thinking, whose object may be a clause without "that": "staff said the
// sensors don't record".
const WordSet kReportingVerbs{"said",    "says",     "say",      "think",  "thinks",  "thought",
                              "believe", "believes", "believed", "claim",  "claims",  "claimed",
                              "argue",   "argues",   "argued",   "assume", "assumes", "assumed",
                              "hope",    "hopes",    "hoped",    "insist", "insists", "insisted",
                              "admit",   "admits",   "admitted", "know",   "knows",   "knew",
                              "feel",    "feels",    "felt",     "reckon", "reckons"};

// The subject of the verb at `i`, found by walking left over a noun phrase and the phrases
// that modify it.
Subject subject_of(std::span<const TaggedWord> s, std::size_t i) {
  Subject out;
  // A quoted word before the verb is named, not meant: "\"You\" is you".
  if (i == 0 || s[i].punct_before != '\0') return out;
  std::size_t j = i - 1;
  // Adverbs between subject and verb ("it also has").
  for (int n = 0; n < 2 && s[j].tag == T::Adverb && !is(s[j], "there") && j > 0 &&
                  !boundary_punct(s[j].punct_before);
       ++n)
    --j;
  if (s[j].tag == T::Adverb && !is(s[j], "there")) return out;
  if (j + 1 < i && boundary_punct(s[j + 1].punct_before)) return out;

  // Pronouns.
  if (is_any(s[j], {"he", "she", "it"})) {
    if (is(s[j], "it") && j > 0 && !clause_start(s, j) &&
        (is_verb(s[j - 1].tag) || s[j - 1].tag == T::Preposition || s[j - 1].tag == T::To))
      return out;
    return {Number::Singular, true, true, true};
  }
  if (is_any(s[j], {"we", "they", "you"})) {
    if (is(s[j], "you") && j > 0 && !clause_start(s, j) &&
        (is_verb(s[j - 1].tag) || s[j - 1].tag == T::Preposition || s[j - 1].tag == T::To))
      return out;
    return {Number::Plural, true, true, true};
  }
  if (is(s[j], "i")) return {Number::First, true, true, true};
  if (is_any(s[j], {"this", "these", "those"}) && clause_start(s, j))
    return {is(s[j], "this") ? Number::Singular : Number::Plural, true, true};

  bool confident = true;
  // A relative pronoun right before the verb: the verb agrees with the noun it follows.
  if (is_any(s[j], {"that", "which", "who"}) && j > 0 && !boundary_punct(s[j].punct_before) &&
      is_noun(s[j - 1].tag)) {
    std::size_t h = j - 1;
    Phrase p = phrase_ending_at(s, h);
    // "the list of files that are": the noun before "of" may be meant as well.
    if (p.start >= 2 && true_preposition(s[p.start - 1]) && is_noun(s[p.start - 2].tag) &&
        number_of_head(s[p.start - 2]) != number_of_head(s[h]))
      return out;
    if (number_is_open(s[h]) || s[h].tag == T::ProperNoun) return out;
    return {number_of_head(s[h]), false, false};
  }

  // A relative clause with its own subject: "the files that the script creates are".
  if ((s[j].tag == T::Verb || s[j].tag == T::Verb3sg || s[j].tag == T::VerbPast) && j >= 3 &&
      !boundary_punct(s[j].punct_before) && is_noun(s[j - 1].tag)) {
    Phrase inner = phrase_ending_at(s, j - 1);
    if (inner.start >= 2 && is_any(s[inner.start - 1], {"that", "which", "whom"}) &&
        !boundary_punct(s[inner.start - 1].punct_before) && is_noun(s[inner.start - 2].tag)) {
      const TaggedWord& h = s[inner.start - 2];
      if (number_is_open(h) || h.tag == T::ProperNoun) return out;
      return {number_of_head(h), false, false};
    }
    return out;
  }
  if (!is_noun(s[j].tag)) return out;
  std::size_t head = j;
  int depth = 0;
  for (int guard = 0; guard < 8; ++guard) {
    Phrase p = phrase_ending_at(s, head);
    if (clause_start(s, p.start) && !(p.start > 0 && is_any(s[p.start - 1], {"and", "or"}) &&
                                      !boundary_punct(s[p.start].punct_before))) {
      break;  // the subject's own noun phrase
    }
    // "at most two splits", "at least one file": a count before the noun phrase.
    // The count is read as a modifier inside the phrase or as a word before it.
    const std::size_t count = is_any(s[p.start], {"most", "least"}) ? p.start : p.start - 1;
    if (count >= 1 && count < head && is_any(s[count], {"most", "least"}) &&
        is(s[count - 1], "at") && !boundary_punct(s[count].punct_before) &&
        !boundary_punct(s[count + 1].punct_before) && clause_start(s, count - 1))
      break;
    const TaggedWord& prev = s[p.start - 1];
    if ((true_preposition(prev) || prev.tag == T::To) && p.start >= 2 &&
        !boundary_punct(prev.punct_before)) {
      const TaggedWord& before = s[p.start - 2];
      // A participle between noun and preposition: "the operations understood by".
      if ((before.tag == T::VerbParticiple || (before.tag == T::VerbPast && is(prev, "by") &&
                                               weight_of(before.text, T::VerbParticiple) > 0.0f)) &&
          p.start >= 3 && is_noun(s[p.start - 3].tag) && !boundary_punct(before.punct_before)) {
        head = p.start - 3;
        ++depth;
        continue;
      }
      // A relative clause with a verb and a prepositional phrase: "Riders who spoke to the
      // Courier were". The verb of the sentence agrees with the noun before "who".
      if ((before.tag == T::VerbPast || before.tag == T::Verb3sg || before.tag == T::Verb) &&
          p.start >= 4 && is_any(s[p.start - 3], {"who", "which"}) &&
          !boundary_punct(before.punct_before) && !boundary_punct(s[p.start - 3].punct_before) &&
          is_noun(s[p.start - 4].tag)) {
        head = p.start - 4;
        ++depth;
        continue;
      }
      if (is_noun(before.tag) || is_any(before, {"one", "each", "every"})) {
        head = p.start - 2;
        ++depth;
        if (is_any(before, {"one", "each", "every"})) {
          if (!clause_start(s, head) && !in_noun_phrase(s[head - 1].tag)) return out;
          return {Number::Singular, confident, false};
        }
        continue;
      }
      return out;
    }
    // ", and" after a clause with its own verb starts another clause.
    if (is_any(prev, {"and", "but", "or"}) &&
        (prev.punct_before == ',' || prev.punct_before == ';')) {
      bool verb_before = false;
      for (std::size_t k = 0; k + 1 < p.start; ++k)
        if (s[k].tag == T::Verb3sg || s[k].tag == T::VerbPast || s[k].tag == T::Modal ||
            auxiliary_of(s[k].text) != Auxiliary::None)
          verb_before = true;
      if (verb_before) break;
      return out;
    }
    if (is_any(prev, {"and"}) && depth == 0 && p.start >= 2 && is_noun(s[p.start - 2].tag) &&
        !boundary_punct(prev.punct_before)) {
      // Two noun phrases joined: plural, unless a single thing is meant ("each file and
      // folder", a title).
      Phrase first = phrase_ending_at(s, p.start - 2);
      if (!clause_start(s, first.start)) return out;
      for (std::size_t k = first.start; k < i; ++k)
        if (s[k].tag == T::ProperNoun || is_any(s[k], {"each", "every", "no"})) return out;
      return {Number::Plural, false, false};
    }
    // A gerund and its object as the subject: "Reading the docs is", "Using these options
    // was". The clause is one thing whatever the number of its object; verbs whose object may be
    // a clause without "that" ("Assuming the files are there") are left alone.
    if (prev.tag == T::VerbIng && !boundary_punct(s[p.start].punct_before) &&
        (s[p.start].tag == T::Determiner || s[p.start].tag == T::PronounPossessive) &&
        clause_start(s, p.start - 1) && !true_preposition(prev) && !kClauseTakers.contains(prev))
      // Before a determiner the -ing form is a verb even where the tagger leans less on it.
      return {Number::Singular, prev.confidence >= 0.6f, false};
    // A participle with an infinitive and its object after the noun: "the logs used to label
    // failures are".
    if (prev.tag == T::Verb && p.start >= 4 && s[p.start - 2].tag == T::To &&
        (s[p.start - 3].tag == T::VerbParticiple ||
         (s[p.start - 3].tag == T::VerbPast &&
          weight_of(s[p.start - 3].text, T::VerbParticiple) > 0.0f)) &&
        is_noun(s[p.start - 4].tag) && !boundary_punct(prev.punct_before) &&
        !boundary_punct(s[p.start - 2].punct_before) &&
        !boundary_punct(s[p.start - 3].punct_before)) {
      head = p.start - 4;
      ++depth;
      continue;
    }
    if (is_verb(prev.tag) && prev.tag != T::Modal && kReportingVerbs.contains(prev) && depth == 0 &&
        !boundary_punct(s[p.start].punct_before) &&
        (s[p.start].tag == T::Determiner || s[p.start].tag == T::PronounPossessive)) {
      // A clause after a verb of saying, unless that verb is inside a relative clause ("the
      // tool that says the files is").
      bool relative = false;
      for (std::size_t k = p.start - 1; k-- > 0;) {
        if (is_any(s[k], {"who", "which", "that", "whom", "whose"})) relative = true;
        if (relative || boundary_punct(s[k + 1].punct_before)) break;
      }
      if (!relative) break;
    }
    if (is_verb(prev.tag) && prev.tag != T::Modal) {
      // The object of a relative clause: "the user who owns the files".
      std::size_t k = p.start - 1;
      for (int n = 0; n < 6 && k > 0; ++n) {
        --k;
        if (boundary_punct(s[k + 1].punct_before)) return out;
        if (is_any(s[k], {"who", "which", "that"})) break;
      }
      if (!is_any(s[k], {"who", "which", "that"}) || k == 0 || !is_noun(s[k - 1].tag) ||
          boundary_punct(s[k].punct_before))
        return out;
      head = k - 1;
      ++depth;
      confident = false;
      continue;
    }
    return out;
  }
  const TaggedWord& h = s[head];
  if (number_is_open(h) || is_amount(s, head)) return out;
  if (h.tag == T::ProperNoun) {
    // A name alone, not ending in "s" (Windows, Kubernetes), is one thing.
    Phrase np = phrase_ending_at(s, head);
    char last = h.text.back();
    if (np.start != head || last == 's' || last == 'S' || h.confidence < 0.8f) return out;
    for (char c : h.text)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return out;
    return {Number::Singular, confident && depth == 0 && head > 0, false};
  }
  // A word in capitals names a file or a thing ("The file NOTES contains").
  if (h.text.size() >= 2 && std::all_of(h.text.begin(), h.text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
      }))
    return out;
  out.number = number_of_head(h);
  // A word the table lacks may be a name ("elfutils is").
  // Right before the verb, a plural noun that could only otherwise be a verb itself ("The
  // shoulder straps is") is a noun: two finite verbs do not follow each other. Not where a
  // second determiner may begin a clause of its own ("the thing the user needs is").
  Phrase own = phrase_ending_at(s, head);
  bool one_determiner = s[own.start].tag == T::Determiner;
  for (std::size_t k = own.start + 1; k < head; ++k)
    if (s[k].tag == T::Determiner || s[k].tag == T::PronounPossessive) one_determiner = false;
  const bool noun_before_verb = head + 1 == i && h.tag == T::NounPlural && one_determiner &&
                                h.confidence >= 0.6f && only_plural_or_verb(h.text);
  out.confident =
      confident && (h.confidence >= 0.75f || noun_before_verb) && Tagger::builtin().knows(h.text);
  // A capitalised first word without a determiner may be a name ("Requests is a library").
  Phrase p = phrase_ending_at(s, head);
  if (p.start == head && depth == 0 && h.text[0] >= 'A' && h.text[0] <= 'Z') out.confident = false;
  out.simple = depth == 0 && head == j &&
               (s[p.start].tag == T::Determiner || s[p.start].tag == T::PronounPossessive);
  return out;
}

struct Fix {
  std::string_view from;
  std::string_view singular;
  std::string_view plural;
  std::string_view first;
};

// Finite forms of be, have and do, and what they become for each kind of subject.
constexpr Fix kAuxiliaryFixes[] = {
    {"is", "is", "are", "am"},
    {"are", "is", "are", "am"},
    {"am", "is", "are", "am"},
    {"was", "was", "were", "was"},
    {"were", "was", "were", ""},
    {"has", "has", "have", "have"},
    {"have", "has", "have", "have"},
    {"does", "does", "do", "do"},
    {"do", "does", "do", "do"},
    {"isn't", "isn't", "aren't", ""},
    {"aren't", "isn't", "aren't", ""},
    {"wasn't", "wasn't", "weren't", "wasn't"},
    {"weren't", "wasn't", "weren't", ""},
    {"hasn't", "hasn't", "haven't", "haven't"},
    {"haven't", "hasn't", "haven't", "haven't"},
    {"doesn't", "doesn't", "don't", "don't"},
    {"don't", "doesn't", "don't", "don't"},
};

// The words of kAuxiliaryFixes, in its order.
const WordSet kFixWords{"is",      "are",    "am",      "was",     "were",   "has",
                        "have",    "does",   "do",      "isn't",   "aren't", "wasn't",
                        "weren't", "hasn't", "haven't", "doesn't", "don't"};

void add_edit(std::vector<GrammarEdit>& edits, const TaggedWord& w, std::string replacement,
              std::string_view rule, std::string message, bool confident) {
  replacement = in_case_of(w.text, std::move(replacement));
  // Written with the word's own apostrophe (’ or ').
  if (w.text.find("\u2019") != std::string_view::npos) {
    std::string typographic;
    for (char c : replacement) typographic += c == '\'' ? std::string("\u2019") : std::string(1, c);
    replacement = std::move(typographic);
  }
  if (replacement == w.text) return;
  edits.push_back(
      {w.offset, w.length, std::move(replacement), rule, std::move(message), confident});
}

bool subjunctive_context(std::span<const TaggedWord> s, std::size_t i) {
  for (std::size_t k = 0; k < i; ++k)
    if (is_any(s[k], {"if", "wish", "though", "as"})) return true;
  return false;
}

// "there is/are" with the noun that follows: its number, or Unknown.
Subject existential_subject(std::span<const TaggedWord> s, std::size_t i) {
  Subject out;
  std::size_t k = i + 1;
  while (k < s.size() && (s[k].tag == T::Adverb || is_any(s[k], {"been", "not", "no"}))) ++k;
  if (k >= s.size()) return out;
  Number marker = Number::Unknown;
  if (is_any(s[k], {"a", "an", "one", "another", "each", "every", "this", "that", "much", "little",
                    "any"})) {
    if (k + 1 < s.size() &&
        is_any(s[k + 1], {"few", "couple", "number", "lot", "variety", "range", "handful", "host",
                          "bunch", "series", "total", "dozen", "pair", "set", "group"}))
      return out;
    marker = is(s[k], "any") ? Number::Unknown : Number::Singular;
  } else if (is_any(s[k], {"many", "several", "few", "various", "multiple", "these", "those",
                           "both", "two", "three", "four", "five", "numerous", "countless"})) {
    marker = Number::Plural;
  }
  // The noun phrase's head: the last noun of the first run of nouns.
  std::size_t h = k;
  while (h < s.size() && !is_noun(s[h].tag)) {
    if (!in_noun_phrase(s[h].tag) || (h > k && boundary_punct(s[h].punct_before))) {
      h = s.size();
      break;
    }
    ++h;
  }
  Number noun = Number::Unknown;
  bool noun_sure = false;
  if (h < s.size()) {
    while (h + 1 < s.size() && is_noun(s[h + 1].tag) && !boundary_punct(s[h + 1].punct_before)) ++h;
    if (h + 1 < s.size() && is_any(s[h + 1], {"and", "or"}) &&
        !boundary_punct(s[h + 1].punct_before))
      return out;  // "there is a file and a folder": left to the writer
    if (h + 1 < s.size() && is(s[h + 1], "of") && number_is_open(s[h])) return out;
    if (number_is_open(s[h]) || s[h].tag == T::ProperNoun) return out;
    // "display-related properties": the noun is the first part of a compound modifier.
    if (h + 1 < s.size() && s[h + 1].punct_before == '-') return out;
    // "no further case blocks": a next word that may be a noun may be the head.
    if (h + 1 < s.size() && !boundary_punct(s[h + 1].punct_before) &&
        (is_verb(s[h + 1].tag) || is_noun(s[h + 1].tag)) &&
        weight_of(s[h + 1].text, T::Noun) + weight_of(s[h + 1].text, T::NounPlural) >= 0.2f)
      return out;
    noun = number_of_head(s[h]);
    noun_sure = s[h].confidence >= 0.75f;
  }
  if (marker != Number::Unknown && noun != Number::Unknown && marker != noun) return out;
  out.number = marker != Number::Unknown ? marker : noun;
  out.confident = marker != Number::Unknown || noun_sure;
  return out;
}

}  // namespace

// ---- verb forms ----

namespace {

struct VerbTable {
  std::vector<std::pair<std::string_view, std::string_view>> forms;  // sorted by form
  VerbTable() {
    std::string_view text = verb_forms();
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(pos, end - pos);
      std::size_t tab = line.find('\t');
      if (tab != std::string_view::npos)
        forms.emplace_back(line.substr(0, tab), line.substr(tab + 1));
      pos = end + 1;
    }
  }
  std::string_view base(std::string_view form) const {
    auto it = std::lower_bound(forms.begin(), forms.end(), form,
                               [](const auto& e, std::string_view f) { return e.first < f; });
    if (it != forms.end() && it->first == form) return it->second;
    return {};
  }
};

const VerbTable& verb_table() {
  static const VerbTable table;
  return table;
}

bool known_verb(std::string_view base) {
  return Tagger::builtin().knows(base) && weight_of(base, T::Verb) > 0.0f;
}

bool vowel(char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; }

}  // namespace

std::string base_form(std::string_view verb) {
  std::string w = lower(verb);
  if (auto b = verb_table().base(w); !b.empty()) return std::string(b);
  auto ends = [&](std::string_view t) {
    return w.size() > t.size() + 1 && w.compare(w.size() - t.size(), t.size(), t) == 0;
  };
  auto try_stem = [&](std::string stem) -> std::string {
    return known_verb(stem) ? stem : std::string();
  };
  std::string r;
  if (ends("ies")) {
    if (!(r = try_stem(w.substr(0, w.size() - 3) + "y")).empty()) return r;
  }
  if (ends("es")) {
    if (!(r = try_stem(w.substr(0, w.size() - 2))).empty()) return r;
  }
  if (ends("s") && !ends("ss")) {
    if (!(r = try_stem(w.substr(0, w.size() - 1))).empty()) return r;
  }
  if (ends("ied")) {
    if (!(r = try_stem(w.substr(0, w.size() - 3) + "y")).empty()) return r;
  }
  if (ends("ed")) {
    std::string stem = w.substr(0, w.size() - 2);
    // Doubled final consonant first: "stopped" -> "stop" (never "stopp").
    if (stem.size() >= 2 && stem.back() == stem[stem.size() - 2] && !vowel(stem.back())) {
      if (!(r = try_stem(stem.substr(0, stem.size() - 1))).empty()) return r;
    }
    if (!(r = try_stem(stem + "e")).empty() && !known_verb(stem)) return r;
    if (!(r = try_stem(stem)).empty()) return r;
    if (!(r = try_stem(stem + "e")).empty()) return r;
  }
  if (known_verb(w)) return w;
  return {};
}

std::string third_person(std::string_view base) {
  std::string w = lower(base);
  if (w == "be") return "is";
  if (w == "have") return "has";
  if (w.empty()) return w;
  auto ends = [&](std::string_view t) {
    return w.size() >= t.size() && w.compare(w.size() - t.size(), t.size(), t) == 0;
  };
  if (ends("s") || ends("x") || ends("z") || ends("ch") || ends("sh") || w == "go" || w == "do")
    return w + "es";
  if (w.size() >= 2 && w.back() == 'y' && !vowel(w[w.size() - 2]))
    return w.substr(0, w.size() - 1) + "ies";
  return w + "s";
}

// ---- the checks ----

void check_agreement(std::span<const TaggedWord> s, std::vector<GrammarEdit>& edits) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TaggedWord& v = s[i];
    const int fix_index = kFixWords.find(v);
    const Fix* fix = fix_index >= 0 ? &kAuxiliaryFixes[fix_index] : nullptr;
    bool lexical = false;
    if (!fix) {
      // A verb with the third-person -s, or a bare present, tagged so with confidence.
      if ((v.tag != T::Verb3sg && v.tag != T::Verb) || auxiliary_of(v.text) != Auxiliary::None ||
          v.confidence < 0.6f)
        continue;
      lexical = true;
    }
    if (!fix && i > 0 &&
        (s[i - 1].tag == T::Modal || s[i - 1].tag == T::To ||
         auxiliary_of(s[i - 1].text) != Auxiliary::None))
      continue;
    // "there is/are ...".
    std::size_t j = i;
    while (j > 0 && s[j - 1].tag == T::Adverb && !is(s[j - 1], "there") && j + 2 > i) --j;
    if (fix && j > 0 && is(s[j - 1], "there") && !boundary_punct(s[j].punct_before) &&
        (is(v, "is") || is(v, "are") || is(v, "was") || is(v, "were") || is(v, "has") ||
         is(v, "have") || is(v, "isn't") || is(v, "aren't") || is(v, "wasn't") ||
         is(v, "weren't") || is(v, "hasn't") || is(v, "haven't"))) {
      if (!clause_start(s, j - 1)) continue;
      if ((is(v, "has") || is(v, "have") || is(v, "hasn't") || is(v, "haven't")) &&
          !(i + 1 < s.size() && is(s[i + 1], "been")))
        continue;
      Subject subject = existential_subject(s, i);
      if (subject.number == Number::Unknown) continue;
      std::string_view want = subject.number == Number::Plural ? fix->plural : fix->singular;
      if (want.empty()) continue;
      add_edit(edits, v, std::string(want), "grammar-agreement-there",
               subject.number == Number::Plural
                   ? "The noun after \"there\" is plural; the verb should agree with it."
                   : "The noun after \"there\" is singular; the verb should agree with it.",
               subject.confident);
      continue;
    }
    Subject subject = subject_of(s, i);
    if (subject.number == Number::Unknown) continue;
    std::string replacement;
    if (fix) {
      std::string_view want = subject.number == Number::Plural  ? fix->plural
                              : subject.number == Number::First ? fix->first
                                                                : fix->singular;
      if (want.empty()) continue;
      if (is_any(v, {"were", "weren't"}) && subject.number != Number::Plural &&
          subjunctive_context(s, i))
        continue;
      replacement = std::string(want);
    } else if (lexical) {
      // A verb seldom takes "of" after it: "the attribute of" is a noun.
      if (!subject.simple || (i + 1 < s.size() && is(s[i + 1], "of"))) continue;
      if (subject.number == Number::Singular && v.tag == T::Verb) {
        replacement = third_person(v.text);
        if (weight_of(replacement, T::Verb3sg) == 0.0f) continue;
      } else if (subject.number != Number::Singular && v.tag == T::Verb3sg) {
        replacement = base_form(v.text);
        if (replacement.empty()) continue;
      } else {
        continue;
      }
    }
    // A third-person -s after a plural subject is sure where both are: "the seeds makes".
    bool confident =
        subject.confident &&
        (!lexical || (subject.simple && !subject.pronoun && subject.number == Number::Plural &&
                      v.tag == T::Verb3sg && v.confidence >= 0.9f));
    std::string message = subject.pronoun ? "The verb does not agree with its subject pronoun."
                          : subject.number == Number::Plural
                              ? "The subject is plural; the verb should agree with it."
                              : "The subject is singular; the verb should agree with it.";
    add_edit(edits, v, std::move(replacement), "grammar-agreement", std::move(message), confident);
  }
}

namespace {

struct Possessive {
  std::size_t head;
  bool confident;
};

// Whether word `i` ("it's", "you're", "they're", "who's", "there") stands where a possessive
// belongs: before a noun phrase without a determiner whose head the word table calls mostly a
// noun. Sure when the phrase is an object (after a preposition or a verb: "to it's previous
// state") or a subject (a verb follows it: "you're code is"); a suggestion otherwise, since
// "it's Python code" and "you're experts" are English.
std::optional<Possessive> possessive_meant(std::span<const TaggedWord> s, std::size_t i) {
  std::size_t k = i + 1;
  if (k >= s.size() || boundary_punct(s[k].punct_before)) return std::nullopt;
  if (is(s[k], "own")) return Possessive{k, true};
  // "you're building", "it's already", "they're in": the verb's own reading, unless the
  // phrase is plainly an object or a subject (below).
  bool verbal_first = false;
  for (const Candidate& c : Tagger::builtin().candidates(s[k].text))
    if (c.tag == T::VerbIng || c.tag == T::VerbParticiple || c.tag == T::Adverb ||
        c.tag == T::Preposition || c.tag == T::Determiner || c.tag == T::Comparative)
      verbal_first = true;
  bool modifiers = false;
  while (k + 1 < s.size() && !boundary_punct(s[k + 1].punct_before) &&
         (s[k].tag == T::Adjective || s[k].tag == T::Comparative ||
          is_any(s[k], {"most", "more", "very"}) ||
          ((s[k].tag == T::ProperNoun || s[k].tag == T::Noun) && is_noun(s[k + 1].tag)))) {
    ++k;
    modifiers = true;
  }
  if (k >= s.size() || !is_noun(s[k].tag) || s[k].tag == T::ProperNoun) return std::nullopt;
  auto cands = Tagger::builtin().candidates(s[k].text);
  if (cands.empty() || (cands[0].tag != T::Noun && cands[0].tag != T::NounPlural) ||
      cands[0].weight < 0.69f)
    return std::nullopt;
  if (!modifiers) {
    for (const Candidate& c : cands)
      if (c.tag == T::Adjective || c.tag == T::Adverb || c.tag == T::VerbIng ||
          c.tag == T::VerbParticiple || c.tag == T::Preposition || c.tag == T::Determiner)
        return std::nullopt;
    // "it's time to", "it's fun", "it's worth": set phrases with a noun after the verb.
    if (is_any(s[k], {"time", "fun", "worth", "shame", "pity", "nonsense", "luck"}))
      return std::nullopt;
  }
  // Followed by a determiner, the noun is more likely a complement.
  const TaggedWord* after =
      k + 1 < s.size() && !boundary_punct(s[k + 1].punct_before) ? &s[k + 1] : nullptr;
  if (after && after->tag == T::Determiner) return std::nullopt;
  bool object = i > 0 && !boundary_punct(s[i].punct_before) &&
                (true_preposition(s[i - 1]) || s[i - 1].tag == T::To ||
                 (is_verb(s[i - 1].tag) && s[i - 1].tag != T::Modal &&
                  auxiliary_of(s[i - 1].text) == Auxiliary::None));
  bool subject =
      after && (after->tag == T::Verb3sg || after->tag == T::VerbPast || after->tag == T::Modal ||
                (after->tag == T::Verb && s[k].tag == T::NounPlural));
  if (verbal_first && !object && !subject) return std::nullopt;
  return Possessive{k, (object || subject) && s[k].confidence >= 0.7f &&
                           (object || Tagger::builtin().knows(s[k].text))};
}

bool comparative_before(std::span<const TaggedWord> s, std::size_t i) {
  if (i == 0 || boundary_punct(s[i].punct_before)) return false;
  const TaggedWord& p = s[i - 1];
  if (p.tag == T::Comparative || is_any(p, {"more", "less", "fewer", "rather", "other", "better",
                                            "worse", "larger", "smaller"}))
    return true;
  // "more memory then", "fewer large files then": up to two words after the comparative.
  for (std::size_t back = 1; back <= 2 && back < i; ++back) {
    const TaggedWord& m = s[i - back];
    if (boundary_punct(m.punct_before) ||
        !(is_noun(m.tag) || m.tag == T::Adjective || m.tag == T::Adverb))
      return false;
    const TaggedWord& c = s[i - back - 1];
    if (c.tag == T::Comparative || is_any(c, {"more", "less", "fewer", "rather", "other"}))
      return true;
  }
  return false;
}

bool verb_context(std::span<const TaggedWord> s, std::size_t i) {
  // A base verb is expected here: after a modal, "to", "do"/"don't", or a subject pronoun.
  if (i == 0 || boundary_punct(s[i].punct_before)) return false;
  const TaggedWord& p = s[i - 1];
  return p.tag == T::Modal || p.tag == T::To ||
         is_any(p, {"do", "don't", "did", "didn't", "does", "doesn't", "not", "we", "they", "i",
                    "you"});
}

bool noun_context(std::span<const TaggedWord> s, std::size_t i) {
  if (i == 0 || boundary_punct(s[i].punct_before)) return false;
  const TaggedWord& p = s[i - 1];
  return p.tag == T::Determiner || p.tag == T::PronounPossessive ||
         (p.tag == T::Adjective && !is_any(p, {"not"}));
}

}  // namespace

namespace {

// Prepositions that take a noun phrase and never end a phrasal verb or begin a clause: what
// follows them is no clause ("into you're file" is "into your file").
const WordSet kObjectOnlyPrepositions{
    "of",     "with",      "from",       "into",      "onto",       "between",
    "among",  "amongst",   "during",     "without",   "within",     "via",
    "per",    "toward",    "towards",    "upon",      "throughout", "beneath",
    "beside", "regarding", "concerning", "including", "excluding",  "to"};

// The words check_confusables looks at; every other word it passes over.
const WordSet kConfusables{"its",    "your",    "whose",   "their",  "there",   "it's",
                           "you're", "they're", "who's",   "then",   "than",    "less",
                           "much",   "effect",  "effects", "affect", "affects", "advice",
                           "advise", "loose",   "lose",    "except", "accept"};

}  // namespace

void check_confusables(std::span<const TaggedWord> s, std::vector<GrammarEdit>& edits) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const TaggedWord& w = s[i];
    if (!kConfusables.contains(w)) continue;
    const TaggedWord* next =
        i + 1 < s.size() && !boundary_punct(s[i + 1].punct_before) ? &s[i + 1] : nullptr;
    // A possessive where a pronoun and verb belong: "its a", "your welcome", "their is".
    if (is_any(w, {"its", "your", "whose"}) && next) {
      bool verb_follows = next->tag == T::Determiner && !is_any(*next, {"that", "which"});
      if (is(w, "its") && is_any(*next, {"not", "also", "still", "been", "being", "going", "never",
                                         "already", "always", "just"}))
        verb_follows = true;
      if (is(w, "your") &&
          is_any(*next, {"not", "welcome", "also", "still", "going", "never", "already", "always",
                         "just", "done", "able", "sure", "likely"}))
        verb_follows = true;
      if (is(w, "whose") && (next->tag == T::Determiner || is_any(*next, {"not", "going"})))
        verb_follows = true;
      // "its important to", "its clear that", "its possible.": an adjective with no noun.
      // "Its conservative by design:": an adjective at a clause's start that no noun follows,
      // in a clause without a verb of its own.
      if (is(w, "its") && next->tag == T::Adjective && i == 0 &&
          weight_of(next->text, T::Adjective) >= 0.5f &&
          (i + 2 >= s.size() || boundary_punct(s[i + 2].punct_before) ||
           true_preposition(s[i + 2]))) {
        bool finite = false;
        for (std::size_t k = i + 2; k < s.size() && !boundary_punct(s[k].punct_before); ++k)
          if (s[k].tag == T::Verb3sg || s[k].tag == T::VerbPast || s[k].tag == T::Modal ||
              s[k].tag == T::Verb || auxiliary_of(s[k].text) != Auxiliary::None)
            finite = true;
        if (!finite) verb_follows = true;
      }
      if (is(w, "its") && next->tag == T::Adjective && weight_of(next->text, T::Noun) == 0.0f &&
          !is(*next, "own") &&
          (i + 2 >= s.size() || boundary_punct(s[i + 2].punct_before) ||
           is_any(s[i + 2], {"to", "that", "for", "whether", "if", "when"})))
        verb_follows = true;
      if (verb_follows) {
        std::string_view to = is(w, "its") ? "it's" : is(w, "your") ? "you're" : "who's";
        add_edit(edits, w, std::string(to), "grammar-confusable-possessive",
                 std::string("\"") + std::string(to) +
                     "\" (a pronoun with \"is\" or \"are\") seems meant here.",
                 true);
        continue;
      }
    }
    if (is(w, "their") && next &&
        (is_any(*next, {"is", "are", "was", "were", "isn't", "aren't", "wasn't", "weren't"}) ||
         (next->tag == T::Modal && !is(*next, "can")))) {
      add_edit(edits, w, "there", "grammar-confusable-their",
               "\"there\" seems meant: \"their\" is a possessive.", true);
      continue;
    }
    if (is(w, "their") && next && is_any(*next, {"going", "not"})) {
      add_edit(edits, w, "they're", "grammar-confusable-their",
               "\"they're\" (they are) seems meant: \"their\" is a possessive.", false);
      continue;
    }
    // After a preposition that ends no phrasal verb a clause cannot begin: "into you're .exe
    // file", "of it's own".
    if (is_any(w, {"it's", "you're", "they're"}) && i > 0 && !boundary_punct(w.punct_before) &&
        kObjectOnlyPrepositions.contains(s[i - 1]) && i + 1 < s.size()) {
      std::string_view to = is(w, "it's") ? "its" : is(w, "you're") ? "your" : "their";
      add_edit(edits, w, std::string(to), "grammar-confusable-possessive",
               std::string("The possessive \"") + std::string(to) + "\" seems meant here.", true);
      continue;
    }
    // A pronoun and verb where a possessive belongs: "it's own", "you're code".
    bool there_possible =
        is(w, "there") && ((next && is(*next, "own")) ||
                           !(i > 0 && !boundary_punct(w.punct_before) &&
                             (is_verb(s[i - 1].tag) || s[i - 1].tag == T::Preposition ||
                              is_any(s[i - 1], {"here", "out", "up", "down", "back", "over"}))));
    if (is_any(w, {"it's", "you're", "they're", "who's"}) || there_possible) {
      if (auto p = possessive_meant(s, i)) {
        std::string_view to = is(w, "it's")     ? "its"
                              : is(w, "you're") ? "your"
                              : is(w, "who's")  ? "whose"
                                                : "their";
        // "there" with a noun after it is sure only before the noun's verb or "own".
        bool sure = p->confident && (!is(w, "there") || p->head + 1 < s.size());
        add_edit(edits, w, std::string(to), "grammar-confusable-possessive",
                 std::string("The possessive \"") + std::string(to) + "\" seems meant here.", sure);
        continue;
      }
    }
    // then/than.
    if (is(w, "then") && comparative_before(s, i)) {
      add_edit(edits, w, "than", "grammar-confusable-than",
               "\"than\" follows a comparison; \"then\" is about time.", true);
      continue;
    }
    if (is(w, "than") && (i == 0 || (boundary_punct(w.punct_before) && w.punct_before != '(') ||
                          (s[i - 1].tag == T::Conjunction && !comparative_before(s, i - 1)))) {
      bool compared = false;
      for (std::size_t k = 0; k < i; ++k)
        if (s[k].tag == T::Comparative || is_any(s[k], {"more", "less", "rather", "other"}))
          compared = true;
      if (!compared)
        add_edit(edits, w, "then", "grammar-confusable-than",
                 "\"then\" (next, after that) seems meant: nothing is compared here.",
                 i > 0 && is(s[i - 1], "and"));
      continue;
    }
    // less/fewer, much/many before a plural count noun.
    // "how much emissions fall": the plural is the subject of a clause, not counted.
    bool clause_follows = i + 2 < s.size() && is_verb(s[i + 2].tag) &&
                          !boundary_punct(s[i + 2].punct_before) && i > 0 && is(s[i - 1], "how");
    if (is_any(w, {"less", "much"}) && next && next->tag == T::NounPlural && !clause_follows &&
        !number_is_open(*next) && next->confidence >= 0.6f &&
        !(i > 0 && !boundary_punct(w.punct_before) &&
          is_any(s[i - 1], {"very", "so", "too", "how", "as"}) && is(w, "less"))) {
      std::string_view to = is(w, "less") ? "fewer" : "many";
      add_edit(edits, w, std::string(to),
               is(w, "less") ? "grammar-confusable-fewer" : "grammar-confusable-many",
               std::string("\"") + std::string(to) + "\" goes with a plural that is counted.",
               next->confidence >= 0.8f && weight_of(next->text, T::NounPlural) >= 0.69f);
      continue;
    }
    // Verb where a noun belongs, and noun where a verb belongs.
    struct Pair {
      std::string_view noun, verb, rule;
    };
    static constexpr Pair kPairs[] = {
        {"effect", "affect", "grammar-confusable-affect"},
        {"effects", "affects", "grammar-confusable-affect"},
        {"advice", "advise", "grammar-confusable-advice"},
        {"loose", "lose", "grammar-confusable-lose"},
    };
    bool done = false;
    for (const Pair& p : kPairs) {
      if (is(w, p.verb) && noun_context(s, i) && p.verb != "lose" && p.verb != "affects") {
        // "the affect", "my advise": the noun is meant.
        add_edit(edits, w, std::string(p.noun), p.rule,
                 std::string("The noun \"") + std::string(p.noun) + "\" seems meant here.",
                 s[i - 1].tag != T::Adjective);
        done = true;
      } else if (is(w, p.noun) && verb_context(s, i) && p.noun != "effects") {
        // "will effect", "to advice", "can loose": the verb is meant. "effect change" is
        // English, so that pair is only suggested.
        bool sure = p.noun != "effect" &&
                    (s[i - 1].tag == T::Modal || s[i - 1].tag == T::To ||
                     is_any(s[i - 1], {"don't", "didn't", "doesn't", "i", "we", "they", "you"}));
        if (p.noun == "loose" && s[i - 1].tag == T::To) sure = false;  // "to loose the knot"
        add_edit(edits, w, std::string(p.verb), p.rule,
                 std::string("The verb \"") + std::string(p.verb) + "\" seems meant here.", sure);
        done = true;
      }
      if (done) break;
    }
    if (done) continue;
    // accept/except.
    if (is(w, "except") && verb_context(s, i) && !is(s[i - 1], "not")) {
      add_edit(edits, w, "accept", "grammar-confusable-accept",
               "The verb \"accept\" (take, allow) seems meant here.",
               s[i - 1].tag == T::Modal || s[i - 1].tag == T::To ||
                   is_any(s[i - 1], {"i", "we", "they", "you"}));
      continue;
    }
    if (is(w, "accept") && next && is(*next, "for") && i > 0 && boundary_punct(w.punct_before)) {
      add_edit(edits, w, "except", "grammar-confusable-accept",
               "\"except for\" (leaving out) seems meant here.", false);
      continue;
    }
  }
}

void check_verb_form(std::span<const TaggedWord> s, std::vector<GrammarEdit>& edits) {
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (boundary_punct(s[i].punct_before)) continue;
    // Only these forms are ever replaced (below).
    if (s[i].tag != T::Verb3sg && s[i].tag != T::NounPlural && s[i].tag != T::VerbPast &&
        s[i].tag != T::VerbParticiple)
      continue;
    // The governing word, past a "not" or one adverb.
    std::size_t g = i - 1;
    if ((s[g].tag == T::Adverb) && g > 0 && !boundary_punct(s[g].punct_before) &&
        (s[g - 1].tag == T::Modal || auxiliary_of(s[g - 1].text) == Auxiliary::Do))
      --g;
    const TaggedWord& gov = s[g];
    const TaggedWord& v = s[i];
    enum { None, Modal, Do, To } kind = None;
    if (gov.tag == T::Modal && gov.confidence >= 0.9f)
      kind = Modal;
    else if (is_any(gov, {"did", "didn't", "does", "doesn't", "don't"}) ||
             (is(gov, "do") && g > 0 && is_any(s[g - 1], {"not", "you", "we", "they", "i"})))
      kind = Do;
    else if (gov.tag == T::To && g == i - 1)
      kind = To;
    if (kind == None) continue;
    // A third-person form after a modal may be read as a plural noun ("will not runs").
    bool verb3 = v.tag == T::Verb3sg ||
                 (v.tag == T::NounPlural && kind != To && weight_of(v.text, T::Verb3sg) > 0.0f);
    if (!verb3 && v.tag != T::VerbPast && v.tag != T::VerbParticiple) continue;
    // "does it", "did that": a main verb "do" with a pronoun or determiner after it never
    // reaches here (those words are no verbs).
    std::string base = base_form(v.text);
    if (base.empty() || base == lower(v.text)) continue;
    if (kind == To) {
      // "similar to existing files", "relative to used memory": "to" is a preposition before
      // a participle used as an adjective.
      if (i + 1 < s.size() && (is_noun(s[i + 1].tag) || s[i + 1].tag == T::Adjective) &&
          !boundary_punct(s[i + 1].punct_before))
        continue;
      if (i + 1 >= s.size() && weight_of(v.text, T::Adjective) > 0.0f) continue;
      if (is(s[i], "been")) continue;
    }
    if (kind == Do && is_any(gov, {"does", "doesn't", "do", "don't"}) && v.tag == T::VerbParticiple)
      continue;
    // Sure when the word is never a base form or a noun ("went", "goes"), whichever of its
    // other forms it is.
    // After "to" a noun may follow, so the word must be no noun either.
    // After "to" a noun may follow, so the word must be no noun either, and a word must
    // follow it ("talk to resolved)" may name something).
    bool sure = weight_of(v.text, T::Verb) == 0.0f &&
                (kind != To ||
                 (weight_of(v.text, T::Noun) == 0.0f && weight_of(v.text, T::NounPlural) == 0.0f &&
                  i + 1 < s.size() && s[i + 1].punct_before == '\0'));
    std::string what = kind == Modal ? "a modal verb" : kind == Do ? "\"do\"" : "\"to\"";
    add_edit(edits, v, base, "grammar-verb-form",
             "After " + what + " the verb takes its base form.", sure);
  }
}

namespace {

// The text between two words of a sentence (both views into one text).
std::string_view gap_between(const TaggedWord& a, const TaggedWord& b) {
  const char* end = a.text.data() + a.text.size();
  if (b.text.data() < end) return {};
  return {end, static_cast<std::size_t>(b.text.data() - end)};
}

// Function words that are never meant twice in a row. Left out: those English doubles on
// purpose ("that that", "had had", "her her book", "so so", "very very"), nouns among them
// ("free will will", "in May may"), and "it", "you", "have", "what", "there", whose doubles
// a missing comma or a clause may make ("those who have have").
const WordSet kDoubledSlips{"a",    "an",    "the",   "to",      "of",    "and",    "or",    "but",
                            "nor",  "for",   "with",  "from",    "by",    "in",     "on",    "at",
                            "into", "onto",  "as",    "is",      "are",   "was",    "were",  "be",
                            "been", "being", "has",   "would",   "could", "should", "shall", "if",
                            "when", "not",   "than",  "then",    "which", "who",    "whose", "its",
                            "this", "these", "those", "their",   "your",  "our",    "my",    "his",
                            "we",   "they",  "he",    "she",     "about", "over",   "under", "up",
                            "out",  "off",   "down",  "through", "each",  "every",  "any"};
// Words that may end a phrasal verb and then begin a phrase of their own ("log in in the
// browser", "turn it on on start").
const WordSet kParticles{"by", "in",  "on",  "about", "over",   "under",
                         "up", "out", "off", "down",  "through"};

}  // namespace

void check_doubled_words(std::span<const TaggedWord> s, std::vector<GrammarEdit>& edits) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const TaggedWord& a = s[i];
    const TaggedWord& b = s[i + 1];
    if (b.punct_before != '\0' || a.text.size() != b.text.size() || !kDoubledSlips.contains(a))
      continue;
    // The second written in lower case ("The The" is a name), the first in lower case or
    // with a capital, and the same word.
    if (std::any_of(b.text.begin(), b.text.end(), [](char c) { return c >= 'A' && c <= 'Z'; }))
      continue;
    if (lower(a.text) != b.text) continue;
    // Only white space between, on one line or across one line break.
    const std::string_view gap = gap_between(a, b);
    if (gap.empty() || std::count(gap.begin(), gap.end(), '\n') > 1 ||
        !std::all_of(gap.begin(), gap.end(),
                     [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }))
      continue;
    bool sure = true;
    // "What it is is simple", "all it was was luck": the first is the verb of a clause that
    // is the subject of the second ("which is is why" is a slip all the same).
    if (is_any(a, {"is", "are", "was", "were"})) {
      for (std::size_t k = 0; k + 1 < i; ++k)
        if (s[k].tag == T::Wh || is_any(s[k], {"all", "whatever"})) sure = false;
    }
    // "log in in the browser": a particle after a verb, then a preposition.
    if (kParticles.contains(a) && i > 0 && !boundary_punct(a.punct_before) &&
        (is_verb(s[i - 1].tag) || s[i - 1].tag == T::PronounObject))
      sure = false;
    edits.push_back({a.offset, b.offset + b.length - a.offset, std::string(a.text),
                     "grammar-doubled-word", "The word \"" + lower(a.text) + "\" is written twice.",
                     sure});
  }
}

namespace {

// Letters whose names begin with a vowel sound (an "F", an "MBA"): before an abbreviation of
// these, either article is written, as the reader says the letters or the word.
bool letter_name_is_vowel(char c) { return std::strchr("AEFHILMNORSUX", c) != nullptr; }

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

void check_articles(std::span<const TaggedWord> s, std::vector<GrammarEdit>& edits) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const TaggedWord& a = s[i];
    const TaggedWord& w = s[i + 1];
    if (!is(a, "an") || w.punct_before != '\0' || w.text.empty()) continue;
    const std::string_view t = w.text;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return is_upper(c) || is_lower(c); }))
      continue;
    bool consonant = false;
    bool sure = false;
    if (t.size() >= 2 && std::all_of(t.begin(), t.end(), [](char c) { return is_upper(c); })) {
      // An abbreviation whose first letter's name begins with a consonant: "a GUI", "a PDF".
      consonant = !letter_name_is_vowel(t[0]) && t[0] != 'Y';
      sure = consonant;
    } else if (is_upper(t[0]) || is_lower(t[0])) {
      // A word whose first letter is a consonant said as one: not "h" (an hour), "x" (an
      // X-ray), "y" (an yttrium ...), nor a word without a vowel (an nth, an sshd).
      const char first = static_cast<char>(is_upper(t[0]) ? t[0] + 32 : t[0]);
      const bool has_vowel = t.find_first_of("aeiouyAEIOUY", 1) != std::string_view::npos;
      consonant = std::strchr("aeiouhxy", first) == nullptr && has_vowel &&
                  std::all_of(t.begin() + 1, t.end(), [](char c) { return is_lower(c); });
      // "an the" is a slip for "and the": the word must be one of a noun phrase. A word the
      // table lacks may be a name said otherwise ("an Nginx").
      consonant = consonant && (in_noun_phrase(w.tag) || w.tag == T::Adverb) &&
                  w.tag != T::Determiner && w.tag != T::PronounPossessive &&
                  Tagger::builtin().knows(t);
      // A known word with a capital inside a sentence is a name or a title's word, said as the
      // word is ("an Just in Time compiler"); a lower-case one is sure when its class is.
      sure = consonant && (is_upper(t[0]) || w.confidence >= 0.5f);
    }
    if (!consonant) continue;
    add_edit(edits, a, "a", "grammar-article",
             "\"a\" goes before a consonant sound: \"a " + std::string(t) + "\".", sure);
  }
}

std::vector<GrammarEdit> check_sentence(std::span<const TaggedWord> sentence) {
  std::vector<GrammarEdit> edits;
  check_agreement(sentence, edits);
  check_confusables(sentence, edits);
  check_doubled_words(sentence, edits);
  check_articles(sentence, edits);
  check_verb_form(sentence, edits);
  std::stable_sort(edits.begin(), edits.end(),
                   [](const GrammarEdit& a, const GrammarEdit& b) { return a.offset < b.offset; });
  // One edit per word: the first check to claim it keeps it.
  std::vector<GrammarEdit> out;
  for (auto& e : edits)
    if (out.empty() || out.back().offset != e.offset) out.push_back(std::move(e));
  return out;
}

}  // namespace mendwise::grammar
