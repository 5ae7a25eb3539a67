// Writes the search index of the built-in word list (SpellChecker::index_image), which the
// build compiles into the program so that a run does not make it at start-up.
//
//   gen_spell_index OUTPUT
#include <fstream>
#include <iostream>

#include "spell/spell.h"

namespace mendwise {

// This tool makes the index, so it has none to take.
std::string_view builtin_index_image() { return {}; }

}  // namespace mendwise

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_spell_index OUTPUT\n";
    return 2;
  }
  const std::string image = mendwise::SpellChecker().index_image();
  if (image.empty()) {
    std::cerr << "gen_spell_index: the built-in word list cannot have an index image\n";
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::cerr << "gen_spell_index: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
