// The search for tortured phrases. Each distinct word of a text is looked up once (a binary
// search over the compiled-in lines); a run of words is then tried term word by term word,
// each step a prefix search in the sorted term list, and every prefix tried is remembered, so
// the cost grows with the words of the text, not with the number of terms.
#include "rewriting/tortured.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <unordered_map>

#include "common/embed.h"
#include "lexicon/lexicon.h"

namespace mendwise {
namespace {

// The lists, compiled in with `.incbin` (common/embed.h).
MENDWISE_EMBED(embedded_terms, "src/rewriting/terms.txt")
MENDWISE_EMBED(embedded_words, "src/rewriting/words.txt")

// The key of the line at the start of `line`: up to a tab or line feed.
std::string_view key_of(std::string_view line) {
  const std::size_t end = line.find_first_of("\t\n");
  return end == std::string_view::npos ? line : line.substr(0, end);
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
struct Seen {
  std::string lower;                // empty for a word that can be no term's word
  bool capital = false;             // written with a capital first letter
  bool capital_inside = false;      // written with a capital past the first letter
  bool technical = false;           // a word of the technical vocabulary (package, metadata)
  std::optional<TermWord> known;    // of `lower`
  std::string singular;             // of a plural `lower`, when that is known
  std::optional<TermWord> singular_known;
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
      if (seen_[i].lower.empty()) continue;
      std::size_t n = 1;
      while (n < 4 && i + n < words_.size() && !seen_[i + n].lower.empty() &&
             joins(text_.substr(words_[i + n - 1].end(),
                                words_[i + n].offset - words_[i + n - 1].end()))) {
        ++n;
      }
      run[i] = static_cast<std::uint8_t>(n);
    }
    // The terms the text has intact: the evidence for restoring them elsewhere.
    for (std::size_t i = 0; i < words_.size(); ++i) {
      if (run[i] < 2 || !prefix_known(seen_[i].lower + ' ')) continue;
      for (std::size_t n = 2; n <= run[i]; ++n) {
        for (const std::string& written : forms(i, n)) {
          if (term_kind(written) != TermKind::None) ++intact_[written];
        }
      }
    }
    std::vector<TorturedPhrase> found;
    std::vector<std::string> general;  // for each found phrase, its words if the term is WordNet's
    std::vector<std::string> listed;   // for each found phrase, its term as listed
    std::unordered_map<std::string, int> written_count;
    std::size_t i = 0;
    while (i < words_.size()) {
      std::size_t used = 1;
      for (std::size_t n = run[i]; n >= 2; --n) {
        const Outcome outcome = try_window(i, n);
        if (outcome.term_itself) {
          used = n;
          break;
        }
        if (!outcome.term.empty()) {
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
      }
      i += used;
    }
    // A text that writes the run of synonyms more often than the term means it as written
    // ("patent claims" in a text that once names "patent rights").
    std::vector<TorturedPhrase> kept;
    for (std::size_t f = 0; f < found.size(); ++f) {
      if (!general[f].empty() && written_count[general[f]] > intact_[listed[f]]) continue;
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
    std::string term;
    int changed = 0;
    TermKind kind = TermKind::None;
  };

  Seen see(std::string_view word) {
    auto it = cache_.find(std::string(word));
    if (it != cache_.end()) return it->second;
    Seen s;
    s.lower = lower_word(word);
    s.capital = !word.empty() && is_ascii_upper(word[0]);
    for (std::size_t i = 1; i < word.size(); ++i) {
      if (is_ascii_upper(word[i])) s.capital_inside = true;
    }
    if (!s.lower.empty()) {
      s.known = data_.word(s.lower);
      if (s.known) {
        const std::optional<Knowledge> knowledge = Lexicon::builtin().lookup(s.lower);
        s.technical = knowledge && knowledge->technical;
      }
      std::string singular = singular_of(s.lower);
      if (!singular.empty()) {
        s.singular_known = data_.word(singular);
        if (s.singular_known) s.singular = std::move(singular);
      }
    }
    cache_.emplace(std::string(word), s);
    return s;
  }

  // A lookup in the lists, each key asked once per text.
  template <class Value, class Lookup>
  static Value remembered(std::unordered_map<std::string, Value>& memo, const std::string& key,
                          Lookup lookup) {
    auto it = memo.find(key);
    if (it == memo.end()) it = memo.emplace(key, lookup(key)).first;
    return it->second;
  }

  bool prefix_known(const std::string& prefix) {
    return remembered(prefixes_, prefix, [&](const std::string& p) { return data_.has_prefix(p); });
  }

  TermKind term_kind(const std::string& term) {
    return remembered(terms_, term, [&](const std::string& t) { return data_.kind_of(t); });
  }

  // The words from `start` on in lower case, and again with a plural last word made singular.
  std::vector<std::string> forms(std::size_t start, std::size_t n) const {
    std::vector<std::string> out(1);
    for (std::size_t k = 0; k < n; ++k) {
      if (k) out[0] += ' ';
      out[0] += seen_[start + k].lower;
    }
    const Seen& last = seen_[start + n - 1];
    if (!last.singular.empty()) {
      out.push_back(out[0].substr(0, out[0].size() - last.lower.size()) + last.singular);
    }
    return out;
  }

  Outcome try_window(std::size_t start, std::size_t n) {
    Outcome outcome;
    for (std::size_t k = 0; k < n; ++k) {
      const Seen& seen = seen_[start + k];
      if (seen.capital_inside || (seen.capital && (k > 0 || !at_sentence_start(
                                                                 text_, words_[start].offset)))) {
        return outcome;
      }
    }
    const Seen& last = seen_[start + n - 1];
    for (const std::string& written : forms(start, n)) {
      if (term_kind(written) != TermKind::None) {
        outcome.term_itself = true;
        return outcome;
      }
    }
    for (int form = 0; form < 2; ++form) {
      if (form == 1 && last.singular.empty()) break;
      Best best;
      std::string prefix;
      extend(start, n, 0, form == 1, prefix, 0, false, true, best);
      if (!best.term.empty()) {
        outcome.term = best.term;
        outcome.confident = intact_.contains(best.term);
        outcome.general = best.kind == TermKind::General;
        outcome.listed = best.term;
        if (form == 1) {
          const std::size_t space = best.term.rfind(' ');
          outcome.term = best.term.substr(0, space + 1) + plural_of(best.term.substr(space + 1));
        }
        return outcome;
      }
    }
    return outcome;
  }

  // Tries every term word for word k of the run after `prefix` (the term words chosen so far).
  void extend(std::size_t start, std::size_t n, std::size_t k, bool singular, std::string& prefix,
              int changed, bool rarer, bool all_rarer, Best& best) {
    const Seen& seen = seen_[start + k];
    const bool last = k + 1 == n;
    const std::string& word = last && singular ? seen.singular : seen.lower;
    const std::optional<TermWord>& known = last && singular ? seen.singular_known : seen.known;
    const std::size_t before = prefix.size();
    auto try_word = [&](std::string_view candidate, bool is_change, bool is_rarer) {
      prefix.resize(before);
      if (k) prefix += ' ';
      prefix.append(candidate);
      if (last) {
        const int total_changed = changed + (is_change ? 1 : 0);
        if (total_changed == 0 || !(rarer || is_rarer)) return;
        const TermKind kind = term_kind(prefix);
        if (kind == TermKind::None) return;
        if (kind == TermKind::General &&
            (!intact_.contains(prefix) || !(all_rarer && (is_rarer || !is_change)))) {
          return;
        }
        if (best.term.empty() || total_changed < best.changed ||
            (total_changed == best.changed && prefix < best.term)) {
          best.term = prefix;
          best.changed = total_changed;
          best.kind = kind;
        }
        return;
      }
      prefix += ' ';
      if (!prefix_known(prefix)) return;
      prefix.pop_back();
      extend(start, n, k + 1, singular, prefix, changed + (is_change ? 1 : 0),
             rarer || is_rarer, all_rarer && (is_rarer || !is_change), best);
    };
    try_word(word, false, false);
    if (known && word.size() >= 4) {
      const long own = known->frequency;
      auto each = [&](std::string_view list, bool close) {
        while (!list.empty()) {
          const std::size_t space = list.find(' ');
          const std::string_view candidate = list.substr(0, space);
          list = space == std::string_view::npos ? std::string_view() : list.substr(space + 1);
          const std::optional<TermWord> target = data_.word(candidate);
          const long theirs = target ? target->frequency : 0;
          const bool is_rarer = own < theirs;
          // A word that is no synset-mate must be seen in the corpus and be much rarer there
          // (an unseen word may be common: "documentation").
          if (close || (own > 0 && own * 3 < theirs)) try_word(candidate, true, is_rarer);
        }
      };
      // A word of the technical vocabulary is written for what it means: it stands for a
      // term word only as its synset-mate ("information" for "data"), never as a narrower
      // word ("metadata" for "data").
      each(known->noun_synonyms, true);
      if (!seen.technical) each(known->noun_broader, false);
      if (!last) {
        each(known->adjective_synonyms, true);
        if (!seen.technical) each(known->adjective_cluster, false);
      }
    }
    prefix.resize(before);
  }

  std::string_view text_;
  std::span<const WordSpan> words_;
  const TermData& data_;
  std::vector<Seen> seen_;
  std::unordered_map<std::string, Seen> cache_;
  std::unordered_map<std::string, bool> prefixes_;
  std::unordered_map<std::string, TermKind> terms_;
  std::unordered_map<std::string, int> intact_;  // the terms the text has as they are, counted
};

}  // namespace

const TermData& TermData::builtin() {
  static const TermData data(embedded_terms(), embedded_words());
  return data;
}

TermData::TermData(std::string_view terms, std::string_view words)
    : terms_(terms), words_(words) {}

TermKind TermData::kind_of(std::string_view term) const {
  const std::size_t at = lower_bound(terms_, term);
  if (at >= terms_.size()) return TermKind::None;
  const std::string_view line = terms_.substr(at);
  const std::string_view key = key_of(line);
  if (key != term) return TermKind::None;
  return line.substr(key.size()).starts_with("\tt") ? TermKind::Technical : TermKind::General;
}

bool TermData::has_prefix(std::string_view prefix) const {
  const std::size_t at = lower_bound(terms_, prefix);
  return at < terms_.size() && terms_.substr(at).starts_with(prefix);
}

std::optional<TermWord> TermData::word(std::string_view word) const {
  const std::size_t at = lower_bound(words_, word);
  if (at >= words_.size()) return std::nullopt;
  std::size_t end = words_.find('\n', at);
  if (end == std::string_view::npos) end = words_.size();
  const std::string_view line = words_.substr(at, end - at);
  if (key_of(line) != word) return std::nullopt;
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

std::vector<TorturedPhrase> find_tortured_phrases(const Document& document,
                                                  const TermData& data) {
  const std::vector<WordSpan> words = split_words(document.checked());
  return find_tortured_phrases(document.checked(), words, data);
}

}  // namespace mendwise
