// Lists the tortured phrases found in files: one line per phrase, file, byte offset, the
// phrase as written, the term and whether the term appears intact elsewhere in the file.
#include <fstream>
#include <iostream>
#include <sstream>

#include "document/document.h"
#include "rewriting/tortured.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: tortured_scan FILE...\n";
    return 2;
  }
  std::size_t total = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::cerr << "tortured_scan: cannot read " << argv[i] << "\n";
      return 1;
    }
    std::stringstream s;
    s << in.rdbuf();
    const std::string text = s.str();
    const mendwise::Document document(text);
    for (const auto& p : mendwise::find_tortured_phrases(document)) {
      std::string written = text.substr(p.offset, p.length);
      for (char& c : written) {
        if (c == '\n' || c == '\t') c = ' ';
      }
      std::cout << argv[i] << '\t' << p.offset << '\t' << written << '\t' << p.term << '\t'
                << (p.confident ? "confident" : "-") << '\n';
      ++total;
    }
  }
  std::cerr << total << " phrases\n";
  return 0;
}
