// The built-in word list, compiled into the program with the assembler's .incbin: the build
// rebuilds this file whenever src/spell/words.txt changes (scripts/gen-words makes that file).
#include "common/embed.h"
#include "spell/spell.h"

namespace mendwise {

MENDWISE_EMBED(words_txt, "src/spell/words.txt")

std::string_view builtin_word_list() { return words_txt(); }

}  // namespace mendwise
