// The user's personal word file, "mendwise_words.txt".
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise {

/// The longest word the word commands take, in characters.
inline constexpr std::size_t kMaxWordLength = 100;

/// Why the word commands (`--add-word`, the language server's) refuse `word`, as a clause
/// such as "it is empty", or none for a word they take. Refused: an empty word, one that holds
/// a line break (it would become two entries) or another control character, one that is not
/// UTF-8, and one longer than kMaxWordLength characters.
std::optional<std::string> word_refusal(std::string_view word);

class PersonalDictionary {
 public:
  /// Works out the folder from XDG_CONFIG_HOME or HOME; touches nothing on disk.
  PersonalDictionary();

  /// The same with a project word list: added words go there instead of into the personal
  /// word file, and words() gives the entries of both.
  explicit PersonalDictionary(std::optional<std::filesystem::path> project_list);

  /// Lower-cases the word and merges this run's words into the word file (the project word
  /// list when there is one), in the same format. Reports nothing.
  void add_word(std::string_view word);

  /// The entries of the word file, then those of the project word list; none from a file
  /// that is missing, unreadable or not UTF-8.
  std::vector<std::string> words() const;

  /// The file add_word writes: the project word list, else the personal word file.
  std::filesystem::path target() const { return project_list_.value_or(word_file()); }

  const std::filesystem::path& config_dir() const { return config_dir_; }
  std::filesystem::path word_file() const { return config_dir_ / "mendwise_words.txt"; }

 private:
  void save_personal_dict() const;

  std::filesystem::path config_dir_;
  std::optional<std::filesystem::path> project_list_;
  std::set<std::string> words_added_;
};

}  // namespace mendwise
