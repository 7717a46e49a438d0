// SSE2 kernels. Every step is the integer arithmetic of the general
// kernels, done in 16-bit lanes where the values fit (Mul255 needs at most
// 65153 + 254; a vertical bilinear mix at most 255 · 128) and 32-bit lanes
// for the bilinear sums (255 · 16384 · 4). Spans are drawn four target
// pixels at a time: the samples of four pixels are made (two to a
// register), then composited into the four target pixels with one load and
// one store. Targets whose alpha is not 255 under an alpha-keeping op fall
// back to the scalar composite, pixel by pixel, as the general kernel does.
// A tint recolours each straight source pixel (two to a register) before it
// is premultiplied, as the general kernels' LoadSource does.
#include "model/pixel_kernels_sse2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <emmintrin.h>

// 32-bit x86 does not promise SSE2. The kernels are built for it by the
// pragma (not by -msse2 for the whole file, so that no inline function shared
// with other files is), and InstallSse2Kernels, built for the baseline, asks
// the processor before it installs them. On x86-64 SSE2 is the baseline.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("sse2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

// After the pragma, so that the shared lane helpers are built for SSE2 here.
#include "model/pixel_lanes_sse2.h"

namespace motes::pixels {

namespace {

inline __m128i Load32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
inline void Store32(uint8_t* p, __m128i v) {
  const int32_t word = _mm_cvtsi128_si32(v);
  std::memcpy(p, &word, 4);
}
inline __m128i Load64(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load128(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline int32_t Word(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
// Two 8-byte runs in one register: a in the low half, b in the high.
inline __m128i LoadPairs(const uint8_t* a, const uint8_t* b) {
  return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(Load64(a)), reinterpret_cast<const double*>(b)));
}

using lanes::AlphaLanes;
using lanes::BroadcastAlpha;
using lanes::CompositeColour;
using lanes::Mul255x8;

// Two straight pixels in 16-bit lanes to premultiplied (alpha kept: its
// lane is multiplied by 255).
MOTES_SIMD_INLINE __m128i Premultiply(__m128i px16) {
  const __m128i factor = _mm_or_si128(BroadcastAlpha(px16), _mm_and_si128(AlphaLanes(), _mm_set1_epi16(255)));
  return Mul255x8(px16, factor);
}

// The tint in vector form, made once per span.
struct Tint {
  __m128i factors;  // blue, green, red, alpha twice
  __m128i dark;     // blue, green, red, 0 twice
  __m128i bound;    // the dark bound in the colour lanes, 0x7FFF in alpha
  bool walk;        // whether any pixel can be dark
  // The same test on the untinted bytes of four pixels: Mul255(c, f) is at
  // most the bound exactly when c·f <= 255 · bound + 127 (Mul255 rounds a
  // quotient that is never halfway), so when c is at most a threshold; and
  // Mul255(a, fa) is not 0 exactly when a·fa >= 128. Bytes: the colour
  // thresholds with 255 for alpha, and 0 for colour with the largest alpha
  // that stays 0 (255 when every alpha does).
  __m128i colourAbove;
  __m128i alphaBelow;
};

inline Tint MakeTint(const PixelTint& t) {
  Tint v;
  const uint8_t* f = t.factors;
  v.factors = _mm_set_epi16(f[3], f[2], f[1], f[0], f[3], f[2], f[1], f[0]);
  v.dark = _mm_set_epi16(0, t.dark[2], t.dark[1], t.dark[0], 0, t.dark[2], t.dark[1], t.dark[0]);
  const auto b = static_cast<int16_t>(std::clamp(t.darkBound, 0, 255));
  v.bound = _mm_set_epi16(0x7FFF, b, b, b, 0x7FFF, b, b, b);
  v.walk = t.darkBound >= 0;
  v.colourAbove = v.alphaBelow = _mm_setzero_si128();
  if (v.walk && !t.Identity()) {
    // Quotients in double are exact enough: floor(K / f) for K < 2^16.
    uint8_t threshold[4];
    for (int c = 0; c < 3; ++c) {
      const int32_t factor = t.factors[c];
      const double most = factor == 0 ? 255.0 : std::floor((255.0 * b + 127.0) / factor);
      threshold[c] = static_cast<uint8_t>(std::min(255.0, most));
    }
    threshold[3] = 255;
    const int32_t fa = t.factors[3];
    // The least alpha a with Mul255(a, fa) >= 1 (256: none).
    const int32_t lowestAlpha = fa == 0 ? 256 : (128 + fa - 1) / fa;
    int32_t colourWord;
    std::memcpy(&colourWord, threshold, 4);
    v.colourAbove = _mm_set1_epi32(colourWord);
    v.alphaBelow = _mm_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(std::min(255, lowestAlpha - 1)) << 24));
  }
  return v;
}

// SampleScales in 16-bit lanes, for two pixels.
template <Source kSource>
inline __m128i ScaleLanes(const PixelTint& tint, uint8_t alpha) {
  uint32_t v[4];
  SampleScales<kSource>(tint, alpha, v);
  const auto lane = [&v](int c) { return static_cast<int16_t>(v[c]); };
  return _mm_set_epi16(lane(3), lane(2), lane(1), lane(0), lane(3), lane(2), lane(1), lane(0));
}
// Whether every lane scales by 255 (the samples stay as they are).
inline bool AllFull(__m128i lanes) { return _mm_movemask_epi8(_mm_cmpeq_epi16(lanes, _mm_set1_epi16(255))) == 0xFFFF; }

// Which of four untinted pixels the tint makes dark: all ones in their
// 32-bit lanes.
MOTES_SIMD_INLINE __m128i DarkFour(__m128i px, const Tint& t) {
  const __m128i keep = _mm_or_si128(_mm_subs_epu8(px, t.colourAbove), _mm_subs_epu8(t.alphaBelow, px));
  return _mm_cmpeq_epi32(keep, _mm_setzero_si128());
}

// Two straight pixels (16-bit lanes) recoloured: scaled by the factors,
// then those whose blue, green and red are all within the bound and whose
// alpha is not 0 take the dark colour.
MOTES_SIMD_INLINE __m128i TintTwo(__m128i px16, const Tint& t) {
  px16 = Mul255x8(px16, t.factors);
  if (!t.walk) return px16;
  // What keeps a pixel from being dark, per lane: a colour byte above the
  // bound (the saturating difference is not 0), or a zero alpha (its lane
  // of the bound holds 0x7FFF, its lane here is set when alpha is 0).
  // Packed to bytes, a pixel is dark where its four bytes are all 0.
  // (The zero-alpha flag is 1, not all ones: the pack saturates signed.)
  const __m128i over = _mm_subs_epu16(px16, t.bound);
  const __m128i clear =
      _mm_and_si128(_mm_set_epi16(1, 0, 0, 0, 1, 0, 0, 0), _mm_cmpeq_epi16(px16, _mm_setzero_si128()));
  const __m128i keep8 = _mm_packus_epi16(_mm_or_si128(over, clear), _mm_setzero_si128());
  const __m128i dark32 = _mm_cmpeq_epi32(keep8, _mm_setzero_si128());
  // Back to 16-bit lanes, the colour lanes only.
  const __m128i replace = _mm_andnot_si128(AlphaLanes(), _mm_unpacklo_epi32(dark32, dark32));
  return _mm_or_si128(_mm_andnot_si128(replace, px16), _mm_and_si128(replace, t.dark));
}

// Two straight source pixels (16-bit lanes) to premultiplied samples,
// tinted first when the kernel is.
template <Source kSource>
MOTES_SIMD_INLINE __m128i SourceTwo(__m128i px16, const Tint& t) {
  if constexpr (kSource == Source::kPremultiplied) return px16;
  if constexpr (kSource == Source::kTinted) px16 = TintTwo(px16, t);
  return Premultiply(px16);
}

inline __m128i ApplyAlpha(__m128i s16, __m128i alpha16, bool full) { return full ? s16 : Mul255x8(s16, alpha16); }

constexpr bool IsAdd(Op op) { return op == Op::kAdd || op == Op::kAddAlpha; }
constexpr bool KeepsAlpha(Op op) { return op == Op::kOverAlpha || op == Op::kAddAlpha; }

// Composites four premultiplied samples (lo: pixels 0 and 1, hi: 2 and 3,
// 16-bit lanes) into the four target pixels at d. A sample of alpha 0
// changes nothing (its colour is 0 too: premultiplied colour never exceeds
// alpha, and rounding keeps that).
template <Op kOp>
MOTES_SIMD_INLINE void StoreFour(uint8_t* d, __m128i lo, __m128i hi) {
  const __m128i zero = _mm_setzero_si128();
  // All four transparent: nothing to do.
  if ((_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(lo, hi), AlphaLanes()), zero)) & 0xFFFF) ==
      0xFFFF) {
    return;
  }
  const __m128i target = Load128(d);
  if constexpr (KeepsAlpha(kOp)) {
    // Opaque targets only; others pixel by pixel as the general kernel does.
    const __m128i opaque = _mm_cmpeq_epi32(_mm_srli_epi32(target, 24), _mm_set1_epi32(255));
    if (_mm_movemask_epi8(opaque) != 0xFFFF) {
      alignas(16) uint16_t samples[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(samples), lo);
      _mm_store_si128(reinterpret_cast<__m128i*>(samples + 8), hi);
      for (int i = 0; i < 4; ++i) {
        const uint32_t s[4] = {samples[4 * i], samples[4 * i + 1], samples[4 * i + 2], samples[4 * i + 3]};
        if (s[3] == 0) continue;
        if (d[4 * i + 3] == 255) {
          CompositePixel<IsAdd(kOp) ? Op::kAdd : Op::kOver>(d + 4 * i, s);
        } else {
          CompositePixel<kOp>(d + 4 * i, s);
        }
      }
      return;
    }
  }
  const __m128i a = CompositeColour<IsAdd(kOp)>(_mm_unpacklo_epi8(target, zero), lo);
  const __m128i b = CompositeColour<IsAdd(kOp)>(_mm_unpackhi_epi8(target, zero), hi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(a, b));
}

// One premultiplied sample (16-bit lanes, low half) into one target pixel.
template <Op kOp>
MOTES_SIMD_INLINE void StoreOne(uint8_t* d, __m128i s16) {
  const uint32_t sa = static_cast<uint32_t>(_mm_extract_epi16(s16, 3));
  if (sa == 0) return;
  if constexpr (KeepsAlpha(kOp)) {
    if (d[3] != 255) {
      const uint32_t s[4] = {static_cast<uint32_t>(_mm_extract_epi16(s16, 0)),
                             static_cast<uint32_t>(_mm_extract_epi16(s16, 1)),
                             static_cast<uint32_t>(_mm_extract_epi16(s16, 2)), sa};
      CompositePixel<kOp>(d, s);
      return;
    }
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i d16 = _mm_unpacklo_epi8(Load32(d), zero);
  Store32(d, _mm_packus_epi16(CompositeColour<IsAdd(kOp)>(d16, s16), zero));
}

// Four straight source pixels (one register) composited into four target
// pixels: the nearest kernels' step.
template <Op kOp, Source kSource>
MOTES_SIMD_INLINE void CompositeFourStraight(uint8_t* d, __m128i src, const Tint& tint, __m128i alpha16, bool full) {
  // Fully transparent groups change nothing, whatever the tint.
  if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_setzero_si128())) == 0xFFFF) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = ApplyAlpha(SourceTwo<kSource>(_mm_unpacklo_epi8(src, zero), tint), alpha16, full);
  const __m128i hi = ApplyAlpha(SourceTwo<kSource>(_mm_unpackhi_epi8(src, zero), tint), alpha16, full);
  StoreFour<kOp>(d, lo, hi);
}

template <Op kOp, Source kSource>
MOTES_SIMD_INLINE void CompositeOneStraight(uint8_t* d, int32_t word, const Tint& tint, __m128i alpha16, bool full) {
  if ((word & static_cast<int32_t>(0xFF000000u)) == 0) return;
  const __m128i s16 = ApplyAlpha(
      SourceTwo<kSource>(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128()), tint), alpha16, full);
  StoreOne<kOp>(d, s16);
}

template <Op kOp, Source kSource>
void NearestUnitSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                     const PixelTint& tintBytes, uint8_t alpha) {
  const uint8_t* p = sourceRow + columns[0];
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, p += 16, target += 16) {
    CompositeFourStraight<kOp, kSource>(target, Load128(p), tint, alpha16, full);
  }
  for (; i < count; ++i, p += 4, target += 4) CompositeOneStraight<kOp, kSource>(target, Word(p), tint, alpha16, full);
}

template <Op kOp, Source kSource>
void NearestScaledSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                       const PixelTint& tintBytes, uint8_t alpha) {
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, target += 16) {
    const __m128i src = _mm_set_epi32(Word(sourceRow + columns[i + 3]), Word(sourceRow + columns[i + 2]),
                                      Word(sourceRow + columns[i + 1]), Word(sourceRow + columns[i]));
    CompositeFourStraight<kOp, kSource>(target, src, tint, alpha16, full);
  }
  for (; i < count; ++i, target += 4) {
    CompositeOneStraight<kOp, kSource>(target, Word(sourceRow + columns[i]), tint, alpha16, full);
  }
}

template <Op kOp, Source kSource>
void NearestInsideSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                       int64_t dv, const PixelTint& tintBytes, uint8_t alpha) {
  auto next = [&]() {
    const int32_t word = Word(source.Pixel(u >> 16, v >> 16));
    u += du;
    v += dv;
    return word;
  };
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, target += 16) {
    const int32_t a = next(), b = next(), c = next(), e = next();
    CompositeFourStraight<kOp, kSource>(target, _mm_set_epi32(e, c, b, a), tint, alpha16, full);
  }
  for (; i < count; ++i, target += 4) CompositeOneStraight<kOp, kSource>(target, next(), tint, alpha16, full);
}

// The bilinear sample of one target pixel from its four taps given as
// straight pixel pairs `top` and `bottom` (16-bit lanes, left pixel low),
// premultiplied (tinted first): mixed vertically (t·(128 − wy) + b·wy, at
// most 255 · 128), then horizontally by (128 − wx, wx) into 32-bit sums,
// which are SampleBilinear's four products summed in another order, so the
// exact sums and their rounding agree. Four 32-bit lanes, unrounded.
template <Source kSource>
MOTES_SIMD_INLINE __m128i BilinearSums(__m128i top, __m128i bottom, uint32_t wx, uint32_t wy, const Tint& tint) {
  const __m128i t = SourceTwo<kSource>(top, tint), b = SourceTwo<kSource>(bottom, tint);
  const __m128i mixed = _mm_add_epi16(_mm_mullo_epi16(t, _mm_set1_epi16(static_cast<int16_t>(128 - wy))),
                                      _mm_mullo_epi16(b, _mm_set1_epi16(static_cast<int16_t>(wy))));
  const __m128i lanes = _mm_unpacklo_epi16(mixed, _mm_srli_si128(mixed, 8));
  return _mm_madd_epi16(lanes, _mm_set1_epi32(static_cast<int32_t>((128 - wx) | wx << 16)));
}

// BilinearSums of premultiplied taps (top pair in the low 8 bytes, bottom
// pair in the high), the weights given as 16-bit pairs in every 32-bit
// lane: (128 − wy, wy) and (128 − wx, wx). The vertical mix is a multiply-
// add of each channel's top and bottom bytes side by side (at most
// 255 · 128, back to 16 bits without loss), the horizontal one of each
// channel's left and right mix: the same exact sums.
MOTES_SIMD_INLINE __m128i BilinearSumsPremultiplied(__m128i taps, __m128i wyPair, __m128i wxPair) {
  const __m128i zero = _mm_setzero_si128();
  // Bytes t.b, b.b, t.g, b.g, … of the left pixel, then of the right.
  const __m128i columns = _mm_unpacklo_epi8(taps, _mm_srli_si128(taps, 8));
  const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(columns, zero), wyPair);
  const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(columns, zero), wyPair);
  const __m128i mixed = _mm_packs_epi32(left, right);
  return _mm_madd_epi16(_mm_unpacklo_epi16(mixed, _mm_srli_si128(mixed, 8)), wxPair);
}

// (128 − w) | w << 16 in each 32-bit lane, w the weight bits (fraction
// bits 9 to 15) of the lane's 16.16 coordinate.
MOTES_SIMD_INLINE __m128i WeightPairs(__m128i coordinates) {
  const __m128i w = _mm_and_si128(_mm_srli_epi32(coordinates, 9), _mm_set1_epi32(0x7F));
  return _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(128), w), _mm_slli_epi32(w, 16));
}

// Two pixels' sums rounded ((sum + 2^13) >> 14) into one register of
// 16-bit samples, the first pixel low.
MOTES_SIMD_INLINE __m128i RoundPair(__m128i first, __m128i second) {
  const __m128i half = _mm_set1_epi32(1 << 13);
  return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(first, half), 14),
                         _mm_srli_epi32(_mm_add_epi32(second, half), 14));
}

// One pixel whose taps may lie anywhere: taps outside the source count as
// transparent.
template <Op kOp, Source kSource>
MOTES_SIMD_INLINE void BilinearAnywhereOne(uint8_t* target, const SourceImage& source, int64_t u, int64_t v,
                                           const Tint& tint, __m128i alpha16, bool full) {
  const int64_t x0 = u >> 16, y0 = v >> 16;
  if (x0 < -1 || y0 < -1 || x0 >= source.width || y0 >= source.height) return;
  const bool left = x0 >= 0, right = x0 + 1 < source.width;
  const bool up = y0 >= 0, down = y0 + 1 < source.height;
  int32_t p00 = 0, p01 = 0, p10 = 0, p11 = 0;
  if (up) {
    const uint8_t* row = source.Pixel(0, y0);
    if (left) p00 = Word(row + x0 * 4);
    if (right) p01 = Word(row + x0 * 4 + 4);
  }
  if (down) {
    const uint8_t* row = source.Pixel(0, y0 + 1);
    if (left) p10 = Word(row + x0 * 4);
    if (right) p11 = Word(row + x0 * 4 + 4);
  }
  if (((p00 | p01 | p10 | p11) & static_cast<int32_t>(0xFF000000u)) == 0) return;
  const __m128i zero = _mm_setzero_si128();
  const __m128i sums = BilinearSums<kSource>(
      _mm_unpacklo_epi8(_mm_set_epi32(0, 0, p01, p00), zero), _mm_unpacklo_epi8(_mm_set_epi32(0, 0, p11, p10), zero),
      static_cast<uint32_t>((u >> 9) & 0x7F), static_cast<uint32_t>((v >> 9) & 0x7F), tint);
  StoreOne<kOp>(target, ApplyAlpha(RoundPair(sums, zero), alpha16, full));
}

template <Op kOp, Source kSource>
void BilinearAnywhereSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                          int64_t dv, const PixelTint& tintBytes, uint8_t alpha) {
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    BilinearAnywhereOne<kOp, kSource>(target, source, u, v, tint, alpha16, full);
  }
}

// The largest 16.16 coordinates whose taps all lie inside the source
// (`reach` more pixels to the right and below). Compared as unsigned, a
// negative coordinate is never inside.
struct InsideBounds {
  uint64_t u, v;
  bool any;
};
inline InsideBounds InsideOf(const SourceImage& source, int32_t reach) {
  const int64_t uHi = (static_cast<int64_t>(source.width) - reach) * 65536 - 1;
  const int64_t vHi = (static_cast<int64_t>(source.height) - reach) * 65536 - 1;
  return {static_cast<uint64_t>(uHi), static_cast<uint64_t>(vHi), uHi >= 0 && vHi >= 0};
}
MOTES_SIMD_INLINE bool Inside(const InsideBounds& b, int64_t u, int64_t v) {
  return b.any && static_cast<uint64_t>(u) <= b.u && static_cast<uint64_t>(v) <= b.v;
}

// Rotated spans, taps anywhere. Coordinates are linear along the span and
// the inside region is a box, so a group of four pixels lies inside when
// its first and last do; such groups are drawn four at a time, the rest
// pixel by pixel with their taps checked.
template <Op kOp, Source kSource>
void BilinearRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                         int64_t dv, const PixelTint& tintBytes, uint8_t alpha) {
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  const __m128i zero = _mm_setzero_si128();
  const std::ptrdiff_t stride = source.stride;
  const InsideBounds inside = InsideOf(source, 1);
  // The sums of the target pixel at (pu, pv) from its four taps (top pair
  // low, bottom pair high).
  auto sums = [&](int64_t pu, int64_t pv, __m128i taps) {
    return BilinearSums<kSource>(_mm_unpacklo_epi8(taps, zero), _mm_unpackhi_epi8(taps, zero),
                                 static_cast<uint32_t>((pu >> 9) & 0x7F), static_cast<uint32_t>((pv >> 9) & 0x7F),
                                 tint);
  };
  auto taps = [stride](const uint8_t* p) { return LoadPairs(p, p + stride); };
  // Whether taps hold no pixel with alpha above 0.
  const __m128i alphaBytes = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  auto transparent = [&](__m128i t) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(t, alphaBytes), zero)) == 0xFFFF;
  };
  // Outside the taps' box a premultiplied source (transparent border)
  // draws nothing.
  constexpr bool kBordered = kSource == Source::kPremultiplied;
  auto one = [&](uint8_t* d, int64_t pu, int64_t pv) {
    if (!Inside(inside, pu, pv)) {
      if constexpr (!kBordered) BilinearAnywhereOne<kOp, kSource>(d, source, pu, pv, tint, alpha16, full);
      return;
    }
    const __m128i t = taps(source.Pixel(pu >> 16, pv >> 16));
    if (transparent(t)) return;
    StoreOne<kOp>(d, ApplyAlpha(RoundPair(sums(pu, pv, t), zero), alpha16, full));
  };
  // The pixels whose taps lie inside form one run along the span: the
  // ones before it, the run (four at a time while the fourth is inside),
  // and the ones after.
  int32_t i = 0;
  for (; i < count && !Inside(inside, u, v); ++i, u += du, v += dv, target += 4) {
    if constexpr (!kBordered) BilinearAnywhereOne<kOp, kSource>(target, source, u, v, tint, alpha16, full);
  }
  const int64_t du3 = 3 * du, dv3 = 3 * dv;
  // The low 32 bits of the four pixels' coordinates (their weight bits),
  // stepped with the group.
  __m128i uLow = _mm_set_epi32(static_cast<int32_t>(u + du3), static_cast<int32_t>(u + 2 * du),
                               static_cast<int32_t>(u + du), static_cast<int32_t>(u));
  __m128i vLow = _mm_set_epi32(static_cast<int32_t>(v + dv3), static_cast<int32_t>(v + 2 * dv),
                               static_cast<int32_t>(v + dv), static_cast<int32_t>(v));
  const __m128i uStep = _mm_set1_epi32(static_cast<int32_t>(4 * du)),
                vStep = _mm_set1_epi32(static_cast<int32_t>(4 * dv));
  for (; i + 4 <= count && Inside(inside, u + du3, v + dv3); i += 4, target += 16, u += 4 * du, v += 4 * dv,
                                                             uLow = _mm_add_epi32(uLow, uStep),
                                                             vLow = _mm_add_epi32(vLow, vStep)) {
    const __m128i t0 = taps(source.Pixel(u >> 16, v >> 16));
    const __m128i t1 = taps(source.Pixel((u + du) >> 16, (v + dv) >> 16));
    const __m128i t2 = taps(source.Pixel((u + 2 * du) >> 16, (v + 2 * dv) >> 16));
    const __m128i t3 = taps(source.Pixel((u + du3) >> 16, (v + dv3) >> 16));
    // Four transparent 2 × 2 blocks: nothing to draw.
    if (transparent(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(t2, t3)))) continue;
    __m128i lo, hi;
    if constexpr (kSource == Source::kPremultiplied) {
      const __m128i wx = WeightPairs(uLow), wy = WeightPairs(vLow);
      lo = RoundPair(BilinearSumsPremultiplied(t0, _mm_shuffle_epi32(wy, 0x00), _mm_shuffle_epi32(wx, 0x00)),
                     BilinearSumsPremultiplied(t1, _mm_shuffle_epi32(wy, 0x55), _mm_shuffle_epi32(wx, 0x55)));
      hi = RoundPair(BilinearSumsPremultiplied(t2, _mm_shuffle_epi32(wy, 0xAA), _mm_shuffle_epi32(wx, 0xAA)),
                     BilinearSumsPremultiplied(t3, _mm_shuffle_epi32(wy, 0xFF), _mm_shuffle_epi32(wx, 0xFF)));
    } else {
      lo = RoundPair(sums(u, v, t0), sums(u + du, v + dv, t1));
      hi = RoundPair(sums(u + 2 * du, v + 2 * dv, t2), sums(u + du3, v + dv3, t3));
    }
    StoreFour<kOp>(target, ApplyAlpha(lo, alpha16, full), ApplyAlpha(hi, alpha16, full));
  }
  for (; i < count; ++i, u += du, v += dv, target += 4) one(target, u, v);
}

template <Op kOp, Source kSource>
void NearestRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                        int64_t dv, const PixelTint& tintBytes, uint8_t alpha) {
  const Tint tint = MakeTint(tintBytes);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  const InsideBounds inside = InsideOf(source, 0);
  const int64_t du3 = 3 * du, dv3 = 3 * dv;
  auto next = [&]() {
    const int32_t word = Word(source.Pixel(u >> 16, v >> 16));
    u += du;
    v += dv;
    return word;
  };
  // As in BilinearRotatedSpan: the pixels before the run inside the source
  // draw nothing, the run four at a time, then one by one.
  int32_t i = 0;
  for (; i < count && !Inside(inside, u, v); ++i, u += du, v += dv) target += 4;
  for (; i + 4 <= count && Inside(inside, u + du3, v + dv3); i += 4, target += 16) {
    const int32_t a = next(), b = next(), c = next(), e = next();
    CompositeFourStraight<kOp, kSource>(target, _mm_set_epi32(e, c, b, a), tint, alpha16, full);
  }
  for (; i < count && Inside(inside, u, v); ++i, target += 4) {
    CompositeOneStraight<kOp, kSource>(target, next(), tint, alpha16, full);
  }
}

// Rows fixed, columns walking: each source column is premultiplied and
// mixed vertically once (top · (128 − wy) + bottom · wy), and each target
// pixel then mixes two such columns horizontally. The products are those of
// SampleBilinear, summed in another order, so the exact sums and their
// rounding agree.
constexpr int32_t kColumnChunk = 256;

template <Source kSource>
MOTES_SIMD_INLINE __m128i VerticalColumns(__m128i top16, __m128i bottom16, __m128i topWeight, __m128i bottomWeight,
                                          const Tint& tint) {
  return _mm_add_epi16(_mm_mullo_epi16(SourceTwo<kSource>(top16, tint), topWeight),
                       _mm_mullo_epi16(SourceTwo<kSource>(bottom16, tint), bottomWeight));
}

template <Op kOp, Source kSource>
void BilinearInsideAlignedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                               int64_t du, int64_t, const PixelTint& tintBytes, uint8_t alpha) {
  const Tint tint = MakeTint(tintBytes);
  const uint8_t* row0 = source.Pixel(0, v >> 16);
  const uint8_t* row1 = row0 + source.stride;
  const int16_t wy = static_cast<int16_t>((v >> 9) & 0x7F);
  const __m128i topWeight = _mm_set1_epi16(static_cast<int16_t>(128 - wy));
  const __m128i bottomWeight = _mm_set1_epi16(wy);
  const __m128i alpha16 = ScaleLanes<kSource>(tintBytes, alpha);
  const bool full = AllFull(alpha16);
  const __m128i zero = _mm_setzero_si128();
  alignas(16) int16_t columns[(kColumnChunk + 4) * 4];
  // The horizontal mix of a target pixel at u from the column buffer.
  auto sums = [&](int64_t pu, int64_t first) {
    const __m128i pair = Load128(reinterpret_cast<const uint8_t*>(columns + 4 * ((pu >> 16) - first)));
    const __m128i lanes = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
    const int32_t wx = static_cast<int32_t>((pu >> 9) & 0x7F);
    return _mm_madd_epi16(lanes, _mm_set1_epi32((128 - wx) | wx << 16));
  };
  if (du == (int64_t{1} << 16)) {
    // Unit scale: target pixel i mixes columns x + i and x + i + 1 with one
    // horizontal weight, so the vertical mixes are made in registers and
    // shared by neighbours; the column buffer is not needed. Column
    // x + count is inside the source (the span's taps are).
    const int32_t wx = static_cast<int32_t>((u >> 9) & 0x7F);
    const __m128i wxPair = _mm_set1_epi32((128 - wx) | wx << 16);
    const uint8_t* top = row0 + static_cast<std::ptrdiff_t>(u >> 16) * 4;
    const uint8_t* bottom = row1 + static_cast<std::ptrdiff_t>(u >> 16) * 4;
    auto mixTwo = [&](__m128i t, __m128i b) {
      return VerticalColumns<kSource>(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), topWeight, bottomWeight,
                                      tint);
    };
    // Four pixels from the mixes of columns (0, 1), (2, 3) and (4, ·).
    auto four = [&](uint8_t* d, __m128i c01, __m128i c23, __m128i c4) {
      const __m128i c12 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(c01), _mm_castsi128_pd(c23), 1));
      const __m128i c34 = _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(c23), _mm_castsi128_pd(c4), 1));
      const __m128i lo = RoundPair(_mm_madd_epi16(_mm_unpacklo_epi16(c01, c12), wxPair),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(c01, c12), wxPair));
      const __m128i hi = RoundPair(_mm_madd_epi16(_mm_unpacklo_epi16(c23, c34), wxPair),
                                   _mm_madd_epi16(_mm_unpackhi_epi16(c23, c34), wxPair));
      StoreFour<kOp>(d, ApplyAlpha(lo, alpha16, full), ApplyAlpha(hi, alpha16, full));
    };
    int32_t i = 0;
    if (count >= 4) {
      __m128i c01 = mixTwo(Load64(top), Load64(bottom));
      // While columns i + 2 to i + 5 can be read at once, the mix of i + 4
      // and i + 5 carries into the next group.
      for (; i + 5 <= count; i += 4, target += 16) {
        const __m128i t = Load128(top + 4 * (i + 2)), b = Load128(bottom + 4 * (i + 2));
        const __m128i c23 = mixTwo(t, b);
        const __m128i c45 = VerticalColumns<kSource>(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), topWeight,
                                                     bottomWeight, tint);
        four(target, c01, c23, c45);
        c01 = c45;
      }
      if (i + 4 <= count) {
        four(target, c01, mixTwo(Load64(top + 4 * (i + 2)), Load64(bottom + 4 * (i + 2))),
             mixTwo(Load32(top + 4 * (i + 4)), Load32(bottom + 4 * (i + 4))));
        i += 4;
        target += 16;
      }
    }
    for (; i < count; ++i, target += 4) {
      const __m128i c01 = mixTwo(Load64(top + 4 * i), Load64(bottom + 4 * i));
      const __m128i s = _mm_madd_epi16(_mm_unpacklo_epi16(c01, _mm_srli_si128(c01, 8)), wxPair);
      StoreOne<kOp>(target, ApplyAlpha(RoundPair(s, zero), alpha16, full));
    }
    return;
  }
  while (count > 0) {
    // A chunk of target pixels whose columns fit the buffer.
    const int32_t n = count < 64 ? count : 64;
    const int64_t uEnd = u + (n - 1) * du;
    const int64_t first = (du >= 0 ? u : uEnd) >> 16;
    const int64_t last = ((du >= 0 ? uEnd : u) >> 16) + 1;  // inclusive
    if (last - first + 1 > kColumnChunk) {
      // Strong reductions step over most columns: sample each pixel alone.
      for (int32_t i = 0; i < n; ++i, u += du, target += 4) {
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(u >> 16) * 4;
        const __m128i s =
            BilinearSums<kSource>(_mm_unpacklo_epi8(Load64(row0 + x), zero), _mm_unpacklo_epi8(Load64(row1 + x), zero),
                                  static_cast<uint32_t>((u >> 9) & 0x7F), static_cast<uint32_t>(wy), tint);
        StoreOne<kOp>(target, ApplyAlpha(RoundPair(s, zero), alpha16, full));
      }
      count -= n;
      continue;
    }
    const int32_t width = static_cast<int32_t>(last - first + 1);
    const uint8_t* top = row0 + first * 4;
    const uint8_t* bottom = row1 + first * 4;
    int32_t k = 0;
    for (; k + 4 <= width; k += 4) {
      const __m128i t = Load128(top + 4 * k), b = Load128(bottom + 4 * k);
      _mm_store_si128(reinterpret_cast<__m128i*>(columns + 4 * k),
                      VerticalColumns<kSource>(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero), topWeight,
                                               bottomWeight, tint));
      _mm_store_si128(reinterpret_cast<__m128i*>(columns + 4 * k + 8),
                      VerticalColumns<kSource>(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero), topWeight,
                                               bottomWeight, tint));
    }
    for (; k < width; ++k) {
      _mm_storel_epi64(
          reinterpret_cast<__m128i*>(columns + 4 * k),
          VerticalColumns<kSource>(_mm_unpacklo_epi8(Load32(top + 4 * k), zero),
                                   _mm_unpacklo_epi8(Load32(bottom + 4 * k), zero), topWeight, bottomWeight, tint));
    }
    // The horizontal weights of four pixels at once, (128 − wx) | wx << 16
    // in each 32-bit lane, from the low bits of their coordinates.
    const __m128i step4 = _mm_set1_epi32(static_cast<int32_t>(4 * du));
    __m128i low = _mm_set_epi32(static_cast<int32_t>(u + 3 * du), static_cast<int32_t>(u + 2 * du),
                                static_cast<int32_t>(u + du), static_cast<int32_t>(u));
    auto mixed = [&](int64_t pu, __m128i weight) {
      const __m128i pair = Load128(reinterpret_cast<const uint8_t*>(columns + 4 * ((pu >> 16) - first)));
      return _mm_madd_epi16(_mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8)), weight);
    };
    int32_t i = 0;
    for (; i + 4 <= n; i += 4, u += 4 * du, target += 16, low = _mm_add_epi32(low, step4)) {
      const __m128i wx = _mm_and_si128(_mm_srli_epi32(low, 9), _mm_set1_epi32(0x7F));
      const __m128i weights = _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(128), wx), _mm_slli_epi32(wx, 16));
      const __m128i lo =
          RoundPair(mixed(u, _mm_shuffle_epi32(weights, 0x00)), mixed(u + du, _mm_shuffle_epi32(weights, 0x55)));
      const __m128i hi = RoundPair(mixed(u + 2 * du, _mm_shuffle_epi32(weights, 0xAA)),
                                   mixed(u + 3 * du, _mm_shuffle_epi32(weights, 0xFF)));
      StoreFour<kOp>(target, ApplyAlpha(lo, alpha16, full), ApplyAlpha(hi, alpha16, full));
    }
    for (; i < n; ++i, u += du, target += 4) {
      StoreOne<kOp>(target, ApplyAlpha(RoundPair(sums(u, first), zero), alpha16, full));
    }
    count -= n;
  }
}

void TintRow(uint8_t* pixels, int32_t count, const uint8_t factors[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i f =
      _mm_set_epi16(factors[3], factors[2], factors[1], factors[0], factors[3], factors[2], factors[1], factors[0]);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, pixels += 16) {
    const __m128i p = Load128(pixels);
    const __m128i lo = Mul255x8(_mm_unpacklo_epi8(p, zero), f);
    const __m128i hi = Mul255x8(_mm_unpackhi_epi8(p, zero), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i, pixels += 4) {
    Store32(pixels, _mm_packus_epi16(Mul255x8(_mm_unpacklo_epi8(Load32(pixels), zero), f), zero));
  }
}

void PremultiplyRow(uint8_t* out, const uint8_t* in, int32_t count, const PixelTint& tintBytes) {
  const Tint tint = MakeTint(tintBytes);
  const bool tinted = !tintBytes.Identity();
  const __m128i zero = _mm_setzero_si128();
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, in += 16, out += 16) {
    const __m128i p = Load128(in);
    // Transparent pixels premultiply to 0 whatever the tint (the gaps of
    // sparse sprites).
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(p, 24), zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), zero);
      continue;
    }
    __m128i lo = _mm_unpacklo_epi8(p, zero), hi = _mm_unpackhi_epi8(p, zero);
    if (tinted) {
      lo = Mul255x8(lo, tint.factors);
      hi = Mul255x8(hi, tint.factors);
      if (tint.walk) {
        const __m128i dark = DarkFour(p, tint);
        if (_mm_movemask_epi8(dark) != 0) {
          // The dark pixels' colour lanes take the dark colour.
          const __m128i darkLo = _mm_andnot_si128(AlphaLanes(), _mm_unpacklo_epi32(dark, dark));
          const __m128i darkHi = _mm_andnot_si128(AlphaLanes(), _mm_unpackhi_epi32(dark, dark));
          lo = _mm_or_si128(_mm_andnot_si128(darkLo, lo), _mm_and_si128(darkLo, tint.dark));
          hi = _mm_or_si128(_mm_andnot_si128(darkHi, hi), _mm_and_si128(darkHi, tint.dark));
        }
      }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(Premultiply(lo), Premultiply(hi)));
  }
  for (; i < count; ++i, in += 4, out += 4) {
    const __m128i px = _mm_unpacklo_epi8(Load32(in), zero);
    Store32(out, _mm_packus_epi16(tinted ? Premultiply(TintTwo(px, tint)) : Premultiply(px), zero));
  }
}

// Columns mixed vertically once per row (exact), then pairs of them per
// target pixel, with the operations of ResampleBilinearRowGeneral.
constexpr int32_t kResampleColumns = 1024;

inline __m128 PixelAsFloats(const uint8_t* p) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(Load32(p), zero), zero));
}

// Colour lanes times alpha, the alpha lane times 1.
inline __m128 PremultipliedFloats(__m128 p) {
  const __m128 alpha = _mm_shuffle_ps(p, p, _MM_SHUFFLE(3, 3, 3, 3));
  const __m128 colourLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 factor = _mm_or_ps(_mm_and_ps(colourLanes, alpha), _mm_andnot_ps(colourLanes, _mm_set1_ps(1.0f)));
  return _mm_mul_ps(p, factor);
}

void ResampleBilinearRow(uint8_t* out, int32_t width, const uint8_t* top, const uint8_t* bottom, uint32_t wy,
                         const ResampleTap* columns, int32_t sourceWidth) {
  if (width <= 0) return;
  const int32_t lo = columns[0].first;
  const int32_t hi = std::min(columns[width - 1].first + 1, sourceWidth - 1);
  if (hi - lo + 1 > kResampleColumns) {
    GeneralKernels().resampleBilinearRow(out, width, top, bottom, wy, columns, sourceWidth);
    return;
  }
  alignas(16) float mix[kResampleColumns * 4];
  const __m128 topWeight = _mm_set1_ps(static_cast<float>(128 - wy));
  const __m128 bottomWeight = _mm_set1_ps(static_cast<float>(wy));
  // Each column mixed once (target pixels share them when enlarging or
  // mildly reducing, and the table is cheaper than mixing per pixel even
  // for the reductions of sprites).
  for (int32_t j = lo; j <= hi; ++j) {
    const __m128 t = _mm_mul_ps(PremultipliedFloats(PixelAsFloats(top + j * 4)), topWeight);
    const __m128 b = _mm_mul_ps(PremultipliedFloats(PixelAsFloats(bottom + j * 4)), bottomWeight);
    _mm_store_ps(mix + (j - lo) * 4, _mm_add_ps(t, b));
  }
  const __m128 denominatorLanes = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
  const __m128 alphaScale = _mm_set1_ps(16384.0f);
  for (int32_t x = 0; x < width; ++x, out += 4) {
    const int32_t first = columns[x].first;
    const int32_t second = first + 1 < sourceWidth ? first + 1 : first;
    const float wx = static_cast<float>(columns[x].weight);
    const __m128 left = _mm_load_ps(mix + (first - lo) * 4);
    const __m128 right = _mm_load_ps(mix + (second - lo) * 4);
    const __m128 sum = _mm_add_ps(_mm_mul_ps(left, _mm_set1_ps(128.0f - wx)), _mm_mul_ps(right, _mm_set1_ps(wx)));
    const __m128 alpha = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3));
    if (!(_mm_cvtss_f32(alpha) > 0.0f)) {
      std::memset(out, 0, 4);
      continue;
    }
    const __m128 denominator =
        _mm_or_ps(_mm_and_ps(denominatorLanes, alpha), _mm_andnot_ps(denominatorLanes, alphaScale));
    const __m128 q = _mm_min_ps(_mm_add_ps(_mm_div_ps(sum, denominator), _mm_set1_ps(0.5f)), _mm_set1_ps(255.0f));
    const __m128i bytes = _mm_cvttps_epi32(q);
    Store32(out, _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128()));
  }
}

void ResampleAreaRow(double* sums, int32_t width, const uint8_t* sourceRow, double rowWeight, const AreaCover* covers,
                     const float* weights) {
  const __m128d scale = _mm_set1_pd(rowWeight);
  for (int32_t x = 0; x < width; ++x, sums += 4) {
    const AreaCover& cover = covers[x];
    const uint8_t* p = sourceRow + static_cast<std::ptrdiff_t>(cover.first) * 4;
    __m128 h = _mm_setzero_ps();
    for (int32_t i = 0; i < cover.count; ++i, p += 4) {
      const __m128 w = _mm_set1_ps(weights[cover.offset + i]);
      h = _mm_add_ps(h, _mm_mul_ps(PremultipliedFloats(PixelAsFloats(p)), w));
    }
    const __m128d low = _mm_cvtps_pd(h), high = _mm_cvtps_pd(_mm_movehl_ps(h, h));
    _mm_storeu_pd(sums, _mm_add_pd(_mm_loadu_pd(sums), _mm_mul_pd(low, scale)));
    _mm_storeu_pd(sums + 2, _mm_add_pd(_mm_loadu_pd(sums + 2), _mm_mul_pd(high, scale)));
  }
}

template <Op kOp, Source kSource>
void Install(KernelTable& table) {
  const int t = static_cast<int>(kSource);
  const int o = static_cast<int>(kOp);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  const int nearest = static_cast<int>(Filter::kNearest);
  table.nearest[t][o][0] = NearestUnitSpan<kOp, kSource>;
  table.nearest[t][o][1] = NearestScaledSpan<kOp, kSource>;
  table.sampledInside[t][bilinear][o] = BilinearInsideAlignedSpan<kOp, kSource>;
  table.sampledAnywhere[t][bilinear][o] = BilinearAnywhereSpan<kOp, kSource>;
  table.sampledRotated[t][bilinear][o] = BilinearRotatedSpan<kOp, kSource>;
  table.sampledInside[t][nearest][o] = NearestInsideSpan<kOp, kSource>;
  table.sampledRotated[t][nearest][o] = NearestRotatedSpan<kOp, kSource>;
}

template <Source kSource>
void InstallOps(KernelTable& table) {
  Install<Op::kOver, kSource>(table);
  Install<Op::kAdd, kSource>(table);
  Install<Op::kOverAlpha, kSource>(table);
  Install<Op::kAddAlpha, kSource>(table);
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

void InstallSse2Kernels(KernelTable& table) {
#if defined(__i386__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse2")) return;
#endif
  table.tint = TintRow;
  table.resampleBilinearRow = ResampleBilinearRow;
  table.resampleAreaRow = ResampleAreaRow;
  table.premultiply = PremultiplyRow;
  InstallOps<Source::kStraight>(table);
  InstallOps<Source::kTinted>(table);
  InstallOps<Source::kPremultiplied>(table);
}

SampledSpanFn Sse2BilinearRotatedPremultiplied(Op op) {
  switch (op) {
    case Op::kOver:
      return BilinearRotatedSpan<Op::kOver, Source::kPremultiplied>;
    case Op::kAdd:
      return BilinearRotatedSpan<Op::kAdd, Source::kPremultiplied>;
    case Op::kOverAlpha:
      return BilinearRotatedSpan<Op::kOverAlpha, Source::kPremultiplied>;
    case Op::kAddAlpha:
      return BilinearRotatedSpan<Op::kAddAlpha, Source::kPremultiplied>;
  }
  return nullptr;
}

}  // namespace motes::pixels

#else

namespace motes::pixels {
void InstallSse2Kernels(KernelTable&) {}
SampledSpanFn Sse2BilinearRotatedPremultiplied(Op) { return nullptr; }
}  // namespace motes::pixels

#endif
