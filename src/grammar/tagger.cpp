// The part-of-speech tagger. Each word gets the classes it may have, with weights: the
// function words from a table of this file, the rest from the compiled-in word table
// (src/grammar/tags.txt, made by scripts/gen-tags), and unknown words from their shape and
// ending. The sentence is then read as a small hidden Markov model whose transition factors
// between classes are set by hand below; the forward-backward pass gives each word the
// probability of each of its classes in context, and the likeliest becomes its tag with that
// probability as confidence. Only a word's own candidates are visited, so a word costs a few
// multiplications per pair of neighbouring candidates.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "common/embed.h"
#include "grammar/grammar.h"
#include "grammar/tag_image.h"

MENDWISE_EMBED(tag_table, "src/grammar/tags.txt")

namespace mendwise::grammar {

namespace {

constexpr std::size_t kMaxCandidates = 6;
constexpr std::size_t kMaxWord = 64;

// A word's classes with their weights, as a lookup gives them.
struct Entry {
  bool fixed = false;  // from the function words of this file, not the word table
  std::uint8_t count = 0;
  std::array<Candidate, kMaxCandidates> candidates;
};
static_assert(std::is_trivially_copyable_v<Entry> && sizeof(Entry) == 52);

using T = Tag;

struct Fixed {
  const char* word;
  std::initializer_list<Candidate> candidates;
};

// Function words, whose classes the word table gives with noise (it lists "has" as a
// participle, "the" as a verb), and the contracted forms it lacks.
const Fixed kFixed[] = {
    // be, have, do
    {"be", {{T::Verb, 1}}},
    {"am", {{T::Verb, 1}}},
    {"is", {{T::Verb3sg, 1}}},
    {"are", {{T::Verb, 1}}},
    {"was", {{T::VerbPast, 1}}},
    {"were", {{T::VerbPast, 1}}},
    {"been", {{T::VerbParticiple, 1}}},
    {"being", {{T::VerbIng, 0.9f}, {T::Noun, 0.1f}}},
    {"have", {{T::Verb, 1}}},
    {"has", {{T::Verb3sg, 1}}},
    {"had", {{T::VerbPast, 0.6f}, {T::VerbParticiple, 0.4f}}},
    {"having", {{T::VerbIng, 1}}},
    {"do", {{T::Verb, 1}}},
    {"does", {{T::Verb3sg, 1}}},
    {"did", {{T::VerbPast, 1}}},
    {"done", {{T::VerbParticiple, 0.9f}, {T::Adjective, 0.1f}}},
    {"doing", {{T::VerbIng, 1}}},
    {"isn't", {{T::Verb3sg, 1}}},
    {"aren't", {{T::Verb, 1}}},
    {"wasn't", {{T::VerbPast, 1}}},
    {"weren't", {{T::VerbPast, 1}}},
    {"hasn't", {{T::Verb3sg, 1}}},
    {"haven't", {{T::Verb, 1}}},
    {"hadn't", {{T::VerbPast, 1}}},
    {"doesn't", {{T::Verb3sg, 1}}},
    {"don't", {{T::Verb, 1}}},
    {"didn't", {{T::VerbPast, 1}}},
    // modals
    {"can", {{T::Modal, 0.97f}, {T::Noun, 0.03f}}},
    {"could", {{T::Modal, 1}}},
    {"may", {{T::Modal, 0.97f}, {T::ProperNoun, 0.03f}}},
    {"might", {{T::Modal, 0.95f}, {T::Noun, 0.05f}}},
    {"must", {{T::Modal, 1}}},
    {"shall", {{T::Modal, 1}}},
    {"should", {{T::Modal, 1}}},
    {"will", {{T::Modal, 0.95f}, {T::Noun, 0.05f}}},
    {"would", {{T::Modal, 1}}},
    {"cannot", {{T::Modal, 1}}},
    {"can't", {{T::Modal, 1}}},
    {"couldn't", {{T::Modal, 1}}},
    {"won't", {{T::Modal, 1}}},
    {"wouldn't", {{T::Modal, 1}}},
    {"shouldn't", {{T::Modal, 1}}},
    {"mustn't", {{T::Modal, 1}}},
    {"mightn't", {{T::Modal, 1}}},
    {"needn't", {{T::Modal, 1}}},
    // pronouns
    {"i", {{T::PronounSubject, 1}}},
    {"he", {{T::PronounSubject, 1}}},
    {"she", {{T::PronounSubject, 1}}},
    {"we", {{T::PronounSubject, 1}}},
    {"they", {{T::PronounSubject, 1}}},
    {"you", {{T::PronounSubject, 0.6f}, {T::PronounObject, 0.4f}}},
    {"it", {{T::PronounSubject, 0.6f}, {T::PronounObject, 0.4f}}},
    {"me", {{T::PronounObject, 1}}},
    {"him", {{T::PronounObject, 1}}},
    {"us", {{T::PronounObject, 1}}},
    {"them", {{T::PronounObject, 1}}},
    {"her", {{T::PronounPossessive, 0.6f}, {T::PronounObject, 0.4f}}},
    {"my", {{T::PronounPossessive, 1}}},
    {"your", {{T::PronounPossessive, 1}}},
    {"his", {{T::PronounPossessive, 1}}},
    {"its", {{T::PronounPossessive, 1}}},
    {"our", {{T::PronounPossessive, 1}}},
    {"their", {{T::PronounPossessive, 1}}},
    {"whose", {{T::PronounPossessive, 1}}},
    {"mine", {{T::PronounObject, 0.9f}, {T::Noun, 0.1f}}},
    {"yours", {{T::PronounObject, 1}}},
    {"hers", {{T::PronounObject, 1}}},
    {"ours", {{T::PronounObject, 1}}},
    {"theirs", {{T::PronounObject, 1}}},
    {"myself", {{T::PronounObject, 1}}},
    {"yourself", {{T::PronounObject, 1}}},
    {"himself", {{T::PronounObject, 1}}},
    {"herself", {{T::PronounObject, 1}}},
    {"itself", {{T::PronounObject, 1}}},
    {"ourselves", {{T::PronounObject, 1}}},
    {"themselves", {{T::PronounObject, 1}}},
    {"yourselves", {{T::PronounObject, 1}}},
    // pronoun and verb in one
    {"it's", {{T::Fused, 1}}},
    {"he's", {{T::Fused, 1}}},
    {"she's", {{T::Fused, 1}}},
    {"that's", {{T::Fused, 1}}},
    {"there's", {{T::Fused, 1}}},
    {"here's", {{T::Fused, 1}}},
    {"what's", {{T::Fused, 1}}},
    {"who's", {{T::Fused, 1}}},
    {"let's", {{T::Fused, 1}}},
    {"i'm", {{T::Fused, 1}}},
    {"you're", {{T::Fused, 1}}},
    {"we're", {{T::Fused, 1}}},
    {"they're", {{T::Fused, 1}}},
    {"i've", {{T::Fused, 1}}},
    {"you've", {{T::Fused, 1}}},
    {"we've", {{T::Fused, 1}}},
    {"they've", {{T::Fused, 1}}},
    {"i'll", {{T::Fused, 1}}},
    {"you'll", {{T::Fused, 1}}},
    {"he'll", {{T::Fused, 1}}},
    {"she'll", {{T::Fused, 1}}},
    {"it'll", {{T::Fused, 1}}},
    {"we'll", {{T::Fused, 1}}},
    {"they'll", {{T::Fused, 1}}},
    {"i'd", {{T::Fused, 1}}},
    {"you'd", {{T::Fused, 1}}},
    {"he'd", {{T::Fused, 1}}},
    {"she'd", {{T::Fused, 1}}},
    {"we'd", {{T::Fused, 1}}},
    {"they'd", {{T::Fused, 1}}},
    // determiners and the like
    {"the", {{T::Determiner, 1}}},
    {"a", {{T::Determiner, 1}}},
    {"an", {{T::Determiner, 1}}},
    {"this", {{T::Determiner, 1}}},
    {"these", {{T::Determiner, 1}}},
    {"those", {{T::Determiner, 1}}},
    {"that", {{T::Preposition, 0.4f}, {T::Wh, 0.3f}, {T::Determiner, 0.3f}}},
    {"every", {{T::Determiner, 1}}},
    {"each", {{T::Determiner, 1}}},
    {"either", {{T::Determiner, 0.6f}, {T::Conjunction, 0.2f}, {T::Adverb, 0.2f}}},
    {"neither", {{T::Determiner, 0.6f}, {T::Conjunction, 0.4f}}},
    {"which", {{T::Wh, 1}}},
    {"who", {{T::Wh, 1}}},
    {"whom", {{T::Wh, 1}}},
    {"what", {{T::Wh, 1}}},
    {"there", {{T::Existential, 0.6f}, {T::Adverb, 0.4f}}},
    {"to", {{T::To, 1}}},
    {"of", {{T::Preposition, 1}}},
    {"than", {{T::Preposition, 1}}},
    {"then", {{T::Adverb, 1}}},
    {"and", {{T::Conjunction, 1}}},
    {"or", {{T::Conjunction, 1}}},
    {"but", {{T::Conjunction, 0.9f}, {T::Preposition, 0.1f}}},
    {"nor", {{T::Conjunction, 1}}},
    {"not", {{T::Adverb, 1}}},
    {"n't", {{T::Adverb, 1}}},
    {"'s", {{T::Other, 0.7f}, {T::Verb3sg, 0.3f}}},
};

// Transition factors between neighbouring classes: rows are the previous word's class, then
// three rows for forms of be, have and do (which govern the next verb's form), then the start
// of the sentence; columns the next word's class. 1 is neutral.
constexpr int kRowBe = kTagCount;
constexpr int kRowHave = kTagCount + 1;
constexpr int kRowDo = kTagCount + 2;
constexpr int kRowStart = kTagCount + 3;
// Determiners that fix the number of their noun: "a", "each" (one), "this", "that" (one, or a
// pronoun before a verb: "this means"), "these", "those" (many, or a pronoun).
constexpr int kRowOne = kTagCount + 4;
constexpr int kRowThis = kTagCount + 5;
constexpr int kRowThese = kTagCount + 6;
constexpr int kRows = kTagCount + 7;
// The factor for a sentence ending after each class (a sentence seldom ends on "the").
constexpr int kColumnEnd = kTagCount;

struct Factor {
  int row;
  Tag next;
  float factor;
};

constexpr int R(Tag t) { return static_cast<int>(t); }

// Verbs, for rows that treat them alike.
constexpr Tag kVerbs[] = {T::Verb,           T::Verb3sg, T::VerbPast,
                          T::VerbParticiple, T::VerbIng, T::Modal};
constexpr Tag kNominal[] = {T::Noun,      T::NounPlural, T::ProperNoun,
                            T::Adjective, T::Number,     T::Comparative};

std::array<std::array<float, kTagCount + 1>, kRows> make_transitions() {
  std::array<std::array<float, kTagCount + 1>, kRows> f;
  for (auto& row : f) row.fill(1.0f);
  auto set = [&](int row, Tag next, float v) { f[row][R(next)] = v; };
  auto verbs = [&](int row, float v) {
    for (Tag t : kVerbs) set(row, t, v);
  };
  auto nominal = [&](int row, float v) {
    for (Tag t : kNominal) set(row, t, v);
  };
  // After a determiner or a possessive: a noun phrase goes on.
  for (int row : {R(T::Determiner), R(T::PronounPossessive)}) {
    verbs(row, 0.03f);
    set(row, T::VerbIng, 0.4f);
    set(row, T::VerbParticiple, 0.1f);
    nominal(row, 3.0f);
    set(row, T::Determiner, 0.1f);
    set(row, T::PronounSubject, 0.05f);
    set(row, T::PronounObject, 0.05f);
    set(row, T::Preposition, 0.2f);
    set(row, T::Adverb, 0.5f);
    set(row, T::To, 0.1f);
  }
  // After an adjective: a noun, seldom a verb.
  verbs(R(T::Adjective), 0.3f);
  set(R(T::Adjective), T::Noun, 3.0f);
  set(R(T::Adjective), T::NounPlural, 3.0f);
  // After a noun: its verb agrees with it; a plural rarely goes on as a compound.
  set(R(T::Noun), T::Verb3sg, 2.0f);
  set(R(T::Noun), T::VerbPast, 2.0f);
  set(R(T::Noun), T::Modal, 2.0f);
  set(R(T::Noun), T::Verb, 0.5f);
  set(R(T::Noun), T::Determiner, 0.3f);
  set(R(T::NounPlural), T::Verb, 2.5f);
  set(R(T::NounPlural), T::VerbPast, 2.0f);
  set(R(T::NounPlural), T::Modal, 2.0f);
  set(R(T::NounPlural), T::Verb3sg, 0.5f);
  set(R(T::NounPlural), T::Noun, 0.4f);
  set(R(T::NounPlural), T::NounPlural, 0.4f);
  set(R(T::NounPlural), T::Determiner, 0.3f);
  set(R(T::ProperNoun), T::Verb3sg, 2.0f);
  set(R(T::ProperNoun), T::VerbPast, 2.0f);
  set(R(T::ProperNoun), T::Modal, 2.0f);
  // After a subject pronoun: its verb.
  verbs(R(T::PronounSubject), 3.0f);
  nominal(R(T::PronounSubject), 0.05f);
  set(R(T::PronounSubject), T::Determiner, 0.1f);
  set(R(T::PronounSubject), T::Preposition, 0.3f);
  set(R(T::PronounObject), T::Verb, 0.15f);
  set(R(T::PronounObject), T::Verb3sg, 0.15f);
  set(R(T::PronounObject), T::VerbParticiple, 0.3f);
  set(R(T::Fused), T::Verb, 0.2f);
  set(R(T::Fused), T::Verb3sg, 0.2f);
  // After a modal: a verb's base form.
  verbs(R(T::Modal), 0.05f);
  set(R(T::Modal), T::Verb, 6.0f);
  set(R(T::Modal), T::Adverb, 2.0f);
  nominal(R(T::Modal), 0.1f);
  // After "to": a verb's base form or a noun phrase.
  verbs(R(T::To), 0.1f);
  set(R(T::To), T::Verb, 3.0f);
  set(R(T::To), T::Noun, 0.6f);
  set(R(T::To), T::Determiner, 1.5f);
  // After a preposition: a noun phrase or an -ing clause.
  verbs(R(T::Preposition), 0.1f);
  set(R(T::Preposition), T::VerbIng, 1.5f);
  set(R(T::Preposition), T::Determiner, 2.0f);
  nominal(R(T::Preposition), 1.5f);
  set(R(T::Preposition), T::PronounObject, 1.2f);
  set(R(T::Preposition), T::PronounSubject, 0.5f);
  // "there is", "there are".
  verbs(R(T::Existential), 3.0f);
  set(R(T::Existential), T::VerbIng, 0.1f);
  set(R(T::Existential), T::VerbParticiple, 0.1f);
  nominal(R(T::Existential), 0.2f);
  set(R(T::Existential), T::Determiner, 0.2f);
  set(R(T::Adverb), T::Verb3sg, 1.2f);
  // Relative and question words: a verb or a subject follows.
  set(R(T::Wh), T::Verb3sg, 2.0f);
  set(R(T::Wh), T::VerbPast, 2.0f);
  set(R(T::Wh), T::Modal, 2.0f);
  set(R(T::Wh), T::PronounSubject, 1.5f);
  // After a verb: its object or complement.
  for (Tag v : kVerbs) {
    if (v == T::Modal) continue;
    set(R(v), T::Determiner, 2.0f);
    set(R(v), T::Verb, 0.3f);
    set(R(v), T::Verb3sg, 0.2f);
    set(R(v), T::VerbPast, 0.3f);
    set(R(v), T::Modal, 0.1f);
    set(R(v), T::PronounSubject, 0.3f);
  }
  // After a number: a count.
  set(R(T::Number), T::NounPlural, 2.0f);
  // Forms of be, have and do govern the verb that follows.
  for (int row : {kRowBe, kRowHave, kRowDo}) f[row] = f[R(T::Verb3sg)];
  set(kRowBe, T::VerbParticiple, 4.0f);
  set(kRowBe, T::VerbIng, 3.0f);
  set(kRowBe, T::VerbPast, 0.1f);
  set(kRowBe, T::Verb, 0.05f);
  set(kRowBe, T::Adjective, 2.0f);
  set(kRowHave, T::VerbParticiple, 4.0f);
  set(kRowHave, T::VerbPast, 0.1f);
  set(kRowHave, T::Verb, 0.1f);
  set(kRowHave, T::To, 2.0f);
  set(kRowDo, T::Verb, 5.0f);
  set(kRowDo, T::VerbPast, 0.1f);
  set(kRowDo, T::VerbParticiple, 0.1f);
  set(kRowDo, T::Verb3sg, 0.1f);
  set(kRowDo, T::Adverb, 2.0f);
  // The first word: a subject, a determiner, or an instruction's verb.
  set(kRowStart, T::Verb3sg, 0.1f);
  set(kRowStart, T::VerbPast, 0.2f);
  set(kRowStart, T::VerbParticiple, 0.3f);
  set(kRowStart, T::Determiner, 2.0f);
  set(kRowStart, T::PronounSubject, 2.0f);
  set(kRowStart, T::PronounObject, 0.1f);
  // A subject pronoun's verb is finite: "she reviewed", not a participle.
  set(R(T::PronounSubject), T::VerbParticiple, 0.2f);
  for (int row : {kRowOne, kRowThis, kRowThese}) f[row] = f[R(T::Determiner)];
  set(kRowOne, T::NounPlural, 0.05f);
  set(kRowThis, T::NounPlural, 0.05f);
  set(kRowThis, T::Verb3sg, 1.5f);
  set(kRowThis, T::VerbPast, 1.5f);
  set(kRowThis, T::Modal, 1.5f);
  set(kRowThese, T::Noun, 0.1f);
  set(kRowThese, T::Verb, 1.5f);
  set(kRowThese, T::VerbPast, 1.5f);
  set(kRowThese, T::Modal, 1.5f);
  // The end of the sentence.
  for (auto& row : f) row[kColumnEnd] = 1.0f;
  for (Tag t :
       {T::Determiner, T::PronounPossessive, T::To, T::Conjunction, T::Preposition, T::Existential})
    f[R(t)][kColumnEnd] = 0.02f;
  f[R(T::Modal)][kColumnEnd] = 0.1f;
  f[R(T::Verb)][kColumnEnd] = 0.6f;
  f[R(T::Verb3sg)][kColumnEnd] = 0.8f;
  f[R(T::Adjective)][kColumnEnd] = 0.4f;
  // Adjectives come after determiners, not before them.
  set(R(T::Adjective), T::Determiner, 0.1f);
  set(kRowStart, T::Adjective, 0.5f);
  // Existential "there" opens a clause and a verb follows it.
  for (Tag t : {T::Noun, T::NounPlural, T::ProperNoun}) {
    set(R(t), T::Existential, 0.2f);
    set(R(t), T::PronounObject, 0.1f);  // "copy it": a verb takes the object pronoun
    set(R(t), T::PronounSubject, 0.5f);
  }
  for (Tag v : kVerbs)
    if (v != T::Modal) set(R(v), T::PronounObject, 2.0f);
  set(R(T::Existential), T::Conjunction, 0.05f);
  set(kRowBe, T::Comparative, 2.0f);
  return f;
}

const auto kTransitions = make_transitions();

inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

inline std::uint64_t hash_bytes(std::string_view s) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h ^ (h >> 29);
}

// The word lower-cased into `buf`, with the typographic apostrophe written as "'"; empty when
// the word does not fit.
std::string_view normalise(std::string_view word, char* buf) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (n >= kMaxWord) return {};
    unsigned char c = static_cast<unsigned char>(word[i]);
    if (c == 0xE2 && i + 2 < word.size() && static_cast<unsigned char>(word[i + 1]) == 0x80 &&
        static_cast<unsigned char>(word[i + 2]) == 0x99) {
      buf[n++] = '\'';
      i += 2;
      continue;
    }
    buf[n++] = lower_ascii(static_cast<char>(c));
  }
  return std::string_view(buf, n);
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() > tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

// The word table's entries and the function words of this file, found by their key through
// an open-addressing index. The index is made here (`build`) or taken from an image made at
// build time (`view`); either way `slots`, `entries` and `fixed_text` are read through views.
struct Tagger::Table {
  struct Slot {
    std::uint32_t offset;  // of the key in `text`, or in `fixed_text` for a function word
    std::uint16_t length;  // 0 marks an empty slot
    std::uint16_t fixed;   // whether the key is in `fixed_text`
    std::uint32_t entry;   // the index in `entries`
  };
  static_assert(std::is_trivially_copyable_v<Slot> && sizeof(Slot) == 12);
  std::string_view text;
  std::span<const Slot> slots;
  std::size_t mask = 0;
  std::span<const Entry> entries;
  std::string_view fixed_text;
  // What the views show when the index is made here.
  std::vector<Slot> slot_store;
  std::vector<Entry> entry_store;
  std::string fixed_store;

  void build(std::string_view table);
  bool view(std::string_view table, std::string_view image);
  std::string image() const;

  std::string_view key_of(const Slot& s) const {
    return (s.fixed ? fixed_text : text).substr(s.offset, s.length);
  }

  // Adds a key with its entry; an earlier entry with the same key is kept, except that the
  // function words replace the word table's.
  void insert(std::string_view key, Slot slot, const Entry& e) {
    std::vector<Slot>& to = slot_store;
    std::size_t i = hash_bytes(key) & mask;
    while (to[i].length != 0) {
      if (to[i].length == key.size() && key_of(to[i]) == key) {
        if (slot.fixed) {
          slot.entry = to[i].entry;
          entry_store[slot.entry] = e;
          to[i] = slot;
        }
        return;
      }
      i = (i + 1) & mask;
    }
    slot.entry = static_cast<std::uint32_t>(entry_store.size());
    entry_store.push_back(e);
    to[i] = slot;
  }

  const Entry* find(std::string_view key) const {
    if (key.empty()) return nullptr;
    std::size_t i = hash_bytes(key) & mask;
    while (slots[i].length != 0) {
      if (slots[i].length == key.size() && key_of(slots[i]) == key) return &entries[slots[i].entry];
      i = (i + 1) & mask;
    }
    return nullptr;
  }

  static void parse_classes(std::string_view rest, Entry& e);
};

namespace {

Tag parse_tag(std::string_view name, bool& ok) {
  struct Name {
    std::string_view name;
    Tag tag;
  };
  static constexpr Name kNames[] = {
      {"NN", T::Noun},
      {"NNS", T::NounPlural},
      {"NNP", T::ProperNoun},
      {"VB", T::Verb},
      {"VBZ", T::Verb3sg},
      {"VBD", T::VerbPast},
      {"VBN", T::VerbParticiple},
      {"VBG", T::VerbIng},
      {"MD", T::Modal},
      {"JJ", T::Adjective},
      {"JJR", T::Comparative},
      {"RB", T::Adverb},
      {"DT", T::Determiner},
      {"PRP", T::PronounSubject},
      {"PRP$", T::PronounPossessive},
      {"WH", T::Wh},
      {"IN", T::Preposition},
      {"CC", T::Conjunction},
      {"TO", T::To},
      {"EX", T::Existential},
      {"CD", T::Number},
      {"OTHER", T::Other},
  };
  // Most names are told apart by their first two letters and length.
  ok = false;
  if (name.size() < 2) return T::Other;
  for (const auto& n : kNames)
    if (n.name.size() == name.size() && n.name[0] == name[0] && n.name[1] == name[1] &&
        n.name == name) {
      ok = true;
      return n.tag;
    }
  return T::Other;
}

}  // namespace

// "NN:70 JJ:30": up to kMaxCandidates classes with weights, made to sum to 1; names the
// tagger does not use and zero weights are passed over.
void Tagger::Table::parse_classes(std::string_view rest, Entry& e) {
  e.fixed = false;
  e.count = 0;
  float total = 0;
  const char* p = rest.data();
  const char* const end = p + rest.size();
  while (p < end && e.count < kMaxCandidates) {
    const char* item = p;
    const char* colon = nullptr;
    while (p < end && *p != ' ') {
      if (*p == ':' && !colon) colon = p;
      ++p;
    }
    const char* item_end = p;
    if (p < end) ++p;  // past the space
    if (!colon) continue;
    bool ok = false;
    Tag tag = parse_tag(std::string_view(item, static_cast<std::size_t>(colon - item)), ok);
    int weight = 0;
    for (const char* c = colon + 1; c < item_end; ++c)
      if (*c >= '0' && *c <= '9') weight = weight * 10 + (*c - '0');
    if (!ok || weight <= 0) continue;
    e.candidates[e.count++] = {tag, static_cast<float>(weight)};
    total += static_cast<float>(weight);
  }
  for (std::size_t i = 0; i < e.count; ++i) e.candidates[i].weight /= total;
}

std::string_view tag_name(Tag tag) {
  static constexpr std::string_view kNames[] = {
      "NN", "NNS", "NNP", "VB", "VBZ",   "VBD",   "VBN",  "VBG", "MD",
      "JJ", "JJR", "RB",  "DT", "PRPS",  "PRPO",  "PRP$", "WH",  "IN",
      "CC", "TO",  "EX",  "CD", "FUSED", "PUNCT", "OTHER"};
  return kNames[static_cast<int>(tag)];
}

namespace {

// The auxiliary a word written as `normalise` writes it is a form of.
Auxiliary auxiliary_of_lower(std::string_view w) {
  static constexpr std::string_view kBe[] = {"be",    "am",     "is",     "are",
                                             "was",   "were",   "been",   "being",
                                             "isn't", "aren't", "wasn't", "weren't"};
  static constexpr std::string_view kHave[] = {"have",   "has",     "had",   "having",
                                               "hasn't", "haven't", "hadn't"};
  static constexpr std::string_view kDo[] = {"do",    "does",  "did",     "done",
                                             "doing", "don't", "doesn't", "didn't"};
  // Every form is two to seven letters long and begins with one of these.
  if (w.size() < 2 || w.size() > 7) return Auxiliary::None;
  switch (w[0]) {
    case 'a':
    case 'b':
    case 'i':
    case 'w':
      for (auto x : kBe)
        if (w == x) return Auxiliary::Be;
      return Auxiliary::None;
    case 'h':
      for (auto x : kHave)
        if (w == x) return Auxiliary::Have;
      return Auxiliary::None;
    case 'd':
      for (auto x : kDo)
        if (w == x) return Auxiliary::Do;
      return Auxiliary::None;
    default:
      return Auxiliary::None;
  }
}

}  // namespace

Auxiliary auxiliary_of(std::string_view word) {
  // Typographic apostrophes take three bytes: "weren’t" is nine.
  if (word.size() < 2 || word.size() > 9) return Auxiliary::None;
  char buf[kMaxWord];
  return auxiliary_of_lower(normalise(word, buf));
}

void Tagger::Table::build(std::string_view table) {
  Table& t = *this;
  t.text = table;
  std::size_t lines = std::count(table.begin(), table.end(), '\n') + std::size(kFixed);
  std::size_t size = 1;
  while (size < lines * 2) size <<= 1;
  t.slot_store.assign(size, Table::Slot{0, 0, 0, 0});
  t.mask = size - 1;
  t.entry_store.reserve(lines);
  std::size_t pos = 0;
  while (pos < table.size()) {
    // The key up to a tab, its classes up to the end of the line.
    std::size_t tab = pos;
    while (tab < table.size() && table[tab] != '\t' && table[tab] != '\n') ++tab;
    std::size_t end = tab;
    while (end < table.size() && table[end] != '\n') ++end;
    if (tab < end && tab > pos && tab - pos < 0xFFFF) {
      Entry e;
      Table::parse_classes(table.substr(tab + 1, end - tab - 1), e);
      if (e.count > 0)
        t.insert(table.substr(pos, tab - pos),
                 {static_cast<std::uint32_t>(pos), static_cast<std::uint16_t>(tab - pos), 0, 0}, e);
    }
    pos = end + 1;
  }
  for (const Fixed& f : kFixed) t.fixed_store += f.word;
  t.fixed_text = t.fixed_store;
  std::size_t off = 0;
  for (const Fixed& f : kFixed) {
    std::size_t n = std::strlen(f.word);
    Entry e{};
    e.fixed = true;
    for (const Candidate& c : f.candidates) e.candidates[e.count++] = c;
    t.insert(t.fixed_text.substr(off, n),
             {static_cast<std::uint32_t>(off), static_cast<std::uint16_t>(n), 1, 0}, e);
    off += n;
  }
  t.slots = t.slot_store;
  t.entries = t.entry_store;
}

namespace {

// The image of a table's index: this header, then the slots, the entries and the function
// words' keys. The word table's keys stay in the word table, whose size the header records.
struct ImageHeader {
  char magic[8];
  std::uint32_t text_size;
  std::uint32_t slot_count;
  std::uint32_t entry_count;
  std::uint32_t fixed_size;
};
static_assert(sizeof(ImageHeader) == 24);
constexpr char kImageMagic[8] = {'M', 'W', 'T', 'A', 'G', 'S', '1', '\0'};

}  // namespace

std::string Tagger::Table::image() const {
  ImageHeader h{};
  std::memcpy(h.magic, kImageMagic, sizeof h.magic);
  h.text_size = static_cast<std::uint32_t>(text.size());
  h.slot_count = static_cast<std::uint32_t>(slots.size());
  h.entry_count = static_cast<std::uint32_t>(entries.size());
  h.fixed_size = static_cast<std::uint32_t>(fixed_text.size());
  std::string out(sizeof h + slots.size_bytes() + entries.size_bytes() + fixed_text.size(), '\0');
  char* p = out.data();
  std::memcpy(p, &h, sizeof h);
  p += sizeof h;
  std::memcpy(p, slots.data(), slots.size_bytes());  // a slot has no padding
  p += slots.size_bytes();
  // Field by field into the zeroed bytes, so that padding reads as zeros.
  for (const Entry& e : entries) {
    std::memcpy(p + offsetof(Entry, fixed), &e.fixed, sizeof e.fixed);
    std::memcpy(p + offsetof(Entry, count), &e.count, sizeof e.count);
    for (std::size_t i = 0; i < e.count; ++i) {
      char* c = p + offsetof(Entry, candidates) + i * sizeof(Candidate);
      std::memcpy(c + offsetof(Candidate, tag), &e.candidates[i].tag, sizeof(Tag));
      std::memcpy(c + offsetof(Candidate, weight), &e.candidates[i].weight, sizeof(float));
    }
    p += sizeof(Entry);
  }
  std::memcpy(p, fixed_text.data(), fixed_text.size());
  return out;
}

bool Tagger::Table::view(std::string_view table, std::string_view image) {
  ImageHeader h;
  if (image.size() < sizeof h || reinterpret_cast<std::uintptr_t>(image.data()) % 4 != 0)
    return false;
  std::memcpy(&h, image.data(), sizeof h);
  const std::size_t size = sizeof h + std::size_t{h.slot_count} * sizeof(Slot) +
                           std::size_t{h.entry_count} * sizeof(Entry) + h.fixed_size;
  if (std::memcmp(h.magic, kImageMagic, sizeof h.magic) != 0 || h.text_size != table.size() ||
      size != image.size() || h.slot_count == 0 || (h.slot_count & (h.slot_count - 1)) != 0)
    return false;
  const char* p = image.data() + sizeof h;
  text = table;
  slots = {reinterpret_cast<const Slot*>(p), h.slot_count};
  p += std::size_t{h.slot_count} * sizeof(Slot);
  entries = {reinterpret_cast<const Entry*>(p), h.entry_count};
  p += std::size_t{h.entry_count} * sizeof(Entry);
  fixed_text = std::string_view(p, h.fixed_size);
  mask = h.slot_count - 1;
  return true;
}

Tagger::Tagger(std::string_view table) : table_(new Table) { table_->build(table); }

Tagger::Tagger(std::string_view table, std::string_view image) : table_(new Table) {
  if (!table_->view(table, image)) table_->build(table);
}

std::string Tagger::image() const { return table_->image(); }

Tagger::~Tagger() { delete table_; }

const Tagger& Tagger::builtin() {
  static const Tagger tagger(tag_table(), builtin_tag_image());
  return tagger;
}

namespace {

struct Guess {
  std::array<Candidate, kMaxCandidates> c;
  std::size_t n = 0;
  void add(Tag t, float w) {
    for (std::size_t i = 0; i < n; ++i)
      if (c[i].tag == t) {
        c[i].weight += w;
        return;
      }
    if (n < kMaxCandidates) c[n++] = {t, w};
  }
};

bool is_punct_word(std::string_view w) {
  for (char c : w) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
      return false;
  }
  return true;
}

// Classes for a word neither table knows, from its shape and ending.
void guess(std::string_view word, std::string_view lower, bool first, Guess& g) {
  bool digit = false, upper_first = false, inner_upper = false, code = false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= '0' && c <= '9') digit = true;
    if (c >= 'A' && c <= 'Z') (i == 0 ? upper_first : inner_upper) = true;
    if (c == '_' || c == '/' || c == '(' || c == '=' || c == '<' || c == '`' ||
        (c == '.' && i + 1 < word.size()))
      code = true;
  }
  if (digit && (word[0] >= '0' && word[0] <= '9')) {
    g.add(T::Number, 1);
    return;
  }
  if (code || digit || inner_upper) {
    g.add(T::ProperNoun, 0.7f);
    g.add(T::Noun, 0.3f);
    return;
  }
  if (upper_first && !first) {
    g.add(T::ProperNoun, 0.9f);
    g.add(T::Noun, 0.1f);
    return;
  }
  if (ends_with(lower, "ing")) {
    g.add(T::VerbIng, 0.7f);
    g.add(T::Noun, 0.2f);
    g.add(T::Adjective, 0.1f);
  } else if (ends_with(lower, "ed")) {
    g.add(T::VerbParticiple, 0.45f);
    g.add(T::VerbPast, 0.35f);
    g.add(T::Adjective, 0.2f);
  } else if (ends_with(lower, "ly")) {
    g.add(T::Adverb, 0.9f);
    g.add(T::Adjective, 0.1f);
  } else if (ends_with(lower, "ss") || ends_with(lower, "us") || ends_with(lower, "is")) {
    g.add(T::Noun, 0.8f);
    g.add(T::Adjective, 0.2f);
  } else if (ends_with(lower, "s")) {
    g.add(T::NounPlural, 0.75f);
    g.add(T::Verb3sg, 0.25f);
  } else if (ends_with(lower, "able") || ends_with(lower, "ible") || ends_with(lower, "al") ||
             ends_with(lower, "ive") || ends_with(lower, "ous") || ends_with(lower, "ic") ||
             ends_with(lower, "ful") || ends_with(lower, "less")) {
    g.add(T::Adjective, 0.8f);
    g.add(T::Noun, 0.2f);
  } else if (ends_with(lower, "ize") || ends_with(lower, "ise") || ends_with(lower, "ify") ||
             ends_with(lower, "ate")) {
    g.add(T::Verb, 0.6f);
    g.add(T::Noun, 0.2f);
    g.add(T::Adjective, 0.2f);
  } else {
    g.add(T::Noun, 0.7f);
    g.add(T::Adjective, 0.15f);
    g.add(T::Verb, 0.15f);
  }
  if (upper_first) {  // a capital at the start of a sentence may still be a name
    for (std::size_t i = 0; i < g.n; ++i) g.c[i].weight *= 0.7f;
    g.add(T::ProperNoun, 0.3f);
  }
}

// `lower` is the word as `normalise` writes it.
void lookup(const Tagger::Table& t, std::string_view word, std::string_view lower, bool first,
            Guess& g) {
  g.n = 0;
  if (is_punct_word(word)) {
    g.add(T::Punct, 1);
    return;
  }
  bool has_upper = lower != word;
  const Entry* e = nullptr;
  if (has_upper) {
    // Function words in any case; other words as written, then lower-cased.
    const Entry* fixed = t.find(lower);
    if (fixed && fixed->fixed) {
      e = fixed;
    } else {
      // At a sentence's start the lower-case entry tells more: the capitalised one records
      // the word at the start of a headline or sentence ("Attention" as a verb).
      e = first && fixed ? nullptr : t.find(word);
      if (!e) e = fixed;
      // A word in capitals the table lacks as such is mostly a name (README, LICENSES).
      bool capitals = word.size() > 1;
      for (char c : word)
        if (c >= 'a' && c <= 'z') capitals = false;
      if (e && e == fixed && capitals && !fixed->fixed) {
        for (std::size_t i = 0; i < e->count; ++i)
          g.add(e->candidates[i].tag, e->candidates[i].weight * 0.2f);
        g.add(T::ProperNoun, 0.8f);
        return;
      }
      // Capitalised inside a sentence and known only in lower case: likely a name.
      if (e && e == fixed && !first && word.size() > 1 && word[0] >= 'A' && word[0] <= 'Z' &&
          !(word[1] >= 'A' && word[1] <= 'Z')) {
        for (std::size_t i = 0; i < e->count; ++i)
          g.add(e->candidates[i].tag, e->candidates[i].weight * 0.5f);
        g.add(T::ProperNoun, 0.5f);
        return;
      }
    }
  } else {
    e = t.find(lower);
  }
  if (e) {
    bool noun = false;
    for (std::size_t i = 0; i < e->count; ++i) {
      g.add(e->candidates[i].tag, e->candidates[i].weight);
      noun = noun || e->candidates[i].tag == T::Noun;
    }
    // A verb the table never saw as a noun may still be used as one ("a commit", "the
    // download"), as English verbs so often are.
    if (!noun && !e->fixed && g.n > 0 && g.c[0].tag == T::Verb) g.add(T::Noun, 0.1f);
    return;
  }
  // A noun's possessive ("the user's files") works as a determiner.
  if (lower.size() > 2 && (ends_with(lower, "'s") || ends_with(lower, "s'"))) {
    g.add(T::PronounPossessive, 1);
    return;
  }
  guess(word, lower, first, g);
}

// The transition row a word leaves with the given class; `lower` is the word as `normalise`
// writes it and `aux` the auxiliary it is a form of.
int row_of(std::string_view lower, Auxiliary aux, Tag tag) {
  if (tag == T::Determiner) {
    const std::string_view w = lower;
    if (w == "this" || w == "that") return kRowThis;
    if (w == "these" || w == "those") return kRowThese;
    if (w == "a" || w == "an" || w == "each" || w == "every" || w == "another") return kRowOne;
    return R(tag);
  }
  if (tag != T::Verb && tag != T::Verb3sg && tag != T::VerbPast && tag != T::VerbIng &&
      tag != T::VerbParticiple)
    return R(tag);
  switch (aux) {
    case Auxiliary::Be:
      return kRowBe;
    case Auxiliary::Have:
      return kRowHave;
    case Auxiliary::Do:
      return kRowDo;
    case Auxiliary::None:
      break;
  }
  return R(tag);
}

// The punctuation between two words: the first mark that ends or opens a phrase, else a quote
// or dash ('"', '-'), else '\0'. A dot right before the next word belongs to it (".ed").
char punct_between(std::string_view text, std::size_t from, std::size_t to) {
  char weak = '\0';
  for (std::size_t i = from; i < to && i < text.size(); ++i) {
    char c = text[i];
    if (c == ',' || c == ';' || c == ':' || c == '(' || c == ')' || c == '!' || c == '?' ||
        (c == '.' && i + 1 < to))
      return c;
    if ((c == '"' || c == '-') && weak == '\0') weak = c;
    // Typographic quotes and dashes count as '"' and '-'.
    if (static_cast<unsigned char>(c) == 0xE2 && i + 2 < to && i + 2 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) == 0x80 && weak == '\0') {
      unsigned char d = static_cast<unsigned char>(text[i + 2]);
      if (d == 0x9C || d == 0x9D || d == 0x98) weak = '"';
      if (d == 0x93 || d == 0x94) weak = '-';
    }
  }
  return weak;
}

}  // namespace

std::vector<Candidate> Tagger::candidates(std::string_view word, bool first) const {
  Guess g;
  char buf[kMaxWord];
  lookup(*table_, word, normalise(word, buf), first, g);
  std::vector<Candidate> out(g.c.begin(), g.c.begin() + g.n);
  std::stable_sort(out.begin(), out.end(),
                   [](const Candidate& a, const Candidate& b) { return a.weight > b.weight; });
  return out;
}

float Tagger::weight(std::string_view word, Tag tag) const {
  Guess g;
  char buf[kMaxWord];
  lookup(*table_, word, normalise(word, buf), false, g);
  for (std::size_t i = 0; i < g.n; ++i)
    if (g.c[i].tag == tag) return g.c[i].weight;
  return 0.0f;
}

bool Tagger::knows(std::string_view word) const {
  char buf[kMaxWord];
  std::string_view lower = normalise(word, buf);
  return table_->find(word) != nullptr || table_->find(lower) != nullptr;
}

std::vector<TaggedWord> Tagger::tag(std::string_view text, std::span<const WordSpan> words) const {
  std::vector<TaggedWord> out;
  tag(text, words, out);
  return out;
}

void Tagger::tag(std::string_view text, std::span<const WordSpan> words,
                 std::vector<TaggedWord>& out) const {
  out.clear();
  const std::size_t n = words.size();
  if (n == 0) return;
  // Scratch for the forward and backward passes, reused by the thread.
  thread_local std::vector<Guess> guesses;
  thread_local std::vector<std::array<float, kMaxCandidates>> alpha, beta;
  // The transition row each candidate of each word leaves with.
  thread_local std::vector<std::array<int, kMaxCandidates>> rows;
  // The transition factors into each word, from candidate j of the word before to candidate k,
  // worked out in the forward pass and read again in the backward one.
  thread_local std::vector<std::array<std::array<float, kMaxCandidates>, kMaxCandidates>> factors;
  guesses.resize(n);
  alpha.resize(n);
  beta.resize(n);
  rows.resize(n);
  factors.resize(n);
  out.reserve(n);
  std::size_t prev_end = words[0].offset;
  for (std::size_t i = 0; i < n; ++i) {
    std::string_view w = text.substr(words[i].offset, words[i].length);
    char p = i == 0 ? '\0' : punct_between(text, prev_end, words[i].offset);
    bool first = i == 0 || p == '.' || p == ':' || p == '"' || p == '(';
    char buf[kMaxWord];
    const std::string_view lower = normalise(w, buf);
    lookup(*table_, w, lower, first, guesses[i]);
    const Auxiliary aux = auxiliary_of_lower(lower);
    for (std::size_t k = 0; k < guesses[i].n; ++k)
      rows[i][k] = row_of(lower, aux, guesses[i].c[k].tag);
    out.push_back({words[i].offset, words[i].length, w, T::Other, 0.0f, p});
    prev_end = words[i].offset + words[i].length;
  }
  // Forward: alpha[i][k] = P(words up to i, tag k), normalised at each step.
  auto trans = [&](std::size_t i, std::size_t j, std::size_t k) {
    // From candidate j of word i-1 to candidate k of word i.
    const Guess& a = guesses[i - 1];
    int row = rows[i - 1][j];
    // "have not decided", "can also run": the auxiliary before the adverb governs the verb.
    if (a.c[j].tag == T::Adverb && i >= 2 && out[i - 1].punct_before == '\0') {
      const Guess& aux = guesses[i - 2];
      int r2 = aux.n ? rows[i - 2][0] : row;
      if (r2 == kRowBe || r2 == kRowHave || r2 == kRowDo || r2 == R(T::Modal)) row = r2;
    }
    float f = kTransitions[row][R(guesses[i].c[k].tag)];
    // A comma weakens what the previous word says about this one.
    if (out[i].punct_before != '\0') f = 0.5f + 0.5f * f;
    return f;
  };
  {
    float sum = 0;
    for (std::size_t k = 0; k < guesses[0].n; ++k) {
      alpha[0][k] = guesses[0].c[k].weight * kTransitions[kRowStart][R(guesses[0].c[k].tag)];
      sum += alpha[0][k];
    }
    for (std::size_t k = 0; k < guesses[0].n; ++k) alpha[0][k] /= sum;
  }
  for (std::size_t i = 1; i < n; ++i) {
    float sum = 0;
    for (std::size_t k = 0; k < guesses[i].n; ++k) {
      float s = 0;
      for (std::size_t j = 0; j < guesses[i - 1].n; ++j) {
        const float f = factors[i][j][k] = trans(i, j, k);
        s += alpha[i - 1][j] * f;
      }
      alpha[i][k] = s * guesses[i].c[k].weight;
      sum += alpha[i][k];
    }
    if (sum <= 0) sum = 1;
    for (std::size_t k = 0; k < guesses[i].n; ++k) alpha[i][k] /= sum;
  }
  for (std::size_t k = 0; k < guesses[n - 1].n; ++k)
    beta[n - 1][k] = kTransitions[rows[n - 1][k]][kColumnEnd];
  for (std::size_t i = n - 1; i > 0; --i) {
    float sum = 0;
    for (std::size_t j = 0; j < guesses[i - 1].n; ++j) {
      float s = 0;
      for (std::size_t k = 0; k < guesses[i].n; ++k)
        s += factors[i][j][k] * guesses[i].c[k].weight * beta[i][k];
      beta[i - 1][j] = s;
      sum += s;
    }
    if (sum <= 0) sum = 1;
    for (std::size_t j = 0; j < guesses[i - 1].n; ++j) beta[i - 1][j] /= sum;
  }
  for (std::size_t i = 0; i < n; ++i) {
    float total = 0, best = -1;
    std::size_t bk = 0;
    for (std::size_t k = 0; k < guesses[i].n; ++k) {
      float p = alpha[i][k] * beta[i][k];
      total += p;
      if (p > best) {
        best = p;
        bk = k;
      }
    }
    out[i].tag = guesses[i].c[bk].tag;
    out[i].confidence = total > 0 ? best / total : 0.0f;
  }
}

}  // namespace mendwise::grammar
