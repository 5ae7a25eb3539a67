// A driver for measuring the grammar checks on files: prints each proposed edit as a line
// "offset<TAB>length<TAB>word<TAB>replacement<TAB>rule<TAB>confident", or with --tag each
// sentence as word/TAG pairs. Not shipped: the program runs the checks through its own run.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "grammar/grammar.h"
#include "grammar/split.h"

int main(int argc, char** argv) {
  using namespace mendwise::grammar;
  bool tag_only = false, confidence = false;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--tag")
      tag_only = true;
    else if (a == "--confidence")
      tag_only = confidence = true;
    else
      path = a;
  }
  std::stringstream ss;
  if (path.empty()) {
    ss << std::cin.rdbuf();
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << "grammar_driver: cannot read " << path << "\n";
      return 2;
    }
    ss << in.rdbuf();
  }
  std::string text = ss.str();
  const Tagger& tagger = Tagger::builtin();
  for (auto [from, to] : testing::split_sentences(text)) {
    auto words = testing::split_words(text, from, to);
    auto tagged = tagger.tag(text, words);
    if (tag_only) {
      for (std::size_t i = 0; i < tagged.size(); ++i) {
        std::cout << (i ? " " : "") << tagged[i].text << "/" << tag_name(tagged[i].tag);
        if (confidence) std::cout << "/" << static_cast<int>(tagged[i].confidence * 100);
      }
      if (!tagged.empty()) std::cout << "\n";
      continue;
    }
    for (const auto& e : check_sentence(tagged))
      std::cout << e.offset << "\t" << e.length << "\t" << text.substr(e.offset, e.length) << "\t"
                << e.replacement << "\t" << e.rule_id << "\t" << (e.confident ? 1 : 0) << "\t"
                << e.message << "\n";
  }
  return 0;
}
