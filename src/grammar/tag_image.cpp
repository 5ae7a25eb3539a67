// The tagger's index of its built-in word table, made at build time by tools/gen_tag_index.cpp
// and compiled into the program: the build rebuilds this file whenever the index changes.
#include "grammar/tag_image.h"

#include "common/embed.h"

namespace mendwise::grammar {

MENDWISE_EMBED_PATH(tag_index, MENDWISE_GENERATED_DIR "/tag_index.bin")

std::string_view builtin_tag_image() { return tag_index(); }

}  // namespace mendwise::grammar
