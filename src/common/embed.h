// Data files compiled into the program with the assembler's .incbin, so that large files
// (the word list) cost nothing at compile time. MENDWISE_SOURCE_DIR comes from the build.
#pragma once

#include <cstddef>
#include <string_view>

#define MENDWISE_EMBED_STR2(x) #x
#define MENDWISE_EMBED_STR(x) MENDWISE_EMBED_STR2(x)

/// Defines `std::string_view name()` over the bytes of `file` (relative to the source root).
#define MENDWISE_EMBED(name, file) MENDWISE_EMBED_PATH(name, MENDWISE_SOURCE_DIR "/" file)

/// The same for a file given by its full path (a file made by the build).
#define MENDWISE_EMBED_PATH(name, path)                                                            \
  __asm__(                                                                                         \
      ".pushsection .rodata\n"                                                                     \
      ".balign 16\n"                                                                               \
      "mendwise_embed_" #name                                                                      \
      "_begin:\n"                                                                                  \
      ".incbin \"" path                                                                            \
      "\"\n"                                                                                       \
      "mendwise_embed_" #name                                                                      \
      "_end:\n"                                                                                    \
      ".byte 0\n"                                                                                  \
      ".popsection\n");                                                                            \
  extern "C" const char mendwise_embed_##name##_begin[] __asm__("mendwise_embed_" #name "_begin"); \
  extern "C" const char mendwise_embed_##name##_end[] __asm__("mendwise_embed_" #name "_end");     \
  static std::string_view name() {                                                                 \
    return std::string_view(                                                                       \
        mendwise_embed_##name##_begin,                                                             \
        static_cast<std::size_t>(mendwise_embed_##name##_end - mendwise_embed_##name##_begin));    \
  }
