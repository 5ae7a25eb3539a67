// The built-in rules' patterns, compiled at build time by tools/gen_pattern_image.cpp and
// compiled into the program: a run loads them, which costs a small part of compiling them
// (most of the start-up of a run over a short text, before). A built-in pattern that does not
// compile fails the build, so every one is here; any other pattern (a user's rule) is
// compiled when it is asked for.
#include "rules/pattern_image.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/embed.h"

namespace mendwise {

MENDWISE_EMBED_PATH(pattern_image, MENDWISE_GENERATED_DIR "/pattern_image.bin")

namespace {

struct Entry {
  std::string_view pattern;
  std::string_view image;
};

// The file starts with the number of patterns and, for each, sorted by pattern, the offset and
// length of the pattern and of its compiled form (64-bit numbers); see the tool.
std::vector<Entry> read_entries(std::string_view file) {
  std::vector<Entry> entries;
  std::size_t at = 0;
  auto number = [&file, &at](std::uint64_t& n) {
    if (file.size() - at < sizeof n) return false;
    std::memcpy(&n, file.data() + at, sizeof n);
    at += sizeof n;
    return true;
  };
  auto bytes = [&file, &number](std::string_view& out) {
    std::uint64_t offset = 0, size = 0;
    if (!number(offset) || !number(size) || offset > file.size() || file.size() - offset < size) {
      return false;
    }
    out = file.substr(offset, size);
    return true;
  };
  std::uint64_t count = 0;
  if (!number(count)) return entries;
  Entry e;
  for (std::uint64_t k = 0; k < count && bytes(e.pattern) && bytes(e.image); ++k) {
    entries.push_back(e);
  }
  return entries;
}

}  // namespace

std::expected<regex::Regex, Error> compile_pattern(std::string_view pattern) {
  static const std::vector<Entry> entries = read_entries(pattern_image());
  const auto it =
      std::lower_bound(entries.begin(), entries.end(), pattern,
                       [](const Entry& e, std::string_view p) { return e.pattern < p; });
  if (it != entries.end() && it->pattern == pattern) {
    if (auto loaded = regex::Regex::load(pattern, it->image)) return loaded;
  }
  return regex::Regex::compile(pattern);
}

}  // namespace mendwise
