// AVX2 kernels: the integer arithmetic of the general kernels, eight target
// pixels a step. The rotated bilinear span of premultiplied sources (what
// every turning sprite of a render draws through) reads the four taps of
// eight pixels, mixes each pixel's left and right taps by its horizontal
// weight in one multiply-add of bytes (128·left + (right − left)·wx, at
// most 255 · 128: exact in 16 bits), then the two rows by the vertical
// weight into 32-bit sums: SampleBilinear's four products summed in another
// order, so the sums and their rounding ((sum + 2^13) >> 14) agree. The taps
// are read with plain loads, two pixels' pairs to an SSE register: on the
// development machine (Zen 5) that beat the gather instructions.
#include "model/pixel_kernels_avx2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "model/pixel_kernels_sse2.h"

// Built for AVX2 by the pragma (the rest of the module for its baseline);
// installed only where the processor has it.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#if defined(__GNUC__) || defined(__clang__)
#define MOTES_AVX2_INLINE inline __attribute__((always_inline))
#else
#define MOTES_AVX2_INLINE inline
#endif

namespace motes::pixels {

namespace {

// round(a·b/255) in each 16-bit lane (the SSE2 kernels' Mul255x8, which
// holds for every a·b + 128 below 2^16).
MOTES_AVX2_INLINE __m256i Mul255x16(__m256i a, __m256i b) {
  const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
}

MOTES_AVX2_INLINE __m256i AlphaLanes() { return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0); }

// Colour of four premultiplied samples over (or added to) four frame
// pixels, 16-bit lanes; the frame's alpha lanes kept.
template <bool kAdd>
MOTES_AVX2_INLINE __m256i CompositeColour(__m256i d16, __m256i s16) {
  __m256i result;
  if constexpr (kAdd) {
    result = _mm256_min_epi16(_mm256_add_epi16(d16, s16), _mm256_set1_epi16(255));
  } else {
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    result = _mm256_add_epi16(s16, Mul255x16(d16, _mm256_sub_epi16(_mm256_set1_epi16(255), alpha)));
  }
  return _mm256_blendv_epi8(result, d16, AlphaLanes());
}

// Each pixel's left and right taps (one 64-bit lane each: left pixel's
// bytes, then right's) mixed by the pixel's horizontal weight w:
// 128·left + (right − left)·w per channel, four 16-bit lanes per pixel.
// `weights` holds (−w, w) as signed bytes in every 16-bit lane of the
// pixel's 64 bits.
MOTES_AVX2_INLINE __m256i MixColumns(__m256i pairs, __m256i weights) {
  // Per pixel: left.b, right.b, left.g, right.g, … (within each lane).
  const __m256i order = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6, 3, 7,
                                         8, 12, 9, 13, 10, 14, 11, 15);
  const __m256i side = _mm256_shuffle_epi8(pairs, order);
  const __m256i left = _mm256_slli_epi16(_mm256_and_si256(side, _mm256_set1_epi16(0x00FF)), 7);
  return _mm256_add_epi16(left, _mm256_maddubs_epi16(side, weights));
}

// The (−w, w) byte weights of four pixels, w the weight bits of their
// 16.16 coordinates (32-bit lanes 0 to 3 of `coordinates`), each pixel's in
// its 64-bit lane.
MOTES_AVX2_INLINE __m256i ColumnWeights(__m128i coordinates) {
  const __m256i w = _mm256_cvtepu32_epi64(_mm_and_si128(_mm_srli_epi32(coordinates, 9), _mm_set1_epi32(0x7F)));
  const __m256i pair = _mm256_or_si256(
      _mm256_slli_epi64(w, 8), _mm256_and_si256(_mm256_sub_epi64(_mm256_setzero_si256(), w), _mm256_set1_epi64x(0xFF)));
  const __m256i spread =
      _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9, 0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
  return _mm256_shuffle_epi8(pair, spread);
}

// Four pixels' samples (16-bit lanes: pixels 0 and 1 in the low lane, 2
// and 3 in the high) from their column mixes of the top and bottom rows
// and their vertical weight pairs (128 − wy) | wy << 16 (32-bit lanes 0 to
// 3 of `rows`).
MOTES_AVX2_INLINE __m256i MixRows(__m256i top, __m256i bottom, __m256i rowPairs) {
  // unpacklo: pixels 0 and 2 (channel by channel, top then bottom);
  // unpackhi: pixels 1 and 3.
  const __m256i even = _mm256_unpacklo_epi16(top, bottom), odd = _mm256_unpackhi_epi16(top, bottom);
  const __m256i evenWeights = _mm256_permutevar8x32_epi32(rowPairs, _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2));
  const __m256i oddWeights = _mm256_permutevar8x32_epi32(rowPairs, _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3));
  const __m256i half = _mm256_set1_epi32(1 << 13);
  const __m256i a = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(even, evenWeights), half), 14);
  const __m256i b = _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(odd, oddWeights), half), 14);
  return _mm256_packs_epi32(a, b);
}

// The tint in vector form (the SSE2 kernels' Tint, four pixels a lane
// pair): factors, dark colour and bound, in blue, green, red, alpha order.
struct Tint8 {
  __m256i factors;
  __m256i dark;
  __m256i bound;
  bool walk;
};

inline Tint8 MakeTint8(const PixelTint& t) {
  Tint8 v;
  const uint8_t* f = t.factors;
  v.factors =
      _mm256_setr_epi16(f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3]);
  const auto d = [&t](int c) { return static_cast<int16_t>(t.dark[c]); };
  v.dark = _mm256_setr_epi16(d(0), d(1), d(2), 0, d(0), d(1), d(2), 0, d(0), d(1), d(2), 0, d(0), d(1), d(2), 0);
  const auto b = static_cast<int16_t>(t.darkBound < 0 ? 0 : t.darkBound > 255 ? 255 : t.darkBound);
  v.bound = _mm256_setr_epi16(b, b, b, 0x7FFF, b, b, b, 0x7FFF, b, b, b, 0x7FFF, b, b, b, 0x7FFF);
  v.walk = t.darkBound >= 0;
  return v;
}

// Four straight pixels (16-bit lanes) recoloured as TintPixel does:
// scaled by the factors, then those whose colour lanes are all within the
// bound and whose alpha is not 0 take the dark colour.
MOTES_AVX2_INLINE __m256i TintFour(__m256i px16, const Tint8& t) {
  px16 = Mul255x16(px16, t.factors);
  if (!t.walk) return px16;
  const __m256i over = _mm256_subs_epu16(px16, t.bound);
  const __m256i clear = _mm256_and_si256(_mm256_setr_epi16(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1),
                                         _mm256_cmpeq_epi16(px16, _mm256_setzero_si256()));
  const __m256i keep8 = _mm256_packus_epi16(_mm256_or_si256(over, clear), _mm256_setzero_si256());
  const __m256i dark32 = _mm256_cmpeq_epi32(keep8, _mm256_setzero_si256());
  const __m256i replace = _mm256_andnot_si256(AlphaLanes(), _mm256_unpacklo_epi32(dark32, dark32));
  return _mm256_blendv_epi8(px16, t.dark, replace);
}

// Four pixels (16-bit lanes) of a source of that kind to premultiplied
// samples.
template <Source kSource>
MOTES_AVX2_INLINE __m256i SourceFour(__m256i px16, const Tint8& t) {
  if constexpr (kSource == Source::kPremultiplied) return px16;
  if constexpr (kSource == Source::kTinted) px16 = TintFour(px16, t);
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(px16, 0xFF), 0xFF);
  const __m256i factor = _mm256_blendv_epi8(alpha, _mm256_set1_epi16(255), AlphaLanes());
  return Mul255x16(px16, factor);
}

// SampleScales of a span in 16-bit lanes.
template <Source kSource>
inline __m256i ScaleLanes8(const PixelTint& tint, uint8_t alpha, bool* full) {
  uint32_t v[4];
  SampleScales<kSource>(tint, alpha, v);
  *full = v[0] == 255 && v[1] == 255 && v[2] == 255 && v[3] == 255;
  const auto l = [&v](int c) { return static_cast<int16_t>(v[c]); };
  return _mm256_setr_epi16(l(0), l(1), l(2), l(3), l(0), l(1), l(2), l(3), l(0), l(1), l(2), l(3), l(0), l(1), l(2),
                           l(3));
}

// Eight source pixels of a nearest span (one register, straight or
// premultiplied bytes) composited into the eight target pixels at d.
template <Op kOp, Source kSource>
MOTES_AVX2_INLINE void CompositeEight(uint8_t* d, __m256i src, const Tint8& tint, __m256i scales, bool full) {
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  // Eight transparent pixels change nothing, whatever the tint.
  if (_mm256_testz_si256(src, alphaBytes)) return;
  const __m256i zero = _mm256_setzero_si256();
  // Unpacked per lane: pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, as the frame's.
  __m256i lo = SourceFour<kSource>(_mm256_unpacklo_epi8(src, zero), tint);
  __m256i hi = SourceFour<kSource>(_mm256_unpackhi_epi8(src, zero), tint);
  if (!full) {
    lo = Mul255x16(lo, scales);
    hi = Mul255x16(hi, scales);
  }
  const __m256i frame = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
  constexpr bool kAdd = kOp == Op::kAdd;
  const __m256i outLo = CompositeColour<kAdd>(_mm256_unpacklo_epi8(frame, zero), lo);
  const __m256i outHi = CompositeColour<kAdd>(_mm256_unpackhi_epi8(frame, zero), hi);
  // A sample whose alpha came out 0 has colour 0 and leaves its pixel as
  // it was (over and add alike).
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_packus_epi16(outLo, outHi));
}

template <Op kOp, Source kSource>
void NearestUnitSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                     const PixelTint& tintBytes, uint8_t alpha) {
  const Tint8 tint = MakeTint8(tintBytes);
  bool full;
  const __m256i scales = ScaleLanes8<kSource>(tintBytes, alpha, &full);
  const uint8_t* p = sourceRow + columns[0];
  int32_t i = 0;
  for (; i + 8 <= count; i += 8, p += 32, target += 32) {
    CompositeEight<kOp, kSource>(target, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), tint, scales, full);
  }
  if (i < count) {
    KernelsOf(KernelSet::kSse2)
        .nearest[static_cast<int>(kSource)][static_cast<int>(kOp)][0](target, count - i, sourceRow, columns + i,
                                                                      tintBytes, alpha);
  }
}

template <Op kOp, Source kSource>
void NearestScaledSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                       const PixelTint& tintBytes, uint8_t alpha) {
  const Tint8 tint = MakeTint8(tintBytes);
  bool full;
  const __m256i scales = ScaleLanes8<kSource>(tintBytes, alpha, &full);
  const auto* base = reinterpret_cast<const int*>(sourceRow);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8, target += 32) {
    const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + i));
    CompositeEight<kOp, kSource>(target, _mm256_i32gather_epi32(base, offsets, 1), tint, scales, full);
  }
  if (i < count) {
    KernelsOf(KernelSet::kSse2)
        .nearest[static_cast<int>(kSource)][static_cast<int>(kOp)][1](target, count - i, sourceRow, columns + i,
                                                                      tintBytes, alpha);
  }
}

// Nearest sampled spans (axis-aligned with every tap inside, or rotated
// with taps anywhere): the run of pixels inside the source eight at a time
// (pixels outside draw nothing), what follows it by the SSE2 kernel.
template <Op kOp, Source kSource, bool kRotated>
void NearestSampledSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                        int64_t dv, const PixelTint& tintBytes, uint8_t alpha) {
  const KernelTable& sse2 = KernelsOf(KernelSet::kSse2);
  const int t = static_cast<int>(kSource), nearest = static_cast<int>(Filter::kNearest), o = static_cast<int>(kOp);
  const SampledSpanFn rest = kRotated ? sse2.sampledRotated[t][nearest][o] : sse2.sampledInside[t][nearest][o];
  const int64_t uHi = static_cast<int64_t>(source.width) * 65536 - 1;
  const int64_t vHi = static_cast<int64_t>(source.height) * 65536 - 1;
  auto inside = [&](int64_t pu, int64_t pv) {
    return static_cast<uint64_t>(pu) <= static_cast<uint64_t>(uHi) &&
           static_cast<uint64_t>(pv) <= static_cast<uint64_t>(vHi);
  };
  int32_t i = 0;
  if constexpr (kRotated) {
    for (; i < count && !inside(u, v); ++i, u += du, v += dv) target += 4;
  }
  const Tint8 tint = MakeTint8(tintBytes);
  bool full;
  const __m256i scales = ScaleLanes8<kSource>(tintBytes, alpha, &full);
  const int64_t du7 = 7 * du, dv7 = 7 * dv;
  // Offsets of the eight pixels from their coordinates' low 32 bits (exact
  // inside sources below 2^15 pixels a side and 2^31 bytes), read by one
  // gather.
  const bool narrow = source.width < (1 << 15) && source.height < (1 << 15) && source.stride > 0 &&
                      static_cast<int64_t>(source.height) * source.stride < (int64_t{1} << 31);
  if (narrow && i + 8 <= count && inside(u, v) && inside(u + du7, v + dv7)) {
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i uLow = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)),
                                    _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int32_t>(du))));
    __m256i vLow = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                                    _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int32_t>(dv))));
    const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(8 * du));
    const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dv));
    const __m256i stride = _mm256_set1_epi32(static_cast<int32_t>(source.stride));
    const auto* base = reinterpret_cast<const int*>(source.bits);
    for (; i + 8 <= count && inside(u, v) && inside(u + du7, v + dv7); i += 8, target += 32, u += 8 * du, v += 8 * dv,
                                                                       uLow = _mm256_add_epi32(uLow, uStep),
                                                                       vLow = _mm256_add_epi32(vLow, vStep)) {
      const __m256i offsets = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(vLow, 16), stride),
                                               _mm256_slli_epi32(_mm256_srli_epi32(uLow, 16), 2));
      CompositeEight<kOp, kSource>(target, _mm256_i32gather_epi32(base, offsets, 1), tint, scales, full);
    }
  }
  for (; i + 8 <= count && inside(u, v) && inside(u + du7, v + dv7); i += 8, target += 32, u += 8 * du, v += 8 * dv) {
    int32_t words[8];
    for (int k = 0; k < 8; ++k) std::memcpy(&words[k], source.Pixel((u + k * du) >> 16, (v + k * dv) >> 16), 4);
    CompositeEight<kOp, kSource>(target, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(words)), tint, scales,
                                 full);
  }
  if (i < count) rest(target, count - i, source, u, v, du, dv, tintBytes, alpha);
}

// The axis-aligned bilinear span of premultiplied pixels at mild scales
// (du up to two source pixels; every tap inside): the vertical mixes of
// the columns a chunk of 64 target pixels reads are made once (eight
// columns a step, exact in 16 bits), then each target pixel's two columns
// are mixed by its own horizontal weight, eight pixels a step; the chunk's
// last pixels, fewer than eight, go to the SSE2 kernel.
template <Op kOp>
void ScaledInsideAligned(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                         int64_t dv, const PixelTint& tint, uint8_t alpha, SampledSpanFn rest) {
  constexpr int32_t kChunk = 64;
  // Columns a chunk reads: at most 2·64 + 2, rounded up to whole steps.
  constexpr int32_t kColumns = 2 * kChunk + 16;
  alignas(32) int16_t mixes[kColumns * 4];
  const uint8_t* row0 = source.Pixel(0, v >> 16);
  const uint8_t* row1 = row0 + source.stride;
  const auto wy = static_cast<int16_t>((v >> 9) & 0x7F);
  const __m256i topWeight = _mm256_set1_epi16(static_cast<int16_t>(128 - wy));
  const __m256i bottomWeight = _mm256_set1_epi16(wy);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << 13);
  bool full;
  const __m256i scales = ScaleLanes8<Source::kPremultiplied>(tint, alpha, &full);
  const __m128i zero128 = _mm_setzero_si128();
  while (count >= 8) {
    const int32_t n = count < kChunk ? count & ~7 : kChunk;
    const int64_t first = u >> 16;
    // The last column read: the right column of the chunk's last pixel,
    // inside the source (the span's taps are).
    const int64_t last = ((u + (n - 1) * du) >> 16) + 1;
    const int32_t width = static_cast<int32_t>(last - first + 1);
    const uint8_t* top = row0 + first * 4;
    const uint8_t* bottom = row1 + first * 4;
    int32_t k = 0;
    for (; k + 8 <= width; k += 8) {
      const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * k));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * k));
      const __m256i a = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(t, zero), topWeight),
                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), bottomWeight));
      const __m256i c = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(t, zero), topWeight),
                                         _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), bottomWeight));
      // a: columns 0, 1 | 4, 5; c: 2, 3 | 6, 7.
      _mm256_store_si256(reinterpret_cast<__m256i*>(mixes + 4 * k), _mm256_permute2x128_si256(a, c, 0x20));
      _mm256_store_si256(reinterpret_cast<__m256i*>(mixes + 4 * k + 16), _mm256_permute2x128_si256(a, c, 0x31));
    }
    for (; k < width; ++k) {
      int32_t tw, bw;
      std::memcpy(&tw, top + 4 * k, 4);
      std::memcpy(&bw, bottom + 4 * k, 4);
      const __m128i t16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(tw), zero128);
      const __m128i b16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bw), zero128);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mixes + 4 * k),
                       _mm_add_epi16(_mm_mullo_epi16(t16, _mm256_castsi256_si128(topWeight)),
                                     _mm_mullo_epi16(b16, _mm256_castsi256_si128(bottomWeight))));
    }
    // Pixel p's two columns (16 bytes) as a register lane.
    auto pair = [&](int64_t pu) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixes + 4 * ((pu >> 16) - first)));
    };
    for (int32_t i = 0; i < n; i += 8, target += 32, u += 8 * du) {
      __m128i q[8];
      int32_t w[8];
      for (int32_t j = 0; j < 8; ++j) {
        const int64_t pu = u + j * du;
        q[j] = pair(pu);
        const auto wx = static_cast<int32_t>((pu >> 9) & 0x7F);
        w[j] = (128 - wx) | wx << 16;
      }
      // Pixels j and j + 4 side by side: their sums pack to the frame's
      // unpacked order (0, 1 | 4, 5 and 2, 3 | 6, 7).
      auto sums = [&](int32_t j) {
        const __m256i pairs = _mm256_inserti128_si256(_mm256_castsi128_si256(q[j]), q[j + 4], 1);
        const __m256i weights = _mm256_setr_epi32(w[j], w[j], w[j], w[j], w[j + 4], w[j + 4], w[j + 4], w[j + 4]);
        const __m256i mixed = _mm256_unpacklo_epi16(pairs, _mm256_srli_si256(pairs, 8));
        return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(mixed, weights), half), 14);
      };
      __m256i lo = _mm256_packs_epi32(sums(0), sums(1));
      __m256i hi = _mm256_packs_epi32(sums(2), sums(3));
      if (!full) {
        lo = Mul255x16(lo, scales);
        hi = Mul255x16(hi, scales);
      }
      const __m256i frame = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
      constexpr bool kAdd = kOp == Op::kAdd;
      const __m256i outLo = CompositeColour<kAdd>(_mm256_unpacklo_epi8(frame, zero), lo);
      const __m256i outHi = CompositeColour<kAdd>(_mm256_unpackhi_epi8(frame, zero), hi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_packus_epi16(outLo, outHi));
    }
    count -= n;
  }
  if (count > 0) rest(target, count, source, u, v, du, dv, tint, alpha);
}

// Axis-aligned bilinear span of premultiplied pixels at unit scale (every
// tap inside, as the sampledInside entries are called): target pixel i
// mixes columns x + i and x + i + 1 with one horizontal weight. Eight
// pixels a step: the vertical mixes of their left and right columns
// (t·(128 − wy) + b·wy, exact in 16 bits), then each left-right pair by
// (128 − wx, wx) into 32-bit sums, SampleBilinear's sums in another order.
// Other scales, and what a step of eight leaves, go to the SSE2 kernel.
template <Op kOp>
void BilinearInsideAlignedPremultiplied(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                                        int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
  const SampledSpanFn rest = KernelsOf(KernelSet::kSse2)
                                 .sampledInside[static_cast<int>(Source::kPremultiplied)]
                                               [static_cast<int>(Filter::kBilinear)][static_cast<int>(kOp)];
  if (du <= 0 || du > (int64_t{2} << 16) || count < 8 || source.width >= (1 << 15)) {
    rest(target, count, source, u, v, du, dv, tint, alpha);
    return;
  }
  if (du != (int64_t{1} << 16)) {
    ScaledInsideAligned<kOp>(target, count, source, u, v, du, dv, tint, alpha, rest);
    return;
  }
  const uint8_t* top = source.Pixel(u >> 16, v >> 16);
  const uint8_t* bottom = top + source.stride;
  const auto wy = static_cast<int16_t>((v >> 9) & 0x7F);
  const __m256i topWeight = _mm256_set1_epi16(static_cast<int16_t>(128 - wy));
  const __m256i bottomWeight = _mm256_set1_epi16(wy);
  const int32_t wx = static_cast<int32_t>((u >> 9) & 0x7F);
  const __m256i wxPair = _mm256_set1_epi32((128 - wx) | wx << 16);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i half = _mm256_set1_epi32(1 << 13);
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  bool full;
  const __m256i scales = ScaleLanes8<Source::kPremultiplied>(tint, alpha, &full);
  // Vertical mixes of eight columns, unpacked per lane: columns 0, 1 | 4, 5
  // and 2, 3 | 6, 7, as the frame's pixels.
  auto mix = [&](const __m256i t, const __m256i b, bool high) {
    const __m256i t16 = high ? _mm256_unpackhi_epi8(t, zero) : _mm256_unpacklo_epi8(t, zero);
    const __m256i b16 = high ? _mm256_unpackhi_epi8(b, zero) : _mm256_unpacklo_epi8(b, zero);
    return _mm256_add_epi16(_mm256_mullo_epi16(t16, topWeight), _mm256_mullo_epi16(b16, bottomWeight));
  };
  // The samples of four pixels from their left and right vertical mixes.
  auto samples = [&](__m256i left, __m256i right) {
    const __m256i a =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(left, right), wxPair), half), 14);
    const __m256i b =
        _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(left, right), wxPair), half), 14);
    return _mm256_packs_epi32(a, b);
  };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8, target += 32) {
    const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i));
    const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i));
    const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * i + 4));
    const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * i + 4));
    // Eight transparent 2 × 2 blocks draw nothing.
    if (_mm256_testz_si256(_mm256_or_si256(_mm256_or_si256(t0, b0), _mm256_or_si256(t1, b1)), alphaBytes)) continue;
    __m256i lo = samples(mix(t0, b0, false), mix(t1, b1, false));
    __m256i hi = samples(mix(t0, b0, true), mix(t1, b1, true));
    if (!full) {
      lo = Mul255x16(lo, scales);
      hi = Mul255x16(hi, scales);
    }
    const __m256i frame = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
    constexpr bool kAdd = kOp == Op::kAdd;
    const __m256i outLo = CompositeColour<kAdd>(_mm256_unpacklo_epi8(frame, zero), lo);
    const __m256i outHi = CompositeColour<kAdd>(_mm256_unpackhi_epi8(frame, zero), hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_packus_epi16(outLo, outHi));
  }
  if (i < count) rest(target, count - i, source, u + i * du, v, du, dv, tint, alpha);
}

// Premultiplies (and tints) a row eight pixels a step, the rest by the
// SSE2 kernel: the pass that makes a bilinear sprite's premultiplied window.
void PremultiplyRow(uint8_t* out, const uint8_t* in, int32_t count, const PixelTint& tintBytes) {
  const Tint8 tint = MakeTint8(tintBytes);
  const bool tinted = !tintBytes.Identity();
  const __m256i zero = _mm256_setzero_si256();
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8, in += 32, out += 32) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    // Transparent pixels premultiply to 0 whatever the tint.
    if (_mm256_testz_si256(p, alphaBytes)) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), zero);
      continue;
    }
    const __m256i lo = _mm256_unpacklo_epi8(p, zero), hi = _mm256_unpackhi_epi8(p, zero);
    const __m256i a = tinted ? SourceFour<Source::kTinted>(lo, tint) : SourceFour<Source::kStraight>(lo, tint);
    const __m256i b = tinted ? SourceFour<Source::kTinted>(hi, tint) : SourceFour<Source::kStraight>(hi, tint);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_packus_epi16(a, b));
  }
  if (i < count) KernelsOf(KernelSet::kSse2).premultiply(out, in, count - i, tintBytes);
}

// Rotated bilinear span from premultiplied pixels with their transparent
// border. The run of pixels whose taps all lie inside is drawn eight at a
// time; what is left (the pixels after the run's last group of eight) goes
// to the SSE2 kernel, which decides them the same way. Pixels before the
// run draw nothing (the border).
template <Op kOp>
void BilinearRotatedPremultiplied(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                                  int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
  const SampledSpanFn rest = Sse2BilinearRotatedPremultiplied(kOp);
  // The weights come from the low 32 bits of the coordinates, exact for
  // sources below 2^15 pixels a side.
  if (source.width >= (1 << 15) || source.height >= (1 << 15)) {
    rest(target, count, source, u, v, du, dv, tint, alpha);
    return;
  }
  const int64_t uHi = (static_cast<int64_t>(source.width) - 1) * 65536 - 1;
  const int64_t vHi = (static_cast<int64_t>(source.height) - 1) * 65536 - 1;
  auto inside = [&](int64_t pu, int64_t pv) {
    return uHi >= 0 && vHi >= 0 && static_cast<uint64_t>(pu) <= static_cast<uint64_t>(uHi) &&
           static_cast<uint64_t>(pv) <= static_cast<uint64_t>(vHi);
  };
  int32_t i = 0;
  for (; i < count && !inside(u, v); ++i, u += du, v += dv) target += 4;
  const int64_t du7 = 7 * du, dv7 = 7 * dv;
  if (i + 8 <= count && inside(u + du7, v + dv7)) {
    const __m256i step = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i uLow = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)),
                                    _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int32_t>(du))));
    __m256i vLow = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                                    _mm256_mullo_epi32(step, _mm256_set1_epi32(static_cast<int32_t>(dv))));
    const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(8 * du));
    const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dv));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaBytes = _mm256_set1_epi64x(static_cast<long long>(0xFF000000FF000000ull));
    uint32_t scales[4];
    SampleScales<Source::kPremultiplied>(tint, alpha, scales);
    const auto lane = [&scales](int c) { return static_cast<int16_t>(scales[c]); };
    const __m256i alpha16 = _mm256_set_epi16(lane(3), lane(2), lane(1), lane(0), lane(3), lane(2), lane(1), lane(0),
                                             lane(3), lane(2), lane(1), lane(0), lane(3), lane(2), lane(1), lane(0));
    const bool full = scales[0] == 255 && scales[1] == 255 && scales[2] == 255 && scales[3] == 255;
    for (; i + 8 <= count && inside(u + du7, v + dv7); i += 8, target += 32, u += 8 * du, v += 8 * dv,
                                                       uLow = _mm256_add_epi32(uLow, uStep),
                                                       vLow = _mm256_add_epi32(vLow, vStep)) {
      // Each pixel's top pair and the pair below it, four pixels to a
      // register (loads beat the gather instructions here).
      const uint8_t* p[8];
      for (int k = 0; k < 8; ++k) p[k] = source.Pixel((u + k * du) >> 16, (v + k * dv) >> 16);
      auto quad = [&](int k, std::ptrdiff_t down) {
        const __m128i a = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k] + down))),
                         reinterpret_cast<const double*>(p[k + 1] + down)));
        const __m128i b = _mm_castpd_si128(
            _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[k + 2] + down))),
                         reinterpret_cast<const double*>(p[k + 3] + down)));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
      };
      const __m256i top0 = quad(0, 0), top1 = quad(4, 0), bottom0 = quad(0, source.stride),
                    bottom1 = quad(4, source.stride);
      // Eight transparent 2 × 2 blocks draw nothing.
      const __m256i any = _mm256_or_si256(_mm256_or_si256(top0, top1), _mm256_or_si256(bottom0, bottom1));
      if (_mm256_testz_si256(any, alphaBytes)) continue;
      const __m128i uFirst = _mm256_castsi256_si128(uLow), uSecond = _mm256_extracti128_si256(uLow, 1);
      const __m256i wx0 = ColumnWeights(uFirst), wx1 = ColumnWeights(uSecond);
      const __m256i wy = _mm256_and_si256(_mm256_srli_epi32(vLow, 9), _mm256_set1_epi32(0x7F));
      const __m256i rowPairs = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(128), wy), _mm256_slli_epi32(wy, 16));
      __m256i a = MixRows(MixColumns(top0, wx0), MixColumns(bottom0, wx0), rowPairs);
      __m256i b =
          MixRows(MixColumns(top1, wx1), MixColumns(bottom1, wx1), _mm256_permute2x128_si256(rowPairs, rowPairs, 0x11));
      if (!full) {
        a = Mul255x16(a, alpha16);
        b = Mul255x16(b, alpha16);
      }
      // a: pixels 0, 1 | 2, 3; b: 4, 5 | 6, 7. The frame's eight pixels
      // unpack as 0, 1 | 4, 5 and 2, 3 | 6, 7.
      const __m256i lo = _mm256_permute2x128_si256(a, b, 0x20), hi = _mm256_permute2x128_si256(a, b, 0x31);
      const __m256i frame = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
      constexpr bool kAdd = kOp == Op::kAdd;
      const __m256i outLo = CompositeColour<kAdd>(_mm256_unpacklo_epi8(frame, zero), lo);
      const __m256i outHi = CompositeColour<kAdd>(_mm256_unpackhi_epi8(frame, zero), hi);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), _mm256_packus_epi16(outLo, outHi));
    }
  }
  if (i < count) rest(target, count - i, source, u, v, du, dv, tint, alpha);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

// The opaque-frame ops (the alpha-keeping ones stay SSE2).
template <Op kOp, Source kSource>
void InstallNearest(KernelTable& table) {
  const int t = static_cast<int>(kSource), o = static_cast<int>(kOp), nearest = static_cast<int>(Filter::kNearest);
  table.nearest[t][o][0] = NearestUnitSpan<kOp, kSource>;
  table.nearest[t][o][1] = NearestScaledSpan<kOp, kSource>;
  table.sampledInside[t][nearest][o] = NearestSampledSpan<kOp, kSource, false>;
  table.sampledRotated[t][nearest][o] = NearestSampledSpan<kOp, kSource, true>;
}

template <Source kSource>
void InstallNearestOps(KernelTable& table) {
  InstallNearest<Op::kOver, kSource>(table);
  InstallNearest<Op::kAdd, kSource>(table);
}

}  // namespace

void InstallAvx2Kernels(KernelTable& table) {
  const int t = static_cast<int>(Source::kPremultiplied);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kOver)] = BilinearRotatedPremultiplied<Op::kOver>;
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kAdd)] = BilinearRotatedPremultiplied<Op::kAdd>;
  InstallNearestOps<Source::kStraight>(table);
  InstallNearestOps<Source::kTinted>(table);
  InstallNearestOps<Source::kPremultiplied>(table);
  table.premultiply = PremultiplyRow;
  table.sampledInside[t][bilinear][static_cast<int>(Op::kOver)] = BilinearInsideAlignedPremultiplied<Op::kOver>;
  table.sampledInside[t][bilinear][static_cast<int>(Op::kAdd)] = BilinearInsideAlignedPremultiplied<Op::kAdd>;
}

}  // namespace motes::pixels

#else

namespace motes::pixels {
void InstallAvx2Kernels(KernelTable&) {}
}  // namespace motes::pixels

#endif
