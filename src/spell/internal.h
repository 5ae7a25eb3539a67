// The spell checker's bit-sliced first test, shared with its tests.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/simd.h"

namespace mendwise::spell_detail {

// The "present" halves of the signatures of a group are also kept bit-sliced: blocks of 256
// words, and per block 32 slices of 256 bits (four 64-bit words), slice k holding bit k of
// every word's "present" bits.
constexpr std::size_t kBlockWords = 256;
constexpr std::size_t kBlockSlices = 32 * 4;  // 64-bit words per block

/// Which of a block's 256 words have "present" bits within `bound` (1 or 2) of the query's `q`
/// in both directions (at most `bound` of the query's bits missing, at most `bound` extra):
/// four 64-bit masks, word i of the block at bit i % 64 of near[i / 64]. The slices of bits
/// outside `used` must be empty (they need not be read).
void near_block_plain(const std::uint64_t* slices, std::uint32_t q, std::uint32_t used, int bound,
                      std::uint64_t near[4]);
#if MENDWISE_X86_VECTORS
/// The same with AVX2; only for processors that have it.
void near_block_avx2(const std::uint64_t* slices, std::uint32_t q, std::uint32_t used, int bound,
                     std::uint64_t near[4]);
#endif

}  // namespace mendwise::spell_detail
