// SSE2 span kernels: four pixels a step, in 16-bit lanes (Mul255 needs at
// most 65153 + 254), the integer arithmetic of the general kernels. Under
// the alpha-keeping ops a group whose frame pixels are not all opaque is
// composited pixel by pixel by the general rules. A mask of 0, or a scaled
// source of 0, composites to the unchanged pixel under kOver and kAdd
// (d + Mul255(d, 255) = d), so those need no test of their own.
#include "raster/span_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cstring>
#include <emmintrin.h>

// As in model/pixel_kernels_sse2.cpp: the kernels are built for SSE2 by the
// pragma, and the installer, built for the baseline, asks the processor
// first (32-bit x86 does not promise SSE2).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

// After the pragma, so that the shared lane helpers are built for SSE2 here.
#include "model/pixel_lanes_sse2.h"

namespace motes::raster {

namespace {

using pixels::Op;

using pixels::lanes::AlphaLanes;
using pixels::lanes::BroadcastAlpha;
using pixels::lanes::CompositeColour;
using pixels::lanes::Mul255x8;

// Mask bytes m0..m3 as 16-bit lanes, each repeated for the four channels
// of its pixel: (m0 x4, m1 x4) and (m2 x4, m3 x4).
inline void MaskLanes(uint32_t m4, __m128i* low, __m128i* high) {
  __m128i m = _mm_cvtsi32_si128(static_cast<int32_t>(m4));
  m = _mm_unpacklo_epi8(m, m);
  m = _mm_unpacklo_epi16(m, m);
  *low = _mm_unpacklo_epi8(m, _mm_setzero_si128());
  *high = _mm_unpackhi_epi8(m, _mm_setzero_si128());
}

// One pixel by the general rules.
template <Op kOp>
inline void CompositeOne(uint8_t* d, const uint8_t* colour, uint32_t m) {
  if (m == 0) return;
  uint32_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = pixels::Mul255(colour[c], m);
  if (s[3] == 0) return;
  pixels::CompositePixel<kOp>(d, s);
}

// Four pixels at `d` (16 bytes) with their four mask bytes `m4`; `colour`
// is the solid colour, or the four pixels' colours.
template <Op kOp, bool kShaded>
inline void Group(uint8_t* d, uint32_t m4, const uint8_t* mask, const uint8_t* colour, __m128i solid16,
                  uint32_t solidWord, bool storeOpaque) {
  constexpr bool kAdd = kOp == Op::kAdd || kOp == Op::kAddAlpha;
  constexpr bool kKeepsAlpha = kOp == Op::kOverAlpha || kOp == Op::kAddAlpha;
  const __m128i zero = _mm_setzero_si128();
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  if constexpr (kKeepsAlpha) {
    // Opaque frame pixels: the plain op gives the same bytes.
    const __m128i opaque = _mm_cmpeq_epi8(_mm_and_si128(dv, alphaBytes), alphaBytes);
    if ((_mm_movemask_epi8(opaque) & 0x8888) != 0x8888) {
      for (int32_t k = 0; k < 4; ++k) CompositeOne<kOp>(d + k * 4, kShaded ? colour + k * 4 : colour, mask[k]);
      return;
    }
  }
  if (storeOpaque && m4 == 0xFFFFFFFFu) {
    const __m128i s = _mm_set1_epi32(static_cast<int32_t>(solidWord));
    const __m128i kept = _mm_or_si128(_mm_andnot_si128(alphaBytes, s), _mm_and_si128(alphaBytes, dv));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), kept);
    return;
  }
  __m128i mLow, mHigh;
  MaskLanes(m4, &mLow, &mHigh);
  __m128i sLow, sHigh;
  if constexpr (kShaded) {
    const __m128i cv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colour));
    sLow = Mul255x8(_mm_unpacklo_epi8(cv, zero), mLow);
    sHigh = Mul255x8(_mm_unpackhi_epi8(cv, zero), mHigh);
  } else {
    sLow = Mul255x8(solid16, mLow);
    sHigh = Mul255x8(solid16, mHigh);
  }
  const __m128i rLow = CompositeColour<kAdd>(_mm_unpacklo_epi8(dv, zero), sLow);
  const __m128i rHigh = CompositeColour<kAdd>(_mm_unpackhi_epi8(dv, zero), sHigh);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(rLow, rHigh));
}

template <Op kOp, bool kShaded>
void Span(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t* colour) {
  constexpr bool kAdd = kOp == Op::kAdd || kOp == Op::kAddAlpha;
  __m128i solid16 = _mm_setzero_si128();
  uint32_t solidWord = 0;
  if constexpr (!kShaded) {
    std::memcpy(&solidWord, colour, 4);
    const __m128i one = _mm_cvtsi32_si128(static_cast<int32_t>(solidWord));
    solid16 = _mm_unpacklo_epi8(_mm_unpacklo_epi32(one, one), _mm_setzero_si128());
  }
  const bool storeOpaque = !kShaded && !kAdd && colour[3] == 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    uint32_t m4;
    std::memcpy(&m4, mask + i, 4);
    if (m4 == 0) continue;
    Group<kOp, kShaded>(target + static_cast<std::ptrdiff_t>(i) * 4, m4, mask + i,
                        kShaded ? colour + static_cast<std::ptrdiff_t>(i) * 4 : colour, solid16, solidWord,
                        storeOpaque);
  }
  if (i == count) return;
  // The last one to three pixels through a block of four whose other lanes
  // have a mask of 0 (which leaves them as they are).
  const int32_t rest = count - i;
  uint8_t* d = target + static_cast<std::ptrdiff_t>(i) * 4;
  const uint8_t* c = kShaded ? colour + static_cast<std::ptrdiff_t>(i) * 4 : colour;
  // The padding lanes are opaque, so that the alpha-keeping ops stay on
  // the vector path when the frame's pixels are.
  alignas(16) uint32_t pixels[4] = {0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
  alignas(16) uint32_t colours[4] = {0, 0, 0, 0};
  uint8_t masks[4] = {0, 0, 0, 0};
  // Fixed-size copies (a loop of them would be turned into a library call).
  switch (rest) {
    case 3:
      std::memcpy(&pixels[2], d + 8, 4);
      if constexpr (kShaded) std::memcpy(&colours[2], c + 8, 4);
      masks[2] = mask[i + 2];
      [[fallthrough]];
    case 2:
      std::memcpy(&pixels[1], d + 4, 4);
      if constexpr (kShaded) std::memcpy(&colours[1], c + 4, 4);
      masks[1] = mask[i + 1];
      [[fallthrough]];
    default:
      std::memcpy(&pixels[0], d, 4);
      if constexpr (kShaded) std::memcpy(&colours[0], c, 4);
      masks[0] = mask[i];
  }
  uint32_t m4;
  std::memcpy(&m4, masks, 4);
  if (m4 == 0) return;
  Group<kOp, kShaded>(reinterpret_cast<uint8_t*>(pixels), m4, masks,
                      kShaded ? reinterpret_cast<const uint8_t*>(colours) : colour, solid16, solidWord, storeOpaque);
  switch (rest) {
    case 3:
      std::memcpy(d + 8, &pixels[2], 4);
      [[fallthrough]];
    case 2:
      std::memcpy(d + 4, &pixels[1], 4);
      [[fallthrough]];
    default:
      std::memcpy(d, &pixels[0], 4);
  }
}

template <Op kOp>
void Solid(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t colour[4]) {
  Span<kOp, false>(target, count, mask, colour);
}

template <Op kOp>
void Shaded(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t* colours) {
  Span<kOp, true>(target, count, mask, colours);
}

}  // namespace

}  // namespace motes::raster

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace motes::raster {

void InstallSse2SpanKernels(SpanKernelTable& table) {
#if defined(__i386__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return;
#endif
  table.solid[0] = Solid<pixels::Op::kOver>;
  table.solid[1] = Solid<pixels::Op::kAdd>;
  table.solid[2] = Solid<pixels::Op::kOverAlpha>;
  table.solid[3] = Solid<pixels::Op::kAddAlpha>;
  table.shaded[0] = Shaded<pixels::Op::kOver>;
  table.shaded[1] = Shaded<pixels::Op::kAdd>;
  table.shaded[2] = Shaded<pixels::Op::kOverAlpha>;
  table.shaded[3] = Shaded<pixels::Op::kAddAlpha>;
}

}  // namespace motes::raster

#else

namespace motes::raster {
void InstallSse2SpanKernels(SpanKernelTable&) {}
}  // namespace motes::raster

#endif
