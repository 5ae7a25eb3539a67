// The few vector operations the byte scans use, 16 bytes at a time, with a plain fallback.
// MENDWISE_X86_VECTORS is 1 where the SSE2 form and the AVX2 paths (chosen at run time, by
// what the processor has) are compiled: on x86-64 unless the build asks for the plain code
// everywhere (MENDWISE_SCALAR, the CMake option of that name). Elsewhere the same scans run
// over the plain form, which the compiler may vectorise itself.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && !defined(MENDWISE_SCALAR)
#define MENDWISE_X86_VECTORS 1
#include <immintrin.h>
#else
#define MENDWISE_X86_VECTORS 0
#endif

namespace mendwise::simd {

#if MENDWISE_X86_VECTORS

/// 16 bytes; comparisons give 0xFF in the lanes where they hold, 0 elsewhere.
struct Bytes16 {
  __m128i v;
  static Bytes16 load(const unsigned char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
  }
  static Bytes16 splat(unsigned char b) { return {_mm_set1_epi8(static_cast<char>(b))}; }
  static Bytes16 zero() { return {_mm_setzero_si128()}; }
  friend Bytes16 operator|(Bytes16 a, Bytes16 b) { return {_mm_or_si128(a.v, b.v)}; }
  friend Bytes16 operator&(Bytes16 a, Bytes16 b) { return {_mm_and_si128(a.v, b.v)}; }
  /// The lanes equal to `b`'s.
  Bytes16 eq(Bytes16 b) const { return {_mm_cmpeq_epi8(v, b.v)}; }
  /// The lanes of `b` where this is zero (~this & b).
  Bytes16 andnot(Bytes16 b) const { return {_mm_andnot_si128(v, b.v)}; }
  /// The lanes in [lo, hi], for lo > 0 and hi < 0x7F (bytes from 0x80 up are outside).
  Bytes16 within(unsigned char lo, unsigned char hi) const {
    return {_mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(lo - 1))),
                          _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(hi + 1))))};
  }
  /// Bit i set where lane i has its top bit.
  unsigned mask() const { return static_cast<unsigned>(_mm_movemask_epi8(v)); }
};

#else

struct Bytes16 {
  unsigned char b[16];
  static Bytes16 load(const unsigned char* p) {
    Bytes16 r;
    std::memcpy(r.b, p, 16);
    return r;
  }
  static Bytes16 splat(unsigned char x) {
    Bytes16 r;
    std::memset(r.b, x, 16);
    return r;
  }
  static Bytes16 zero() { return splat(0); }
  friend Bytes16 operator|(Bytes16 a, Bytes16 b) {
    for (int i = 0; i < 16; ++i) a.b[i] |= b.b[i];
    return a;
  }
  friend Bytes16 operator&(Bytes16 a, Bytes16 b) {
    for (int i = 0; i < 16; ++i) a.b[i] &= b.b[i];
    return a;
  }
  Bytes16 eq(Bytes16 o) const {
    Bytes16 r;
    for (int i = 0; i < 16; ++i) r.b[i] = b[i] == o.b[i] ? 0xFF : 0;
    return r;
  }
  Bytes16 andnot(Bytes16 o) const {
    Bytes16 r;
    for (int i = 0; i < 16; ++i) r.b[i] = static_cast<unsigned char>(~b[i] & o.b[i]);
    return r;
  }
  Bytes16 within(unsigned char lo, unsigned char hi) const {
    Bytes16 r;
    for (int i = 0; i < 16; ++i) r.b[i] = b[i] >= lo && b[i] <= hi ? 0xFF : 0;
    return r;
  }
  unsigned mask() const {
    unsigned m = 0;
    for (int i = 0; i < 16; ++i) m |= static_cast<unsigned>(b[i] >> 7) << i;
    return m;
  }
};

#endif

/// True when the AVX2 paths are compiled and the processor has AVX2.
inline bool have_avx2() {
#if MENDWISE_X86_VECTORS
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
#else
  return false;
#endif
}

}  // namespace mendwise::simd
