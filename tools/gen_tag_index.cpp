// Writes the tagger's index of its built-in word table (Tagger::image), which the build
// compiles into the program so that a run does not make it at start-up.
//
//   gen_tag_index OUTPUT
#include <fstream>
#include <iostream>

#include "grammar/grammar.h"
#include "grammar/tag_image.h"

namespace mendwise::grammar {

// This tool makes the index, so it has none to take.
std::string_view builtin_tag_image() { return {}; }

}  // namespace mendwise::grammar

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: gen_tag_index OUTPUT\n";
    return 2;
  }
  const std::string image = mendwise::grammar::Tagger::builtin().image();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(image.data(), static_cast<std::streamsize>(image.size()));
  out.close();
  if (!out) {
    std::cerr << "gen_tag_index: cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
