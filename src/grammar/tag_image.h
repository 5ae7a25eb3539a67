// The tagger's index of its built-in word table, made at build time (tools/gen_tag_index.cpp).
#pragma once

#include <string_view>

namespace mendwise::grammar {

/// The index image compiled into the program; empty in the tool that makes it.
std::string_view builtin_tag_image();

}  // namespace mendwise::grammar
