// The personal word file: one entry per line, sorted by bytes, no duplicates. Adding a word
// rereads the whole file and rewrites it whole; every file-system failure is silent and leaves
// the file as it was.
#include "personal_dictionary/personal_dictionary.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <vector>

#include "file_handler/file_handler.h"
#include "text/text.h"

namespace mendwise {
namespace fs = std::filesystem;

namespace {

fs::path locate_config_dir() { return user_config_folder().value_or(".mendwise"); }

/// One entry per line (see text::split_lines): "\r\n" ends a line like "\n", and a final line
/// feed starts no entry.
std::vector<std::string> split_entries(std::string_view text) {
  const std::vector<std::string_view> lines = text::split_lines(text);
  return {lines.begin(), lines.end()};
}

bool is_line_break(char32_t c) {
  return c == '\n' || c == '\r' || c == 0x0B || c == 0x0C || c == 0x85 || c == 0x2028 ||
         c == 0x2029;
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::optional<std::string> word_refusal(std::string_view word) {
  if (word.empty()) return "it is empty";
  if (!text::is_valid_utf8(word)) return "it is not valid UTF-8";
  std::size_t characters = 0;
  bool control = false;
  for (std::size_t pos = 0; pos < word.size(); ++characters) {
    const char32_t c = text::decode(word, pos);
    if (is_line_break(c)) return "it holds a line break";
    control = control || is_control(c);
  }
  if (control) return "it holds a control character";
  if (characters > kMaxWordLength) {
    return "it is longer than " + std::to_string(kMaxWordLength) + " characters";
  }
  return std::nullopt;
}

PersonalDictionary::PersonalDictionary() : config_dir_(locate_config_dir()) {}

PersonalDictionary::PersonalDictionary(std::optional<fs::path> project_list)
    : config_dir_(locate_config_dir()), project_list_(std::move(project_list)) {}

void PersonalDictionary::add_word(std::string_view word) {
  // Bytes that are not UTF-8 would make the whole word file unreadable for every later run.
  if (!text::is_valid_utf8(word)) return;
  words_added_.insert(text::to_lower(word));
  save_personal_dict();
}

std::vector<std::string> PersonalDictionary::words() const {
  std::vector<std::string> entries;
  for (const std::optional<fs::path>& file :
       {std::optional<fs::path>(word_file()), project_list_}) {
    if (!file) continue;
    auto bytes = read_file_bytes(*file);
    if (!bytes || !text::is_valid_utf8(*bytes)) continue;
    std::vector<std::string> more = split_entries(*bytes);
    entries.insert(entries.end(), std::make_move_iterator(more.begin()),
                   std::make_move_iterator(more.end()));
  }
  return entries;
}

void PersonalDictionary::save_personal_dict() const {
  std::error_code ec;
  const fs::path file = target();
  const fs::path folder = project_list_ ? file.parent_path() : config_dir_;
  if (!folder.empty()) {
    fs::create_directories(folder, ec);
    if (ec) return;
  }

  std::string content;
  if (auto bytes = read_file_bytes(file)) {
    if (!text::is_valid_utf8(*bytes)) return;
    content = *std::move(bytes);
  } else if (fs::status(file, ec).type() != fs::file_type::not_found) {
    return;  // There, but unreadable: leave it alone.
  }

  std::vector<std::string> entries = split_entries(content);
  entries.insert(entries.end(), words_added_.begin(), words_added_.end());
  // std::string compares as unsigned bytes, so this is byte order.
  std::stable_sort(entries.begin(), entries.end());
  entries.erase(std::unique(entries.begin(), entries.end()), entries.end());

  std::string joined;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) joined.push_back('\n');
    joined += entries[i];
  }
  (void)replace_file(file, joined);
}

}  // namespace mendwise
