// The SSE2 lane arithmetic both kinds of span kernels share (the sprite
// blits of model/pixel_kernels_sse2.cpp and the coverage spans of
// raster/span_kernels_sse2.cpp): pixels unpacked to 16-bit lanes, two to a
// register, in blue, green, red, alpha order. The integer results are those
// of the general kernels (pixels::Mul255 and the composite rules).
//
// Include it only from a file built for SSE2 by its target pragma, after the
// pragma: the functions below are then built for SSE2 in every file that has
// them, and no other file has them.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

// The helpers are small and called in the inner loops; GCC leaves some of
// them out of line at -O2, which costs a call per pixel.
#if defined(__GNUC__) || defined(__clang__)
#define MOTES_SIMD_INLINE inline __attribute__((always_inline))
#else
#define MOTES_SIMD_INLINE inline
#endif

namespace motes::pixels::lanes {

// round(a·b/255) in each 16-bit lane: with t = a·b + 128 (at most 65153),
// (t · 257) >> 16 is (t + (t >> 8)) >> 8 for every t below 2^16 (write
// t = 256q + r: both are q + floor((q + r) / 256), the extra r / 65536 of
// the first never reaching the next integer), and one high multiply.
MOTES_SIMD_INLINE __m128i Mul255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(257));
}

// Each pixel's alpha in all four of its lanes.
MOTES_SIMD_INLINE __m128i BroadcastAlpha(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// The alpha lanes of two pixels.
MOTES_SIMD_INLINE __m128i AlphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

// Colour of two premultiplied samples over (or added to) two frame pixels,
// all in 16-bit lanes; the frame's alpha lanes are kept as they were.
template <bool kAdd>
MOTES_SIMD_INLINE __m128i CompositeColour(__m128i d16, __m128i s16) {
  __m128i result;
  if constexpr (kAdd) {
    result = _mm_min_epi16(_mm_add_epi16(d16, s16), _mm_set1_epi16(255));
  } else {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), BroadcastAlpha(s16));
    result = _mm_add_epi16(s16, Mul255x8(d16, inv));
  }
  return _mm_or_si128(_mm_andnot_si128(AlphaLanes(), result), _mm_and_si128(AlphaLanes(), d16));
}

}  // namespace motes::pixels::lanes

#endif
