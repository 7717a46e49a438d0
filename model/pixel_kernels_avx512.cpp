// AVX-512 kernels: the rotated spans sixteen target pixels a step, the
// nearest one of every source kind (tint and dark walk included) and the
// bilinear one of premultiplied sources (the AVX2 kernels' arithmetic:
// each pixel's taps mixed left-right in one byte multiply-add, then
// top-bottom into 32-bit sums, SampleBilinear's sums in another order),
// each also for a block of rows at once; and the premultiplying pass, its
// row ends by masks.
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
#include <cstdint>
#include <immintrin.h>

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
  const __m512i pair = _mm512_or_si512(
      _mm512_slli_epi64(w, 8), _mm512_and_si512(_mm512_sub_epi64(_mm512_setzero_si512(), w), _mm512_set1_epi64(0xFF)));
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

// Whether a span's coordinates and gather offsets fit the 32-bit lanes:
// sources below 2^15 pixels a side and 2^31 bytes, rows downwards, and a
// span whose coordinates stay within ±2^30 (its ends bound them). Elsewhere
// the AVX2 kernel draws it.
MOTES_AVX512_INLINE bool FitsLanes(const SourceImage& source, int32_t count, int64_t u, int64_t v, int64_t du,
                                   int64_t dv) {
  const int64_t uEnd = u + (count - 1) * du, vEnd = v + (count - 1) * dv;
  constexpr int64_t kReach = int64_t{1} << 30;
  auto small = [](int64_t c) { return c > -kReach && c < kReach; };
  return source.width < (1 << 15) && source.height < (1 << 15) && source.stride > 0 &&
         static_cast<int64_t>(source.height) * source.stride < (int64_t{1} << 31) && small(u) && small(v) &&
         small(uEnd) && small(vEnd) && small(16 * du) && small(16 * dv);
}

// The first coordinates of sixteen pixels from u and its step.
MOTES_AVX512_INLINE __m512i Lanes(int64_t u, int64_t du) {
  const __m512i step = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u)),
                          _mm512_mullo_epi32(step, _mm512_set1_epi32(static_cast<int32_t>(du))));
}

// The sample scales of a span in the 16-bit lanes of two pixels, repeated.
MOTES_AVX512_INLINE __m512i ScaleLanes(const uint32_t scales[4]) {
  return _mm512_broadcast_i32x4(_mm_setr_epi16(static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]),
                                               static_cast<int16_t>(scales[2]), static_cast<int16_t>(scales[3]),
                                               static_cast<int16_t>(scales[0]), static_cast<int16_t>(scales[1]),
                                               static_cast<int16_t>(scales[2]), static_cast<int16_t>(scales[3])));
}

// Draws a block of rotated rows with one span drawer (made once for them
// all), each row prefetched kPrefetchRows rows ahead; a row whose
// coordinates do not fit the lanes goes to the AVX2 kernel of its kind.
template <class Drawer>
MOTES_AVX512_INLINE void DrawRows(const Drawer& drawer, SampledSpanFn wide, uint8_t* bits, std::ptrdiff_t stride,
                                  int32_t firstRow, const SpanRow* rows, int32_t count, int32_t found,
                                  const SourceImage& source, int64_t du, int64_t dv, const PixelTint& tint,
                                  uint8_t alpha) {
  for (int32_t i = 0; i < count; ++i) {
    if (i + kPrefetchRows < found) {
      const SpanRow& ahead = rows[i + kPrefetchRows];
      if (ahead.any) {
        PrefetchSpan(bits + (firstRow + i + kPrefetchRows) * stride + ahead.x0 * 4,
                     static_cast<std::ptrdiff_t>(ahead.x1 - ahead.x0) * 4);
      }
    }
    const SpanRow& row = rows[i];
    if (!row.any) continue;
    uint8_t* target = bits + (firstRow + i) * stride + row.x0 * 4;
    const auto n = static_cast<int32_t>(row.x1 - row.x0);
    if (n <= 0) continue;
    if (FitsLanes(source, n, row.u, row.v, du, dv)) {
      drawer.Row(target, n, row.u, row.v);
    } else {
      wide(target, n, source, row.u, row.v, du, dv, tint, alpha);
    }
  }
}

// Rotated bilinear span from premultiplied pixels with their transparent
// border, sixteen pixels a step from its first to its last: the pixels
// whose taps do not all lie inside draw nothing (the border), so a mask of
// the pixels inside, and of those within the span, picks which of the
// sixteen are read, drawn and stored; the run inside is one interval along
// the span (the coordinates are linear), so the first group past it ends
// the span. One call draws a whole row, however it meets the sprite. The
// constants of a span are made once for a block of rows.
template <Op kOp>
struct BilinearRotatedDrawer {
  bool draws;
  __m512i uLimit, vLimit, uStep, vStep, dus, dvs, scale16, stride;
  bool full;
  const long long* base;
  const long long* below;

  BilinearRotatedDrawer(const SourceImage& source, int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
    // Inside: 0 <= u <= uHi and 0 <= v <= vHi (unsigned compares take the
    // negative ones as outside).
    const int64_t uHi = (static_cast<int64_t>(source.width) - 1) * 65536 - 1;
    const int64_t vHi = (static_cast<int64_t>(source.height) - 1) * 65536 - 1;
    draws = uHi >= 0 && vHi >= 0;
    uLimit = _mm512_set1_epi32(static_cast<int32_t>(uHi));
    vLimit = _mm512_set1_epi32(static_cast<int32_t>(vHi));
    uStep = _mm512_set1_epi32(static_cast<int32_t>(16 * du));
    vStep = _mm512_set1_epi32(static_cast<int32_t>(16 * dv));
    dus = Lanes(0, du);
    dvs = Lanes(0, dv);
    uint32_t scales[4];
    SampleScales<Source::kPremultiplied>(tint, alpha, scales);
    scale16 = ScaleLanes(scales);
    full = scales[0] == 255 && scales[1] == 255 && scales[2] == 255 && scales[3] == 255;
    stride = _mm512_set1_epi32(static_cast<int32_t>(source.stride));
    base = reinterpret_cast<const long long*>(source.bits);
    below = reinterpret_cast<const long long*>(source.bits + source.stride);
  }

  MOTES_AVX512_INLINE void Row(uint8_t* target, int32_t count, int64_t u, int64_t v) const {
    if (!draws) return;
    __m512i uLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u)), dus);
    __m512i vLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(v)), dvs);
    const __m512i zero = _mm512_setzero_si512();
    const __m512i alphaBytes = _mm512_set1_epi64(static_cast<long long>(0xFF000000FF000000ull));
    const __m512i lowHalves = _mm512_setr_epi64(0, 1, 4, 5, 8, 9, 12, 13);
    const __m512i highHalves = _mm512_setr_epi64(2, 3, 6, 7, 10, 11, 14, 15);
    bool reached = false;
    for (int32_t i = 0; i < count;
         i += 16, target += 64, uLow = _mm512_add_epi32(uLow, uStep), vLow = _mm512_add_epi32(vLow, vStep)) {
      const int32_t left = count - i;
      const auto within = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
      const __mmask16 valid =
          _mm512_mask_cmple_epu32_mask(within, uLow, uLimit) & _mm512_cmple_epu32_mask(vLow, vLimit);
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
};

template <Op kOp>
SampledSpanFn WideBilinear() {
  return KernelsOf(KernelSet::kAvx2)
      .sampledRotated[static_cast<int>(Source::kPremultiplied)][static_cast<int>(Filter::kBilinear)]
                     [static_cast<int>(kOp)];
}

template <Op kOp>
void BilinearRotatedPremultiplied(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                                  int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
  if (count <= 0) return;
  if (!FitsLanes(source, count, u, v, du, dv)) {
    WideBilinear<kOp>()(target, count, source, u, v, du, dv, tint, alpha);
    return;
  }
  BilinearRotatedDrawer<kOp>(source, du, dv, tint, alpha).Row(target, count, u, v);
}

template <Op kOp>
void BilinearRotatedPremultipliedRows(uint8_t* bits, std::ptrdiff_t stride, int32_t firstRow, const SpanRow* rows,
                                      int32_t count, int32_t found, const SourceImage& source, int64_t du, int64_t dv,
                                      const PixelTint& tint, uint8_t alpha) {
  DrawRows(BilinearRotatedDrawer<kOp>(source, du, dv, tint, alpha), WideBilinear<kOp>(), bits, stride, firstRow, rows,
           count, found, source, du, dv, tint, alpha);
}

// The tint as TintPixel applies it, in the 16-bit lanes of two pixels
// repeated: the factors, then the dark colour for pixels whose colour
// lanes are all within the bound and whose alpha is not 0.
struct TintLanes {
  __m512i factors, dark, bounds;
  bool walk = false;

  TintLanes() = default;
  explicit TintLanes(const PixelTint& tint) {
    const uint8_t* f = tint.factors;
    factors = _mm512_broadcast_i32x4(_mm_setr_epi16(f[0], f[1], f[2], f[3], f[0], f[1], f[2], f[3]));
    const auto dk = [&tint](int c) { return static_cast<int16_t>(tint.dark[c]); };
    dark = _mm512_broadcast_i32x4(_mm_setr_epi16(dk(0), dk(1), dk(2), 0, dk(0), dk(1), dk(2), 0));
    const auto bound = static_cast<int16_t>(tint.darkBound < 0 ? 0 : tint.darkBound > 255 ? 255 : tint.darkBound);
    bounds = _mm512_set1_epi16(bound);
    walk = tint.darkBound >= 0;
  }

  MOTES_AVX512_INLINE __m512i Tinted(__m512i px16) const {
    px16 = Mul255x32(px16, factors);
    if (!walk) return px16;
    const __m512i colourLanes = _mm512_set1_epi64(0x0000FFFFFFFFFFFFll);
    // What keeps a pixel from being dark: a colour lane above the bound, or
    // an alpha of 0.
    const __mmask32 keep = _mm512_test_epi16_mask(_mm512_subs_epu16(px16, bounds), colourLanes) |
                           _mm512_mask_cmpeq_epi16_mask(kAlphaLanes, px16, _mm512_setzero_si512());
    const __mmask8 darkPixels = _mm512_cmpeq_epi64_mask(_mm512_movm_epi16(keep), _mm512_setzero_si512());
    const __mmask32 replace =
        _mm512_test_epi16_mask(_mm512_maskz_mov_epi64(darkPixels, _mm512_set1_epi64(-1)), colourLanes);
    return _mm512_mask_blend_epi16(replace, px16, dark);
  }
};

// Straight pixels in 16-bit lanes (tinted first where the source is) times
// their alpha (the alpha lane times 255): LoadSource's bytes.
template <Source kSource>
MOTES_AVX512_INLINE __m512i PremultipliedLanes(__m512i px16, const TintLanes& tint) {
  if constexpr (kSource == Source::kPremultiplied) return px16;
  if constexpr (kSource == Source::kTinted) px16 = tint.Tinted(px16);
  const __m512i a = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(px16, 0xFF), 0xFF);
  return Mul255x32(px16, _mm512_mask_blend_epi16(kAlphaLanes, a, _mm512_set1_epi16(255)));
}

// Premultiplies (and tints) a row sixteen pixels a step, its end by masks:
// the pass that makes a bilinear sprite's premultiplied window. A
// transparent pixel comes out 0 whatever the tint (its alpha is 0, and an
// alpha of 0 keeps it from turning dark).
void PremultiplyRow(uint8_t* out, const uint8_t* in, int32_t count, const PixelTint& tintBytes) {
  const TintLanes tint(tintBytes);
  const bool tinted = !tintBytes.Identity();
  const __m512i zero = _mm512_setzero_si512();
  for (int32_t i = 0; i < count; i += 16, in += 64, out += 64) {
    const int32_t left = count - i;
    const auto within = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
    const __m512i p = _mm512_maskz_loadu_epi32(within, in);
    const __m512i lo = _mm512_unpacklo_epi8(p, zero), hi = _mm512_unpackhi_epi8(p, zero);
    const __m512i a =
        tinted ? PremultipliedLanes<Source::kTinted>(lo, tint) : PremultipliedLanes<Source::kStraight>(lo, tint);
    const __m512i b =
        tinted ? PremultipliedLanes<Source::kTinted>(hi, tint) : PremultipliedLanes<Source::kStraight>(hi, tint);
    _mm512_mask_storeu_epi32(out, within, _mm512_packus_epi16(a, b));
  }
}

// Nearest rotated span of straight, tinted or premultiplied pixels, sixteen
// a step from its first pixel to its last: a pixel outside the source
// draws nothing, so a mask of the pixels inside (and within the span)
// picks which are read by the gather, drawn and stored; the first group
// past the run inside ends the span.
template <Op kOp, Source kSource>
struct NearestRotatedDrawer {
  __m512i uLimit, vLimit, uStep, vStep, dus, dvs, stride, scale16;
  TintLanes tintLanes;
  bool full;
  const uint8_t* bits;

  NearestRotatedDrawer(const SourceImage& source, int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
    uLimit = _mm512_set1_epi32(static_cast<int32_t>(static_cast<int64_t>(source.width) * 65536 - 1));
    vLimit = _mm512_set1_epi32(static_cast<int32_t>(static_cast<int64_t>(source.height) * 65536 - 1));
    uStep = _mm512_set1_epi32(static_cast<int32_t>(16 * du));
    vStep = _mm512_set1_epi32(static_cast<int32_t>(16 * dv));
    dus = Lanes(0, du);
    dvs = Lanes(0, dv);
    stride = _mm512_set1_epi32(static_cast<int32_t>(source.stride));
    uint32_t scales[4];
    SampleScales<kSource>(tint, alpha, scales);
    scale16 = ScaleLanes(scales);
    full = scales[0] == 255 && scales[1] == 255 && scales[2] == 255 && scales[3] == 255;
    tintLanes = TintLanes(tint);
    bits = source.bits;
  }

  MOTES_AVX512_INLINE void Row(uint8_t* target, int32_t count, int64_t u, int64_t v) const {
    __m512i uLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(u)), dus);
    __m512i vLow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(v)), dvs);
    const __m512i zero = _mm512_setzero_si512();
    bool reached = false;
    for (int32_t i = 0; i < count;
         i += 16, target += 64, uLow = _mm512_add_epi32(uLow, uStep), vLow = _mm512_add_epi32(vLow, vStep)) {
      const int32_t left = count - i;
      const auto within = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
      const __mmask16 valid =
          _mm512_mask_cmple_epu32_mask(within, uLow, uLimit) & _mm512_cmple_epu32_mask(vLow, vLimit);
      if (valid == 0) {
        if (reached) break;
        continue;
      }
      reached = true;
      const __m512i offsets = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(vLow, 16), stride),
                                               _mm512_slli_epi32(_mm512_srli_epi32(uLow, 16), 2));
      const __m512i src = _mm512_mask_i32gather_epi32(zero, valid, offsets, bits, 1);
      // Sixteen transparent pixels change nothing.
      if (_mm512_test_epi32_mask(src, _mm512_set1_epi32(static_cast<int32_t>(0xFF000000u))) == 0) continue;
      __m512i lo = PremultipliedLanes<kSource>(_mm512_unpacklo_epi8(src, zero), tintLanes);
      __m512i hi = PremultipliedLanes<kSource>(_mm512_unpackhi_epi8(src, zero), tintLanes);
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
};

template <Op kOp, Source kSource>
SampledSpanFn WideNearest() {
  return KernelsOf(KernelSet::kAvx2)
      .sampledRotated[static_cast<int>(kSource)][static_cast<int>(Filter::kNearest)][static_cast<int>(kOp)];
}

template <Op kOp, Source kSource>
void NearestRotated(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                    int64_t dv, const PixelTint& tint, uint8_t alpha) {
  if (count <= 0) return;
  if (!FitsLanes(source, count, u, v, du, dv)) {
    WideNearest<kOp, kSource>()(target, count, source, u, v, du, dv, tint, alpha);
    return;
  }
  NearestRotatedDrawer<kOp, kSource>(source, du, dv, tint, alpha).Row(target, count, u, v);
}

template <Op kOp, Source kSource>
void NearestRotatedRows(uint8_t* bits, std::ptrdiff_t stride, int32_t firstRow, const SpanRow* rows, int32_t count,
                        int32_t found, const SourceImage& source, int64_t du, int64_t dv, const PixelTint& tint,
                        uint8_t alpha) {
  DrawRows(NearestRotatedDrawer<kOp, kSource>(source, du, dv, tint, alpha), WideNearest<kOp, kSource>(), bits, stride,
           firstRow, rows, count, found, source, du, dv, tint, alpha);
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
  table.sampledRotatedRows[k][nearest][static_cast<int>(Op::kOver)] = NearestRotatedRows<Op::kOver, kSource>;
  table.sampledRotatedRows[k][nearest][static_cast<int>(Op::kAdd)] = NearestRotatedRows<Op::kAdd, kSource>;
}

}  // namespace

void InstallAvx512Kernels(KernelTable& table) {
  const int t = static_cast<int>(Source::kPremultiplied);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kOver)] = BilinearRotatedPremultiplied<Op::kOver>;
  table.sampledRotated[t][bilinear][static_cast<int>(Op::kAdd)] = BilinearRotatedPremultiplied<Op::kAdd>;
  table.sampledRotatedRows[t][bilinear][static_cast<int>(Op::kOver)] = BilinearRotatedPremultipliedRows<Op::kOver>;
  table.sampledRotatedRows[t][bilinear][static_cast<int>(Op::kAdd)] = BilinearRotatedPremultipliedRows<Op::kAdd>;
  const int nearest = static_cast<int>(Filter::kNearest);
  InstallNearest<Source::kStraight>(table, nearest);
  InstallNearest<Source::kTinted>(table, nearest);
  InstallNearest<Source::kPremultiplied>(table, nearest);
  table.premultiply = PremultiplyRow;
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
