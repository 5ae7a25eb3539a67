// The built-in word list's search index, made at build time by tools/gen_spell_index.cpp and
// compiled into the program: the build rebuilds this file whenever the index changes.
#include "common/embed.h"
#include "spell/spell.h"

namespace mendwise {

MENDWISE_EMBED_PATH(spell_index, MENDWISE_GENERATED_DIR "/spell_index.bin")

std::string_view builtin_index_image() { return spell_index(); }

}  // namespace mendwise
