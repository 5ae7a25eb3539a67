// The search for tortured phrases. Each distinct word of a text is looked up once (a binary
// search over the compiled-in lines), with the block of the sorted term list whose terms start
// with it and with each of its synonyms; a run of words is then tried term word by term word
// inside those blocks, so the cost grows with the words of the text, not with the number of
// terms.
#include "rewriting/tortured.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "common/embed.h"
#include "grammar/grammar.h"
#include "lexicon/lexicon.h"

namespace mendwise {
namespace {

// The lists, compiled in with `.incbin` (common/embed.h).
MENDWISE_EMBED(embedded_terms, "src/rewriting/terms.txt")
MENDWISE_EMBED(embedded_words, "src/rewriting/words.txt")

// The key of the line at the start of `line`: up to a tab or line feed.
std::string_view key_of(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != '\t' && line[end] != '\n') ++end;
  return line.substr(0, end);
}

// The first line start of `list` whose key is not below `key`, as a byte offset: a binary
// search over bytes, each probe taken back to the start of its line.
std::size_t lower_bound(std::string_view list, std::string_view key) {
  std::size_t first = 0, past = list.size();  // the answer is a line start in [first, past]
  while (first < past) {
    const std::size_t probe = first + (past - first) / 2;
    const std::size_t feed = probe == 0 ? std::string_view::npos : list.rfind('\n', probe - 1);
    const std::size_t line = feed == std::string_view::npos || feed < first ? first : feed + 1;
    if (key_of(list.substr(line)) >= key) {
      past = line;
      continue;
    }
    const std::size_t end = list.find('\n', line);
    first = end == std::string_view::npos ? list.size() : end + 1;
  }
  return first;
}

// Where the line after the one at `at` starts (the end of `list` after its last line, whether or
// not a line feed ends it).
std::size_t past_line(std::string_view list, std::size_t at) {
  const std::size_t end = list.find('\n', at);
  return end == std::string_view::npos ? list.size() : end + 1;
}

// The byte at `at`, or a line feed past the end of `list` (a last line without one).
char byte_at(std::string_view list, std::size_t at) { return at < list.size() ? list[at] : '\n'; }

// The least weight among a word's classes (the tagger's, before context) for the word to stand
// for a noun or an adjective.
constexpr float kLeastWeight = 0.15F;

// How many words away the intact term confirms a run of its synonyms.
constexpr std::size_t kNearWords = 1000;

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// The word in lower case, or empty when it is not made of the letters A to Z only.
std::string lower_word(std::string_view word) {
  std::string out(word);
  for (char& c : out) {
    if (is_ascii_upper(c)) {
      c = static_cast<char>(c - 'A' + 'a');
    } else if (!is_ascii_lower(c)) {
      return {};
    }
  }
  return out;
}

// Whether the bytes between two words join them into one phrase: white space with at most one
// line break, or a single hyphen.
bool joins(std::string_view gap) {
  if (gap == "-") return true;
  if (gap.empty()) return false;
  int breaks = 0;
  for (char c : gap) {
    if (c == '\n') {
      if (++breaks > 1) return false;
    } else if (c != ' ' && c != '\t' && c != '\r') {
      return false;
    }
  }
  return true;
}

// The singular of a regular English plural, or empty when `word` does not look like one.
std::string singular_of(std::string_view word) {
  if (word.size() < 4 || word.back() != 's') return {};
  if (word.ends_with("ss") || word.ends_with("us") || word.ends_with("is")) return {};
  if (word.ends_with("ies")) return std::string(word.substr(0, word.size() - 3)) + "y";
  if (word.ends_with("sses") || word.ends_with("xes") || word.ends_with("ches") ||
      word.ends_with("shes")) {
    return std::string(word.substr(0, word.size() - 2));
  }
  return std::string(word.substr(0, word.size() - 1));
}

std::string plural_of(std::string_view word) {
  if (word.ends_with("y") && word.size() > 1 &&
      std::string_view("aeiou").find(word[word.size() - 2]) == std::string_view::npos) {
    return std::string(word.substr(0, word.size() - 1)) + "ies";
  }
  if (word.ends_with("s") || word.ends_with("x") || word.ends_with("ch") || word.ends_with("sh")) {
    return std::string(word) + "es";
  }
  return std::string(word) + "s";
}

// `term` (lower case) in the case pattern of `original`: all capitals, every word capitalised,
// the first word capitalised, or lower case.
std::string in_case_of(std::string_view original, std::string term) {
  bool any_lower = false, any_upper = false, every_word_capital = true, at_word_start = true;
  int letters = 0;
  for (char c : original) {
    const bool letter = is_ascii_lower(c) || is_ascii_upper(c);
    if (letter) {
      ++letters;
      if (is_ascii_lower(c)) any_lower = true;
      if (is_ascii_upper(c)) any_upper = true;
      if (at_word_start && !is_ascii_upper(c)) every_word_capital = false;
    }
    at_word_start = !letter;
  }
  if (!any_upper) return term;
  if (!any_lower && letters > 1) {
    for (char& c : term) {
      if (is_ascii_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    }
    return term;
  }
  at_word_start = true;
  bool first = true;
  for (char& c : term) {
    if (c == ' ') {
      at_word_start = true;
      continue;
    }
    if (at_word_start && is_ascii_lower(c) && (first || every_word_capital)) {
      c = static_cast<char>(c - 'a' + 'A');
    }
    if (at_word_start) first = false;
    at_word_start = false;
  }
  return term;
}

// One word of the text as the search sees it.
// A term word a word of the text may stand for.
struct Candidate {
  std::string_view word;
  bool rarer = false;    // the text's word is rarer than this one
  bool as_head = false;  // a noun: may stand for the last word of a term
};

struct Seen {
  std::string lower;                  // empty for a word that can be no term's word
  bool capital = false;               // written with a capital first letter
  bool capital_inside = false;        // written with a capital past the first letter
  std::vector<Candidate> candidates;  // of `lower`
  std::string_view starts;            // the lines of the terms whose first word is `lower`
  // The candidates that begin terms, each with the lines of the terms it begins.
  std::vector<std::pair<Candidate, std::string_view>> openers;
  std::string singular;  // of a plural `lower`, when that is known
  std::vector<Candidate> singular_candidates;
  bool second = false;  // it, or a word it may stand for, is the second word of a term
  bool rarer = false;   // a word it may stand for is commoner than it
};

// Lets the word cache be searched with a string_view.
struct Hash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class Search {
 public:
  Search(std::string_view text, std::span<const WordSpan> words, const TermData& data)
      : text_(text), words_(words), data_(data) {}

  std::vector<TorturedPhrase> run() {
    seen_.resize(words_.size());
    for (std::size_t i = 0; i < words_.size(); ++i) {
      seen_[i] = see(text_.substr(words_[i].offset, words_[i].length));
    }
    // How many words, up to four, from each word on are joined into one phrase.
    std::vector<std::uint8_t> run(words_.size(), 0);
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (seen_[i]->lower.empty()) continue;
      std::size_t n = 1;
      while (n < 4 && i + n < words_.size() && !seen_[i + n]->lower.empty() &&
             joins(text_.substr(words_[i + n - 1].end(),
                                words_[i + n].offset - words_[i + n - 1].end()))) {
        ++n;
      }
      run[i] = static_cast<std::uint8_t>(n);
    }
    // Every run's matches, and the terms the text has intact: the evidence for restoring
    // them elsewhere.
    std::vector<std::pair<std::size_t, Matches>> matched;  // by the run's first word
    for (std::size_t i = 0; i < words_.size(); ++i) {
      // A run goes on only through a word that may be a term's second word.
      if (run[i] < 2 || !seen_[i + 1]->second) continue;
      Matches matches;
      // A change counts only for a rarer word: a run without one can only be a term as it is
      // written, which is found without trying the words its words may stand for.
      written_only_ = std::none_of(seen_.begin() + static_cast<std::ptrdiff_t>(i),
                                   seen_.begin() + static_cast<std::ptrdiff_t>(i + run[i]),
                                   [](const Seen* w) { return w->rarer; });
      walk(i, run[i], matches);
      bool any = false;
      for (std::size_t n = 2; n <= run[i]; ++n) {
        if (!matches.itself[n].empty()) intact_[matches.itself[n]].push_back(i);
        any = any || !matches.itself[n].empty() || !matches.by_length[n].empty();
      }
      if (any) matched.emplace_back(i, std::move(matches));
    }
    std::vector<TorturedPhrase> found;
    std::vector<std::string> general;  // for each found phrase, its words if the term is WordNet's
    std::vector<std::string> listed;   // for each found phrase, its term as listed
    std::unordered_map<std::string, int> written_count;
    std::size_t i = 0;
    auto next = matched.begin();
    while (i < words_.size()) {
      while (next != matched.end() && next->first < i) ++next;
      if (next == matched.end()) break;
      if (next->first > i) {
        i = next->first;
        continue;
      }
      const Matches& matches = next->second;
      std::size_t used = 1;
      for (std::size_t n = usable(i, run[i]); n >= 2; --n) {
        if (!matches.itself[n].empty()) {
          used = n;
          break;
        }
        const Best* best = nullptr;
        for (const Best& m : matches.by_length[n]) {
          // A term of WordNet is made of ordinary words: two of them changed are most often two
          // other words meant as written ("extra functions" is no "spare part").
          const bool evidence = m.kind == TermKind::Technical ||
                                (m.changed == 1 && m.all_rarer && intact_.contains(m.term));
          if (evidence && (!best || m.better_than(*best))) best = &m;
        }
        if (!best) continue;
        const Outcome outcome = outcome_of(*best, i);
        const std::size_t begin = words_[i].offset, end = words_[i + n - 1].end();
        found.push_back({begin, end - begin,
                         in_case_of(text_.substr(begin, end - begin), outcome.term),
                         outcome.confident});
        general.push_back(outcome.general ? forms(i, n).back() : std::string());
        listed.push_back(outcome.listed);
        if (outcome.general) ++written_count[general.back()];
        used = n;
        break;
      }
      i += used;
    }
    // A text that writes the run of synonyms more often than the term means it as written
    // ("patent claims" in a text that once names "patent rights").
    std::vector<TorturedPhrase> kept;
    for (std::size_t f = 0; f < found.size(); ++f) {
      if (!general[f].empty() &&
          written_count[general[f]] > static_cast<int>(intact_[listed[f]].size())) {
        continue;
      }
      kept.push_back(std::move(found[f]));
    }
    return kept;
  }

  struct Outcome {
    bool term_itself = false;
    std::string term;  // lower case, plural where the run is
    bool confident = false;
    bool general = false;  // the term is one of WordNet's, not a technical one
    std::string listed;    // the term as its list has it
  };

  struct Best {
    std::string term;     // as listed
    bool plural = false;  // the run's last word is the plural of the term's
    int changed = 0;
    TermKind kind = TermKind::None;
    bool all_rarer = false;  // every changed word is rarer than the term's
    // Which of two matches of a run to take: as written before plural, fewer changes first.
    bool better_than(const Best& other) const {
      if (plural != other.plural) return !plural;
      if (changed != other.changed) return changed < other.changed;
      return term < other.term;
    }
  };

  const Seen* see(std::string_view word) {
    auto it = cache_.find(word);
    if (it != cache_.end()) return &it->second;
    Seen s;
    s.lower = lower_word(word);
    s.capital = !word.empty() && is_ascii_upper(word[0]);
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (is_ascii_upper(word[i])) s.capital_inside = true;
    }
    if (!s.lower.empty()) {
      std::string singular = singular_of(s.lower);
      if (!singular.empty()) {
        if (const std::optional<TermWord> known = data_.word(singular)) {
          s.singular_candidates = candidates_of(singular, *known);
          s.singular = std::move(singular);
        }
      }
      if (const std::optional<TermWord> known = data_.word(s.lower)) {
        s.candidates = candidates_of(s.lower, *known);
        s.starts = data_.terms_with_prefix(s.lower + ' ');
        for (const Candidate& c : s.candidates) {
          const std::string_view lines = first_lines(c.word);
          if (!lines.empty()) s.openers.emplace_back(c, lines);
        }
      } else if (s.singular.empty()) {
        s.lower.clear();  // no term's word nor a synonym of one: it ends every run
      }
      auto is_rarer = [](const Candidate& c) { return c.rarer; };
      s.rarer = std::ranges::any_of(s.candidates, is_rarer) ||
                std::ranges::any_of(s.singular_candidates, is_rarer);
      auto second = [&](std::string_view w) { return data_.is_second_word(w); };
      auto second_candidate = [&](const Candidate& c) { return second(c.word); };
      s.second =
          !s.lower.empty() && (second(s.lower) || (!s.singular.empty() && second(s.singular)) ||
                               std::ranges::any_of(s.candidates, second_candidate) ||
                               std::ranges::any_of(s.singular_candidates, second_candidate));
    }
    return &cache_.emplace(std::string(word), std::move(s)).first->second;
  }

  // The term words `word` (lower case) may stand for, worked out once per distinct word.
  std::vector<Candidate> candidates_of(const std::string& word, const TermWord& known) {
    std::vector<Candidate> out;
    if (word.size() < 4) return out;
    const long own = known.frequency;
    const std::optional<Knowledge> knowledge = Lexicon::builtin().lookup(word);
    const bool technical = knowledge && knowledge->technical;
    // A word stands for a noun or an adjective only where it is one often enough: "while" is a
    // noun in WordNet, a conjunction in text. A word the tagger does not know may be either.
    const grammar::Tagger& tagger = grammar::Tagger::builtin();
    const bool known_class = tagger.knows(word);
    const bool as_noun = !known_class || tagger.weight(word, grammar::Tag::Noun) +
                                                 tagger.weight(word, grammar::Tag::NounPlural) >=
                                             kLeastWeight;
    const bool as_adjective =
        !known_class || tagger.weight(word, grammar::Tag::Adjective) >= kLeastWeight;
    auto each = [&](std::string_view list, bool close, bool as_head) {
      while (!list.empty()) {
        const std::size_t space = list.find(' ');
        const std::string_view candidate = list.substr(0, space);
        list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
        const long theirs = frequency_of(candidate);
        // A word that is no synset-mate must be seen in the corpus and be much rarer there
        // (an unseen word may be common: "documentation").
        if (close || (own > 0 && own * 3 < theirs)) {
          out.push_back({candidate, own < theirs, as_head});
        }
      }
    };
    // A word of the technical vocabulary is written for what it means: it stands for a term
    // word only as its synset-mate ("information" for "data"), never as a narrower word
    // ("metadata" for "data").
    if (as_noun) {
      each(known.noun_synonyms, true, true);
      if (!technical) each(known.noun_broader, false, true);
    }
    if (as_adjective) {
      each(known.adjective_synonyms, true, false);
      if (!technical) each(known.adjective_cluster, false, false);
    }
    // By word, one entry a word (the lists hold each word once, but a noun list and an
    // adjective list may both hold it).
    std::sort(out.begin(), out.end(), [](const Candidate& a, const Candidate& b) {
      return a.word < b.word || (a.word == b.word && a.as_head > b.as_head);
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const Candidate& a, const Candidate& b) { return a.word == b.word; }),
              out.end());
    return out;
  }

  // How often WordNet's corpus uses `word` (a word of the lists' own bytes).
  long frequency_of(std::string_view word) {
    auto it = frequencies_.find(word);
    if (it == frequencies_.end()) {
      const std::optional<TermWord> known = data_.word(word);
      it = frequencies_.emplace(word, known ? known->frequency : 0).first;
    }
    return it->second;
  }

  // The lines of the terms whose first word is `word` (a word of the lists' own bytes).
  std::string_view first_lines(std::string_view word) {
    auto it = first_lines_.find(word);
    if (it == first_lines_.end()) {
      it = first_lines_.emplace(word, data_.terms_with_prefix(std::string(word) + ' ')).first;
    }
    return it->second;
  }

  // The words from `start` on in lower case, and again with a plural last word made singular.
  std::vector<std::string> forms(std::size_t start, std::size_t n) const {
    std::vector<std::string> out(1);
    for (std::size_t k = 0; k < n; ++k) {
      if (k) out[0] += ' ';
      out[0] += seen_[start + k]->lower;
    }
    const Seen& last = *seen_[start + n - 1];
    if (!last.singular.empty()) {
      out.push_back(out[0].substr(0, out[0].size() - last.lower.size()) + last.singular);
    }
    return out;
  }

  // How many words from `start` on (of `run`) may form a phrase: none where the first word is
  // a name or a title's (a capital not at a sentence start, or past the first letter), else
  // up to the next word with a capital.
  std::size_t usable(std::size_t start, std::size_t run) const {
    if (run < 2) return 0;
    const Seen& first = *seen_[start];
    if (first.capital_inside ||
        (first.capital && !at_sentence_start(text_, words_[start].offset))) {
      return 0;
    }
    std::size_t n = 1;
    while (n < run && !seen_[start + n]->capital && !seen_[start + n]->capital_inside) ++n;
    return n;
  }

  // The outcome of the best match of the run from word `at` on.
  Outcome outcome_of(const Best& best, std::size_t at) const {
    Outcome outcome;
    outcome.term = best.term;
    // The term confirms the run where the text writes it near: a long text of many topics may
    // well name "file name" far from a "file signature".
    if (const auto intact = intact_.find(best.term); intact != intact_.end()) {
      outcome.confident = std::ranges::any_of(intact->second, [&](std::size_t other) {
        return (other > at ? other - at : at - other) <= kNearWords;
      });
    }
    outcome.general = best.kind == TermKind::General;
    outcome.listed = best.term;
    if (best.plural) {
      const std::size_t space = best.term.rfind(' ');
      outcome.term = best.term.substr(0, space + 1) + plural_of(best.term.substr(space + 1));
    }
    return outcome;
  }

  // What the runs from one word on match, by their number of words.
  struct Matches {
    std::array<std::string, 5> itself;  // the run is this term as it is
    std::array<std::vector<Best>, 5> by_length;
  };

  // Every match of the runs from `start` on of two to `longest` words.
  void walk(std::size_t start, std::size_t longest, Matches& best) {
    const Seen& first = *seen_[start];
    std::string prefix;
    // The first word: the run's own and its candidates, each with the terms it starts.
    auto from_first = [&](std::string_view x, bool is_change, bool is_rarer,
                          std::string_view lines) {
      if (lines.empty()) return;
      prefix.assign(x);
      prefix += ' ';
      extend(start, longest, 1, prefix, lines,
             {is_change ? 1 : 0, is_rarer, is_rarer || !is_change}, best);
    };
    from_first(first.lower, false, false, first.starts);
    if (written_only_) return;
    for (const auto& [c, lines] : first.openers) from_first(c.word, true, c.rarer, lines);
  }

  // The candidate for `x` among `candidates` (sorted by word), or none.
  static const Candidate* candidate_for(const std::vector<Candidate>& candidates,
                                        std::string_view x) {
    auto it = std::lower_bound(candidates.begin(), candidates.end(), x,
                               [](const Candidate& c, std::string_view w) { return c.word < w; });
    return it != candidates.end() && it->word == x ? &*it : nullptr;
  }

  // How the words chosen so far differ from the run's.
  struct Changes {
    int changed = 0;
    bool rarer = false;     // one changed word is rarer than the term's
    bool all_rarer = true;  // every changed word is
    Changes with(bool is_change, bool is_rarer) const {
      return {changed + (is_change ? 1 : 0), rarer || is_rarer,
              all_rarer && (is_rarer || !is_change)};
    }
  };

  // Tries every term word for word k of the run: the words that follow `prefix` (the term
  // words chosen so far and a space) in `lines`, the term lines that start with it. A term
  // that ends at word k is a match of a run of k + 1 words.
  void extend(std::size_t start, std::size_t longest, std::size_t k, std::string& prefix,
              std::string_view lines, Changes so_far, Matches& best) {
    const Seen& seen = *seen_[start + k];
    const std::size_t before = prefix.size();
    // The word after the prefix in the line at `at`.
    auto next_word = [&](std::size_t at) {
      std::size_t end = at + before;
      while (end < lines.size() && lines[end] >= 'a' && lines[end] <= 'z') ++end;
      return lines.substr(at + before, end - at - before);
    };
    // The lines from `at` on whose next word is `x`.
    auto group_of = [&](std::size_t at, std::string_view x) {
      std::size_t end = at;
      while (end < lines.size() && next_word(end) == x) end = past_line(lines, end);
      return lines.substr(at, end - at);
    };
    auto take = [&](std::string_view x, std::string_view group) {
      const Candidate* c = x == seen.lower ? nullptr : candidate_for(seen.candidates, x);
      const bool as_written = x == seen.lower || c;
      // The term ends here: only the group's first line can end with x.
      const char after = byte_at(group, before + x.size());
      if (after == '\n' || after == '\t') {
        const TermKind kind = group.substr(before + x.size()).starts_with("\tt")
                                  ? TermKind::Technical
                                  : TermKind::General;
        if (x == seen.lower || (c && c->as_head)) {
          consider(prefix, x, kind, so_far.with(c != nullptr, c && c->rarer), false, best, k + 1);
        }
        if (!seen.singular.empty()) {
          const Candidate* sc =
              x == seen.singular ? nullptr : candidate_for(seen.singular_candidates, x);
          if (x == seen.singular || (sc && sc->as_head)) {
            consider(prefix, x, kind, so_far.with(sc != nullptr, sc && sc->rarer), true, best,
                     k + 1);
          }
        }
      }
      if (!as_written || k + 1 >= longest) return;
      // The lines that go on after x and a space.
      std::size_t from = 0;
      while (from < group.size() && byte_at(group, from + before + x.size()) != ' ') {
        from = past_line(group, from);
      }
      if (from >= group.size()) return;
      prefix.append(x);
      prefix += ' ';
      extend(start, longest, k + 1, prefix, group.substr(from),
             so_far.with(c != nullptr, c && c->rarer), best);
      prefix.resize(before);
    };
    const std::size_t options = 2 + seen.candidates.size() + seen.singular_candidates.size();
    if (!written_only_ && lines.size() < 48 * options) {
      // A small block: read it line by line.
      for (std::size_t at = 0; at < lines.size();) {
        const std::string_view x = next_word(at);
        const std::string_view group = group_of(at, x);
        at += group.size();
        take(x, group);
      }
      return;
    }
    // A large block: search it for each word the run's word may stand for.
    std::vector<std::string_view> words{seen.lower};
    if (!seen.singular.empty()) words.push_back(seen.singular);
    if (!written_only_) {
      for (const Candidate& c : seen.candidates) words.push_back(c.word);
      for (const Candidate& c : seen.singular_candidates) words.push_back(c.word);
    }
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string key = prefix;
    for (std::string_view x : words) {
      key.resize(before);
      key.append(x);
      const std::size_t at = lower_bound(lines, key);
      if (at >= lines.size() || next_word(at) != x) continue;
      take(x, group_of(at, x));
    }
  }

  // A term `prefix` + `x` matched by the run of `n` words with `changes`.
  static void consider(std::string& prefix, std::string_view x, TermKind kind, Changes changes,
                       bool plural, Matches& matches, std::size_t n) {
    if (changes.changed == 0) {
      matches.itself[n] = prefix;
      matches.itself[n].append(x);
      return;
    }
    if (!changes.rarer) return;
    Best match{prefix, plural, changes.changed, kind, changes.all_rarer};
    match.term.append(x);
    matches.by_length[n].push_back(std::move(match));
  }

  std::string_view text_;
  std::span<const WordSpan> words_;
  const TermData& data_;
  std::vector<const Seen*> seen_;  // for each word of the text
  bool written_only_ = false;      // the run being walked is tried only as it is written
  std::unordered_map<std::string, Seen, Hash, std::equal_to<>> cache_;
  std::unordered_map<std::string_view, std::string_view> first_lines_;
  std::unordered_map<std::string_view, long> frequencies_;
  // The terms the text has as they are, each with the words where it starts.
  std::unordered_map<std::string, std::vector<std::size_t>> intact_;
};

}  // namespace

const TermData& TermData::builtin() {
  static const TermData data(embedded_terms(), embedded_words());
  return data;
}

TermData::TermData(std::string_view terms, std::string_view words) : terms_(terms), words_(words) {
  for (std::size_t at = 0; at < words_.size(); at = past_line(words_, at)) {
    word_lines_.emplace(key_of(words_.substr(at)), at);
  }
  // The terms come sorted, so those of one first word are one block.
  for (std::size_t at = 0; at < terms_.size(); at = past_line(terms_, at)) {
    const std::string_view key = key_of(terms_.substr(at));
    const std::size_t space = key.find(' ');
    if (space == std::string_view::npos) continue;
    const std::string_view first = key.substr(0, space);
    auto [block, added] = first_words_.try_emplace(first, at, at);
    block->second.second = past_line(terms_, at);
    const std::string_view rest = key.substr(space + 1);
    second_words_.insert(rest.substr(0, rest.find(' ')));
  }
}

TermKind TermData::kind_of(std::string_view term) const {
  const std::size_t at = lower_bound(terms_, term);
  if (at >= terms_.size()) return TermKind::None;
  const std::string_view line = terms_.substr(at);
  const std::string_view key = key_of(line);
  if (key != term) return TermKind::None;
  return line.substr(key.size()).starts_with("\tt") ? TermKind::Technical : TermKind::General;
}

std::string_view TermData::terms_with_prefix(std::string_view prefix) const {
  // A first word and a space: its block.
  if (prefix.size() > 1 && prefix.back() == ' ' && prefix.find(' ') == prefix.size() - 1) {
    const auto block = first_words_.find(prefix.substr(0, prefix.size() - 1));
    if (block == first_words_.end()) return {};
    return terms_.substr(block->second.first, block->second.second - block->second.first);
  }
  const std::size_t begin = lower_bound(terms_, prefix);
  if (begin >= terms_.size() || !terms_.substr(begin).starts_with(prefix)) return {};
  // Every byte of a term sorts below DEL: the first key not below the prefix and DEL ends it.
  const std::size_t end = lower_bound(terms_, std::string(prefix) + '\x7f');
  return terms_.substr(begin, end - begin);
}

bool TermData::has_prefix(std::string_view prefix) const {
  const std::size_t at = lower_bound(terms_, prefix);
  return at < terms_.size() && terms_.substr(at).starts_with(prefix);
}

std::optional<TermWord> TermData::word(std::string_view word) const {
  const auto found = word_lines_.find(word);
  if (found == word_lines_.end()) return std::nullopt;
  const std::size_t at = found->second;
  std::size_t end = words_.find('\n', at);
  if (end == std::string_view::npos) end = words_.size();
  const std::string_view line = words_.substr(at, end - at);
  std::string_view fields[6];
  std::string_view rest = line;
  for (std::string_view& field : fields) {
    const std::size_t tab = rest.find('\t');
    field = rest.substr(0, tab);
    rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab + 1);
  }
  TermWord known;
  std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), known.frequency);
  known.noun_synonyms = fields[2];
  known.noun_broader = fields[3];
  known.adjective_synonyms = fields[4];
  known.adjective_cluster = fields[5];
  return known;
}

std::vector<TorturedPhrase> find_tortured_phrases(std::string_view text,
                                                  std::span<const WordSpan> words,
                                                  const TermData& data) {
  return Search(text, words, data).run();
}

std::vector<TorturedPhrase> find_tortured_phrases(const Document& document, const TermData& data) {
  const std::vector<WordSpan> words = split_words(document.checked());
  return find_tortured_phrases(document.checked(), words, data);
}

}  // namespace mendwise
