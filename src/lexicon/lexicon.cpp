// Lookups in the sorted lists of the lexicon, straight over the compiled-in bytes: a binary
// search over line starts (found by walking back to the previous line feed) needs no index to
// be built at start-up, so a run that looks up no word pays nothing for the 6 MB.
#include "lexicon/lexicon.h"

#include <algorithm>
#include <string>

#include "common/embed.h"

namespace mendwise {
namespace {

MENDWISE_EMBED(embedded_english, "src/lexicon/english.txt")
MENDWISE_EMBED(embedded_technical, "src/lexicon/technical.txt")

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }

// Compares the entry at the start of `line` (up to a tab or line feed) with `key` (already
// lower-cased), both with A to Z lower-cased: the order of the lists' lines.
int compare_key(std::string_view line, std::string_view key) {
  std::size_t i = 0;
  for (; i < line.size() && line[i] != '\t' && line[i] != '\n'; ++i) {
    if (i == key.size()) return 1;
    const auto a = static_cast<unsigned char>(ascii_lower(line[i]));
    const auto b = static_cast<unsigned char>(key[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return i == key.size() ? 0 : -1;
}

// The first line of `list` whose entry is not below `key`, as a byte offset.
std::size_t lower_bound(std::string_view list, std::string_view key) {
  std::size_t lo = 0, hi = list.size();  // line starts: below lo all < key, from hi all >= key
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    std::size_t start = mid;
    while (start > lo && list[start - 1] != '\n') --start;
    const std::size_t end = list.find('\n', start);
    const std::size_t next = end == std::string_view::npos ? list.size() : end + 1;
    if (compare_key(list.substr(start), key) < 0) {
      lo = next;
    } else {
      hi = start;
    }
  }
  return lo;
}

struct Line {
  std::string_view entry;
  std::string_view flags;
};

// Calls `visit` with every line of `list` whose entry equals `key` when lower-cased.
template <typename Visit>
void for_each_match(std::string_view list, std::string_view key, Visit visit) {
  std::size_t at = lower_bound(list, key);
  while (at < list.size() && compare_key(list.substr(at), key) == 0) {
    std::size_t end = list.find('\n', at);
    if (end == std::string_view::npos) end = list.size();
    const std::string_view line = list.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    visit(Line{line.substr(0, tab),
               tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1)});
    at = end + 1;
  }
}

enum class Shape : std::uint8_t { Lower, Capitalised, Upper, Mixed };

Shape shape_of(std::string_view word) {
  bool upper_first = !word.empty() && is_ascii_upper(word[0]);
  bool rest_upper = true, rest_lower = true;
  for (std::size_t i = 1; i < word.size(); ++i) {
    const char c = word[i];
    if (is_ascii_upper(c)) rest_lower = false;
    if (c >= 'a' && c <= 'z') rest_upper = false;
  }
  if (!upper_first) return rest_lower ? Shape::Lower : Shape::Mixed;
  if (word.size() > 1 && rest_upper) return Shape::Upper;
  return rest_lower ? Shape::Capitalised : Shape::Mixed;
}

// Whether `entry` (as listed) matches `word` (as written); both have the same lower-case form.
bool case_matches(std::string_view entry, std::string_view word) {
  if (entry == word) return true;
  const Shape listed = shape_of(entry), written = shape_of(word);
  switch (listed) {
    case Shape::Lower:
      return written != Shape::Mixed;
    case Shape::Upper:  // an abbreviation: cpu, Cpu, CPU
      return written != Shape::Mixed;
    case Shape::Capitalised:  // a name: Bourne, BOURNE
      return written == Shape::Upper;
    case Shape::Mixed:  // iPhone, McDonald: as listed, or in capitals
      return written == Shape::Upper;
  }
  return false;
}

bool lacks(std::string_view flags, Variant variant) {
  char letter = 0;
  switch (variant) {
    case Variant::Any:
      return false;
    case Variant::US:
      letter = 'A';
      break;
    case Variant::GB:
    case Variant::AU:  // Australian spelling follows British (colour, organise, centre)
      letter = 'B';
      break;
    case Variant::CA:
      letter = 'C';
      break;
  }
  return flags.find(letter) != std::string_view::npos;
}

std::string lower_ascii(std::string_view word) {
  std::string key(word);
  std::transform(key.begin(), key.end(), key.begin(), ascii_lower);
  return key;
}

}  // namespace

std::optional<Variant> parse_variant(std::string_view name) {
  std::string key = lower_ascii(name);
  std::replace(key.begin(), key.end(), '_', '-');
  if (key == "en-us") return Variant::US;
  if (key == "en-gb") return Variant::GB;
  if (key == "en-ca") return Variant::CA;
  if (key == "en-au") return Variant::AU;
  return std::nullopt;
}

const Lexicon& Lexicon::builtin() {
  static const Lexicon lexicon(embedded_english(), embedded_technical());
  return lexicon;
}

Lexicon::Lexicon(std::string_view english, std::string_view technical)
    : english_(english), technical_(technical) {}

std::optional<Knowledge> Lexicon::lookup(std::string_view word, Variant variant) const {
  if (word.empty()) return std::nullopt;
  const std::string key = lower_ascii(word);
  std::optional<Knowledge> in_variant, elsewhere;
  for_each_match(english_, key, [&](const Line& line) {
    if (!case_matches(line.entry, word)) return;
    const int level = line.flags.empty() ? 5 : line.flags[0] - '0';
    std::optional<Knowledge>& slot = lacks(line.flags, variant) ? elsewhere : in_variant;
    if (!slot || level < slot->level) slot = Knowledge{level, false};
  });
  bool technical = false;
  for_each_match(technical_, key, [&](const Line&) { technical = true; });
  if (in_variant) {
    in_variant->technical = technical;
    return in_variant;
  }
  if (technical) return Knowledge{5, false, true};
  if (elsewhere) return Knowledge{elsewhere->level, true, false};
  return std::nullopt;
}

int Lexicon::level_of(std::string_view word) const {
  int level = 0;
  for_each_match(english_, word, [&](const Line& line) {
    if (line.entry == word && !line.flags.empty()) level = line.flags[0] - '0';
  });
  return level;
}

}  // namespace mendwise
