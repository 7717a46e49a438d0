// AVX-512 kernels: the rotated spans sixteen target pixels a step, the
// nearest one of every source kind (tint and dark walk included) and the
// bilinear one of premultiplied sources (the AVX2 kernels' arithmetic:
// each pixel's taps mixed left-right in one byte multiply-add, then
// top-bottom into 32-bit sums, SampleBilinear's sums in another order).
// The taps are read by gathers: at this width they beat plain loads on the
// development machine (Zen 5), where at eight pixels a step loads win.
#include "model/pixel_kernels_avx512.h"

#if defined(__x86_64__) || defined(__i386__)
// GCC 12's own AVX-512 intrinsics start masked operations from undefined
// registers, which its flow analysis reports as maybe uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include <cstdint>

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512bw"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512bw")
#endif

#if defined(__GNUC__) || defined(__clang__)
#define MOTES_AVX512_INLINE inline __attribute__((always_inline))
#else
#define MOTES_AVX512_INLINE inline
#endif

namespace motes::pixels {

namespace {

MOTES_AVX512_INLINE __m512i Mul255x32(__m512i a, __m512i b) {
  const __m512i t = _mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(128));
  return _mm512_mulhi_epu16(t, _mm512_set1_epi16(257));
}

// The alpha lanes of eight pixels in 16-bit lanes.
constexpr __mmask32 kAlphaLanes = 0x88888888u;

template <bool kAdd>
MOTES_AVX512_INLINE __m512i CompositeColour(__m512i d16, __m512i s16) {
  __m512i result;
  if constexpr (kAdd) {
    result = _mm512_min_epi16(_mm512_add_epi16(d16, s16), _mm512_set1_epi16(255));
  } else {
    const __m512i alpha = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(s16, 0xFF), 0xFF);
    result = _mm512_add_epi16(s16, Mul255x32(d16, _mm512_sub_epi16(_mm512_set1_epi16(255), alpha)));
  }
  return _mm512_mask_blend_epi16(kAlphaLanes, result, d16);
}

// Eight pixels' left and right taps (a 64-bit lane each) mixed by their
// horizontal weights: 128·left + (right − left)·w per channel.
MOTES_AVX512_INLINE __m512i MixColumns(__m512i pairs, __m512i weights) {
  const __m512i order = _mm512_set4_epi32(0x0F0B0E0A, 0x0D090C08, 0x07030602, 0x05010400);
  const __m512i side = _mm512_shuffle_epi8(pairs, order);
  const __m512i left = _mm512_slli_epi16(_mm512_and_si512(side, _mm512_set1_epi16(0x00FF)), 7);
  return _mm512_add_epi16(left, _mm512_maddubs_epi16(side, weights));
}

// The (−w, w) byte weights of eight pixels from their 16.16 coordinates
// (32-bit lanes), each pixel's in its 64-bit lane.
MOTES_AVX512_INLINE __m512i ColumnWeights(__m256i coordinates) {
  const __m512i w = _mm512_cvtepu32_epi64(_mm256_and_si256(_mm256_srli_epi32(coordinates, 9), _mm256_set1_epi32(0x7F)));
  const __m512i pair = _mm512_or_si512(_mm512_slli_epi64(w, 8),
                                       _mm512_and_si512(_mm512_sub_epi64(_mm512_setzero_si512(), w), _mm512_set1_epi64(0xFF)));
  const __m512i spread = _mm512_set4_epi32(0x09080908, 0x09080908, 0x01000100, 0x01000100);
  return _mm512_shuffle_epi8(pair, spread);
}

// Eight pixels' samples (pixels 2k and 2k + 1 in 128-bit lane k) from their
// column mixes and their vertical weight pairs (32-bit lanes 0 to 7 of
// `rows`, (128 − wy) | wy << 16).
MOTES_AVX512_INLINE __m512i MixRows(__m512i top, __m512i bottom, __m512i rows) {
  const __m512i even = _mm512_unpacklo_epi16(top, bottom), odd = _mm512_unpackhi_epi16(top, bottom);
  const __m512i evenWeights =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6), rows);
  const __m512i oddWeights =
      _mm512_permutexvar_epi32(_mm512_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7), rows);
  const __m512i half = _mm512_set1_epi32(1 << 13);
  const __m512i a = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(even, evenWeights), half), 14);
  const __m512i b = _mm512_srli_epi32(_mm512_add_epi32(_mm512_madd_epi16(odd, oddWeights), half), 14);
  return _mm512_packs_epi32(a, b);
}

// Rotated bilinear span from premultiplied pixels with their transparent
// border, sixteen pixels a step from its first to its last: the pixels
// whose taps do not all lie inside draw nothing (the border), so a mask of
// the pixels inside, and of those within the span, picks which of the
// sixteen are read, drawn and stored; the run inside is one interval along
// the span (the coordinates are linear), so the first group past it ends
// the span. One call draws a whole row, however it meets the sprite.
template <Op kOp>
void BilinearRotatedPremultiplied(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                                  int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
  if (count <= 0) return;
  // Coordinates and gather offsets in 32 bits: sources below 2^15 pixels a
  // side and 2^31 bytes, rows downwards, and a span whose coordinates stay
  // within ±2^30 (its ends bound them). Elsewhere the AVX2 kernel.
  const int64_t uEnd = u + (count - 1) * du, vEnd = v + (count - 1) * dv;
  constexpr int64_t kReach = int64_t{1} << 30;
  auto small = [](int64_t c) { return c > -kReach && c < kReach; };
  if (source.width >= (1 << 15) || source.height >= (1 << 15) || source.stride <= 0 ||
      static_cast<int64_t>(source.height) * source.stride >= (int64_t{1} << 31) || !small(u) || !small(v) ||
      !small(uEnd) || !small(vEnd) || !small(16 * du) || !small(16 * dv)) {
    KernelsOf(KernelSet::kAvx2).sampledRotated[static_cast<int>(Source::kPremultiplied)]
                                              [static_cast<int>(Filter::kBilinear)][static_cast<int>(kOp)](
        target, count, source, u, v, du, dv, tint, alpha);
    return;
  }
  // Inside: 0 <= u <= uHi and 0 <= v <= vHi (unsigned compares take the
  // negative ones as outside).
  const int64_t uHi = (static_cast<int64_t>(source.width) - 1) * 65536 - 1;
  const int64_t vHi = (static_cast<int64_t>(source.height) - 1) * 65536 - 1;
  if (uHi < 0 || vHi < 0) return;
  const __m512i uLimit = _mm512_set1_epi32(static_cast<int32_t>(uHi));
  const __m512i vLimit = _mm512_set1_epi32(static_cast<int32_t>(vHi));
  const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i uLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u)),
                                  _mm512_mullo_epi32(step, _mm512_set1_epi32(static_cast<int32_t>(du))));
  __m512i vLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(v)),
                                  _mm512_mullo_epi32(step, _mm512_set1_epi32(static_cast<int32_t>(dv))));
  const __m512i uStep = _mm512_set1_epi32(static_cast<int32_t>(16 * du));
  const __m512i vStep = _mm512_set1_epi32(static_cast<int32_t>(16 * dv));
  const __m512i zero = _mm512_setzero_si512();
  const __m512i alphaBytes = _mm512_set1_epi64(static_cast<long long>(0xFF000000FF000000ull));
  uint32_t scales[4];
  SampleScales<Source::kPremultiplied>(tint, alpha, scales);
  const __m512i scale16 = _mm512_broadcast_i32x4(_mm_setr_epi16(
      static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]), static_cast<int16_t>(scales[2]),
      static_cast<int16_t>(scales[3]), static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]),
      static_cast<int16_t>(scales[2]), static_cast<int16_t>(scales[3])));
  const bool full = scales[0] == 255 && scales[1] == 255 && scales[2] == 255 && scales[3] == 255;
  const __m512i stride = _mm512_set1_epi32(static_cast<int32_t>(source.stride));
  const auto* base = reinterpret_cast<const long long*>(source.bits);
  const auto* below = reinterpret_cast<const long long*>(source.bits + source.stride);
  const __m512i lowHalves = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
  const __m512i highHalves = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
  bool reached = false;
  for (int32_t i = 0; i < count;
       i += 16, target += 64, uLow = _mm512_add_epi32(uLow, uStep), vLow = _mm512_add_epi32(vLow, vStep)) {
    const int32_t left = count - i;
    const auto within = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
    const __mmask16 valid = _mm512_mask_cmple_epu32_mask(within, uLow, uLimit) & _mm512_cmple_epu32_mask(vLow, vLimit);
    if (valid == 0) {
      if (reached) break;
      continue;
    }
    reached = true;
    const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(vLow, 16), stride),
                                             _mm512_slli_epi32(_mm512_srli_epi32(uLow, 16), 2));
    const __m256i o0 = _mm512_castsi512_si256(offsets), o1 = _mm512_extracti64x4_epi64(offsets, 1);
    const auto m0 = static_cast<__mmask8>(valid & 0xFF), m1 = static_cast<__mmask8>(valid >> 8);
    const __m512i top0 = _mm512_mask_i32gather_epi64(zero, m0, o0, base, 1);
    const __m512i top1 = _mm512_mask_i32gather_epi64(zero, m1, o1, base, 1);
    const __m512i bottom0 = _mm512_mask_i32gather_epi64(zero, m0, o0, below, 1);
    const __m512i bottom1 = _mm512_mask_i32gather_epi64(zero, m1, o1, below, 1);
    const __m512i any = _mm512_or_si512(_mm512_or_si512(top0, top1), _mm512_or_si512(bottom0, bottom1));
    if (_mm512_test_epi64_mask(any, alphaBytes) == 0) continue;
    const __m512i wx0 = ColumnWeights(_mm512_castsi512_si256(uLow));
    const __m512i wx1 = ColumnWeights(_mm512_extracti64x4_epi64(uLow, 1));
    const __m512i wy = _mm512_and_si512(_mm512_srli_epi32(vLow, 9), _mm512_set1_epi32(0x7F));
    const __m512i rows = _mm512_or_si512(_mm512_sub_epi32(_mm512_set1_epi32(128), wy), _mm512_slli_epi32(wy, 16));
    __m512i a = MixRows(MixColumns(top0, wx0), MixColumns(bottom0, wx0), rows);
    __m512i b = MixRows(MixColumns(top1, wx1), MixColumns(bottom1, wx1),
                        _mm512_shuffle_i64x2(rows, rows, _MM_SHUFFLE(3, 2, 3, 2)));
    if (!full) {
      a = Mul255x32(a, scale16);
      b = Mul255x32(b, scale16);
    }
    // a: pixels 2k, 2k + 1 in lane k (0 to 7), b likewise 8 to 15; the
    // frame's lane k unpacks to pixels 4k, 4k + 1 and 4k + 2, 4k + 3.
    const __m512i lo = _mm512_permutex2var_epi64(a, lowHalves, b);
    const __m512i hi = _mm512_permutex2var_epi64(a, highHalves, b);
    // Only the pixels drawn are read and written: the span may end at the
    // frame's last byte.
    const __m512i frame = _mm512_maskz_loadu_epi32(valid, target);
    constexpr bool kAdd = kOp == Op::kAdd;
    const __m512i outLo = CompositeColour<kAdd>(_mm512_unpacklo_epi8(frame, zero), lo);
    const __m512i outHi = CompositeColour<kAdd>(_mm512_unpackhi_epi8(frame, zero), hi);
    _mm512_mask_storeu_epi32(target, valid, _mm512_packus_epi16(outLo, outHi));
  }
}

// Nearest rotated span of straight, tinted or premultiplied pixels, sixteen
// a step from its first pixel to its last: a pixel outside the source
// draws nothing, so a mask of the pixels inside (and within the span)
// picks which are read by the gather, drawn and stored; the first group
// past the run inside ends the span.
template <Op kOp, Source kSource>
void NearestRotated(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                    int64_t dv, const PixelTint& tint, uint8_t alpha) {
  if (count <= 0) return;
  const int64_t uEnd = u + (count - 1) * du, vEnd = v + (count - 1) * dv;
  constexpr int64_t kReach = int64_t{1} << 30;
  auto small = [](int64_t c) { return c > -kReach && c < kReach; };
  if (source.width >= (1 << 15) || source.height >= (1 << 15) || source.stride <= 0 ||
      static_cast<int64_t>(source.height) * source.stride >= (int64_t{1} << 31) || !small(u) || !small(v) ||
      !small(uEnd) || !small(vEnd) || !small(16 * du) || !small(16 * dv)) {
    KernelsOf(KernelSet::kAvx2).sampledRotated[static_cast<int>(kSource)][static_cast<int>(Filter::kNearest)]
                                              [static_cast<int>(kOp)](target, count, source, u, v, du, dv, tint,
                                                                      alpha);
    return;
  }
  const __m512i uLimit = _mm512_set1_epi32(static_cast<int32_t>(static_cast<int64_t>(source.width) * 65536 - 1));
  const __m512i vLimit = _mm512_set1_epi32(static_cast<int32_t>(static_cast<int64_t>(source.height) * 65536 - 1));
  const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i uLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u)),
                                  _mm512_mullo_epi32(step, _mm512_set1_epi32(static_cast<int32_t>(du))));
  __m512i vLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(v)),
                                  _mm512_mullo_epi32(step, _mm512_set1_epi32(static_cast<int32_t>(dv))));
  const __m512i uStep = _mm512_set1_epi32(static_cast<int32_t>(16 * du));
  const __m512i vStep = _mm512_set1_epi32(static_cast<int32_t>(16 * dv));
  const __m512i stride = _mm512_set1_epi32(static_cast<int32_t>(source.stride));
  const __m512i zero = _mm512_setzero_si512();
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  const __m512i scale16 = _mm512_broadcast_i32x4(_mm_setr_epi16(
      static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]), static_cast<int16_t>(scales[2]),
      static_cast<int16_t>(scales[3]), static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]),
      static_cast<int16_t>(scales[2]), static_cast<int16_t>(scales[3])));
  const bool full = scales[0] == 255 && scales[1] == 255 && scales[2] == 255 && scales[3] == 255;
  // The tint as TintPixel applies it (tinted sources): the factors, then
  // the dark colour for pixels whose colour lanes are all within the bound
  // and whose alpha is not 0.
  const uint8_t* f = tint.factors;
  const __m512i factors = _mm512_broadcast_i32x4(_mm_setr_epi16(f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3]));
  const auto dk = [&tint](int c) { return static_cast<int16_t>(tint.dark[c]); };
  const __m512i dark = _mm512_broadcast_i32x4(_mm_setr_epi16(dk(0), dk(1), dk(2), 0, dk(0), dk(1), dk(2), 0));
  const auto bound = static_cast<int16_t>(tint.darkBound < 0 ? 0 : tint.darkBound > 255 ? 255 : tint.darkBound);
  const __m512i bounds = _mm512_set1_epi16(bound);
  const bool walk = tint.darkBound >= 0;
  const __m512i colourLanes = _mm512_set1_epi64(0x0000FFFFFFFFFFFFll);
  auto tinted = [&](__m512i px16) {
    px16 = Mul255x32(px16, factors);
    if (!walk) return px16;
    // What keeps a pixel from being dark: a colour lane above the bound, or
    // an alpha of 0.
    const __mmask32 keep = _mm512_test_epi16_mask(_mm512_subs_epu16(px16, bounds), colourLanes) |
                           _mm512_mask_cmpeq_epi16_mask(kAlphaLanes, px16, _mm512_setzero_si512());
    const __mmask8 darkPixels = _mm512_cmpeq_epi64_mask(_mm512_movm_epi16(keep), _mm512_setzero_si512());
    const __mmask32 replace =
        _mm512_test_epi16_mask(_mm512_maskz_mov_epi64(darkPixels, _mm512_set1_epi64(-1)), colourLanes);
    return _mm512_mask_blend_epi16(replace, px16, dark);
  };
  // Straight pixels (tinted first where the source is) times their alpha
  // (the alpha lane times 255).
  auto premultiplied = [&](__m512i px16) {
    if constexpr (kSource == Source::kPremultiplied) return px16;
    if constexpr (kSource == Source::kTinted) px16 = tinted(px16);
    const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(px16, 0xFF), 0xFF);
    return Mul255x32(px16, _mm512_mask_blend_epi16(kAlphaLanes, a, _mm512_set1_epi16(255)));
  };
  bool reached = false;
  for (int32_t i = 0; i < count;
       i += 16, target += 64, uLow = _mm512_add_epi32(uLow, uStep), vLow = _mm512_add_epi32(vLow, vStep)) {
    const int32_t left = count - i;
    const auto within = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
    const __mmask16 valid = _mm512_mask_cmple_epu32_mask(within, uLow, uLimit) & _mm512_cmple_epu32_mask(vLow, vLimit);
    if (valid == 0) {
      if (reached) break;
      continue;
    }
    reached = true;
    const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(vLow, 16), stride),
                                             _mm512_slli_epi32(_mm512_srli_epi32(uLow, 16), 2));
    const __m512i src = _mm512_mask_i32gather_epi32(zero, valid, offsets, source.bits, 1);
    // Sixteen transparent pixels change nothing.
    if (_mm512_test_epi32_mask(src, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u))) == 0) continue;
    __m512i lo = premultiplied(_mm512_unpacklo_epi8(src, zero));
    __m512i hi = premultiplied(_mm512_unpackhi_epi8(src, zero));
    if (!full) {
      lo = Mul255x32(lo, scale16);
      hi = Mul255x32(hi, scale16);
    }
    const __m512i frame = _mm512_maskz_loadu_epi32(valid, target);
    constexpr bool kAdd = kOp == Op::kAdd;
    const __m512i outLo = CompositeColour<kAdd>(_mm512_unpacklo_epi8(frame, zero), lo);
    const __m512i outHi = CompositeColour<kAdd>(_mm512_unpackhi_epi8(frame, zero), hi);
    _mm512_mask_storeu_epi32(target, valid, _mm512_packus_epi16(outLo, outHi));
  }
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

namespace {

template <Source kSource>
void InstallNearest(KernelTable& table, int nearest) {
  const int k = static_cast<int>(kSource);
  table.sampledRotated[k][nearest][static_cast<int>(Op::kOver)] = NearestRotated<Op::kOver, kSource>;
  table.sampledRotated[k][nearest][static_cast<int>(Op::kAdd)] = NearestRotated<Op::kAdd, kSource>;
}

}  // namespace

void InstallAvx512Kernels(KernelTable& table) {
  const int t = static_cast<int>(Source::kPremultiplied);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kOver)] = BilinearRotatedPremultiplied<Op::kOver>;
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kAdd)] = BilinearRotatedPremultiplied<Op::kAdd>;
  const int nearest = static_cast<int>(Filter::kNearest);
  InstallNearest<Source::kStraight>(table, nearest);
  InstallNearest<Source::kTinted>(table, nearest);
  InstallNearest<Source::kPremultiplied>(table, nearest);
}

}  // namespace motes::pixels

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

namespace motes::pixels {
void InstallAvx512Kernels(KernelTable&) {}
}  // namespace motes::pixels

#endif
