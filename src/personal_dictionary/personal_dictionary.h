// The user's personal word file, "mendwise_words.txt".
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace mendwise {

class PersonalDictionary {
 public:
  /// Works out the folder from XDG_CONFIG_HOME or HOME; touches nothing on disk.
  PersonalDictionary();

  /// Lower-cases the word and merges this run's words into the word file. Reports nothing.
  void add_word(std::string_view word);

  /// The entries of the word file; none when it is missing, unreadable or not UTF-8.
  std::vector<std::string> words() const;

  const std::filesystem::path& config_dir() const { return config_dir_; }
  std::filesystem::path word_file() const { return config_dir_ / "mendwise_words.txt"; }

 private:
  void save_personal_dict() const;

  std::filesystem::path config_dir_;
  std::set<std::string> words_added_;
};

}  // namespace mendwise
