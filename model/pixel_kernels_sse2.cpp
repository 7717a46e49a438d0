// SSE2 kernels. Every step is the integer arithmetic of the general
// kernels, done in 16-bit lanes where the values fit (Mul255 needs at most
// 65153 + 254) and 32-bit lanes for the bilinear sums (255 · 16384 · 4).
// Targets whose alpha is not 255 under an alpha-keeping op fall back to the
// scalar composite, pixel by pixel.
#include "model/pixel_kernels_sse2.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
inline __m128i Load64(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}

// round(a·b/255) in each 16-bit lane.
inline __m128i Mul255x8(__m128i a, __m128i b) {
  const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
  return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha in all four of its lanes.
inline __m128i BroadcastAlpha(__m128i px16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(px16, 0xFF), 0xFF);
}

// Two straight pixels in 16-bit lanes to premultiplied (alpha kept).
inline __m128i Premultiply(__m128i px16) {
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  const __m128i factor = _mm_or_si128(_mm_andnot_si128(alphaLanes, BroadcastAlpha(px16)),
                                      _mm_and_si128(alphaLanes, _mm_set1_epi16(255)));
  return Mul255x8(px16, factor);
}

inline __m128i ApplyAlpha(__m128i s16, __m128i alpha16, bool full) {
  return full ? s16 : Mul255x8(s16, alpha16);
}

// Colour of two premultiplied source pixels (16-bit lanes) over two target
// pixels (16-bit lanes); target alpha lanes left as they were.
template <bool kAdd>
inline __m128i CompositeColour(__m128i d16, __m128i s16) {
  __m128i result;
  if constexpr (kAdd) {
    result = _mm_min_epi16(_mm_add_epi16(d16, s16), _mm_set1_epi16(255));
  } else {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), BroadcastAlpha(s16));
    result = _mm_add_epi16(s16, Mul255x8(d16, inv));
  }
  const __m128i alphaLanes = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_andnot_si128(alphaLanes, result), _mm_and_si128(alphaLanes, d16));
}

constexpr bool IsAdd(Op op) { return op == Op::kAdd || op == Op::kAddAlpha; }
constexpr bool KeepsAlpha(Op op) { return op == Op::kOverAlpha || op == Op::kAddAlpha; }

// Composites four straight source pixels `src` into target pixels `d`.
template <Op kOp>
inline void CompositeFour(uint8_t* d, __m128i src, __m128i alpha16, bool fullAlpha) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i target = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
  if constexpr (KeepsAlpha(kOp)) {
    // Opaque targets only; others pixel by pixel as the general kernel does.
    const __m128i opaque = _mm_cmpeq_epi8(_mm_srli_epi32(target, 24), _mm_set1_epi32(255));
    if (_mm_movemask_epi8(opaque) != 0xFFFF) {
      alignas(16) uint8_t bytes[16];
      _mm_store_si128(reinterpret_cast<__m128i*>(bytes), src);
      const uint32_t alpha = static_cast<uint32_t>(_mm_cvtsi128_si32(alpha16) & 0xFF);
      for (int i = 0; i < 4; ++i) {
        uint32_t s[4];
        LoadPremultiplied(bytes + 4 * i, s);
        ApplyGlobalAlpha(s, fullAlpha ? 255 : alpha);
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
  const __m128i sLo = ApplyAlpha(Premultiply(_mm_unpacklo_epi8(src, zero)), alpha16, fullAlpha);
  const __m128i sHi = ApplyAlpha(Premultiply(_mm_unpackhi_epi8(src, zero)), alpha16, fullAlpha);
  const __m128i lo = CompositeColour<IsAdd(kOp)>(_mm_unpacklo_epi8(target, zero), sLo);
  const __m128i hi = CompositeColour<IsAdd(kOp)>(_mm_unpackhi_epi8(target, zero), sHi);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_packus_epi16(lo, hi));
}

// One premultiplied sample (16-bit lanes, low half) into one target pixel.
template <Op kOp>
inline void CompositeOne(uint8_t* d, __m128i s16) {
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

template <Op kOp>
void NearestUnitSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, int32_t,
                     int32_t origin, int64_t first, int64_t, const PixelTint&, uint8_t alpha) {
  const uint8_t* p = sourceRow + (first - origin) * 4;
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, p += 16, target += 16) {
    const __m128i src = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Fully transparent groups change nothing.
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(src, 24), _mm_setzero_si128())) ==
        0xFFFF) {
      continue;
    }
    CompositeFour<kOp>(target, src, alpha16, full);
  }
  for (; i < count; ++i, p += 4, target += 4) {
    const __m128i s16 =
        ApplyAlpha(Premultiply(_mm_unpacklo_epi8(Load32(p), _mm_setzero_si128())), alpha16, full);
    CompositeOne<kOp>(target, s16);
  }
}

template <Op kOp>
void NearestScaledSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow,
                       int32_t sourceWidth, int32_t origin, int64_t first, int64_t extent,
                       const PixelTint&, uint8_t alpha) {
  const int64_t d = 2 * extent;
  const int64_t n = (2 * first + 1) * sourceWidth;
  int64_t column = n / d - origin, remainder = n % d;
  const int64_t step = 2 * static_cast<int64_t>(sourceWidth);
  const int64_t stepColumns = step / d, stepRemainder = step % d;
  auto next = [&]() {
    const uint8_t* p = sourceRow + column * 4;
    column += stepColumns;
    remainder += stepRemainder;
    if (remainder >= d) {
      remainder -= d;
      ++column;
    }
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, target += 16) {
    const int32_t a = next(), b = next(), c = next(), e = next();
    if (((a | b | c | e) & static_cast<int32_t>(0xFF000000u)) == 0) continue;
    CompositeFour<kOp>(target, _mm_set_epi32(e, c, b, a), alpha16, full);
  }
  for (; i < count; ++i, target += 4) {
    const __m128i s16 =
        ApplyAlpha(Premultiply(_mm_unpacklo_epi8(_mm_cvtsi32_si128(next()), _mm_setzero_si128())),
                   alpha16, full);
    CompositeOne<kOp>(target, s16);
  }
}

// The bilinear sample of a 2x2 block given as two pixel pairs (top and
// bottom, each in the low 64 bits), premultiplied, in 16-bit lanes of the
// low half: four exact products summed in 32 bits and rounded once, as
// SampleBilinear does.
inline __m128i BilinearFromPairs(__m128i topPair, __m128i bottomPair, uint32_t wx, uint32_t wy) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = Premultiply(_mm_unpacklo_epi8(topPair, zero));
  const __m128i bottom = Premultiply(_mm_unpacklo_epi8(bottomPair, zero));
  // Pair each channel of the left pixel with the same channel of the right.
  const __m128i topLanes = _mm_unpacklo_epi16(top, _mm_srli_si128(top, 8));
  const __m128i bottomLanes = _mm_unpacklo_epi16(bottom, _mm_srli_si128(bottom, 8));
  const int32_t w00 = static_cast<int32_t>((128 - wx) * (128 - wy));
  const int32_t w01 = static_cast<int32_t>(wx * (128 - wy));
  const int32_t w10 = static_cast<int32_t>((128 - wx) * wy);
  const int32_t w11 = static_cast<int32_t>(wx * wy);
  const __m128i sum = _mm_add_epi32(_mm_madd_epi16(topLanes, _mm_set1_epi32(w00 | w01 << 16)),
                                    _mm_madd_epi16(bottomLanes, _mm_set1_epi32(w10 | w11 << 16)));
  const __m128i rounded = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 13)), 14);
  return _mm_packs_epi32(rounded, zero);
}

inline __m128i BilinearSample(const uint8_t* row0, const uint8_t* row1, uint32_t wx, uint32_t wy) {
  return BilinearFromPairs(Load64(row0), Load64(row1), wx, wy);
}

inline int32_t Word(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Any coordinates: taps outside the source count as transparent.
template <Op kOp>
void BilinearAnywhereSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                          int64_t v, int64_t du, int64_t dv, const PixelTint&, uint8_t alpha) {
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    const int64_t x0 = u >> 16, y0 = v >> 16;
    if (x0 < -1 || y0 < -1 || x0 >= source.width || y0 >= source.height) continue;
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
    if (((p00 | p01 | p10 | p11) & static_cast<int32_t>(0xFF000000u)) == 0) continue;
    const __m128i s16 =
        ApplyAlpha(BilinearFromPairs(_mm_set_epi32(0, 0, p01, p00), _mm_set_epi32(0, 0, p11, p10),
                                     static_cast<uint32_t>((u >> 9) & 0x7F),
                                     static_cast<uint32_t>((v >> 9) & 0x7F)),
                   alpha16, full);
    CompositeOne<kOp>(target, s16);
  }
}

template <Op kOp>
void NearestInsideSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                       int64_t v, int64_t du, int64_t dv, const PixelTint&, uint8_t alpha) {
  auto next = [&]() {
    const int32_t word = Word(source.Pixel(u >> 16, v >> 16));
    u += du;
    v += dv;
    return word;
  };
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, target += 16) {
    const int32_t a = next(), b = next(), c = next(), e = next();
    if (((a | b | c | e) & static_cast<int32_t>(0xFF000000u)) == 0) continue;
    CompositeFour<kOp>(target, _mm_set_epi32(e, c, b, a), alpha16, full);
  }
  for (; i < count; ++i, target += 4) {
    const __m128i s16 =
        ApplyAlpha(Premultiply(_mm_unpacklo_epi8(_mm_cvtsi32_si128(next()), _mm_setzero_si128())),
                   alpha16, full);
    CompositeOne<kOp>(target, s16);
  }
}

// Rows fixed, columns walking: each source column is premultiplied and
// blended vertically once, (top · (128 − wy) + bottom · wy, at most
// 255 · 128 in a 16-bit lane), and each target pixel then blends two such
// columns horizontally. The products are those of SampleBilinear, summed
// in another order, so the exact sums and their rounding agree.
constexpr int32_t kColumnChunk = 256;

inline __m128i VerticalColumns(const uint8_t* top, const uint8_t* bottom, __m128i topWeight,
                               __m128i bottomWeight, bool two) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i t = Premultiply(_mm_unpacklo_epi8(two ? Load64(top) : Load32(top), zero));
  const __m128i b = Premultiply(_mm_unpacklo_epi8(two ? Load64(bottom) : Load32(bottom), zero));
  return _mm_add_epi16(_mm_mullo_epi16(t, topWeight), _mm_mullo_epi16(b, bottomWeight));
}

template <Op kOp>
void BilinearInsideAlignedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                               int64_t v, int64_t du, int64_t, const PixelTint&, uint8_t alpha) {
  const uint8_t* row0 = source.Pixel(0, v >> 16);
  const uint8_t* row1 = row0 + source.stride;
  const int16_t wy = static_cast<int16_t>((v >> 9) & 0x7F);
  const __m128i topWeight = _mm_set1_epi16(static_cast<int16_t>(128 - wy));
  const __m128i bottomWeight = _mm_set1_epi16(wy);
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  alignas(16) int16_t columns[(kColumnChunk + 2) * 4];
  while (count > 0) {
    // A chunk of target pixels whose columns fit the buffer.
    int32_t n = count < 64 ? count : 64;
    const int64_t uEnd = u + (n - 1) * du;
    const int64_t first = (du >= 0 ? u : uEnd) >> 16;
    const int64_t last = ((du >= 0 ? uEnd : u) >> 16) + 1;  // inclusive
    if (last - first + 1 > kColumnChunk) {
      // Strong reductions step over most columns: sample each pixel alone.
      for (int32_t i = 0; i < n; ++i, u += du, target += 4) {
        const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(u >> 16) * 4;
        CompositeOne<kOp>(target, ApplyAlpha(BilinearSample(row0 + x, row1 + x,
                                                            static_cast<uint32_t>((u >> 9) & 0x7F),
                                                            static_cast<uint32_t>(wy)),
                                             alpha16, full));
      }
      count -= n;
      continue;
    }
    const int32_t width = static_cast<int32_t>(last - first + 1);
    const uint8_t* top = row0 + first * 4;
    const uint8_t* bottom = row1 + first * 4;
    int32_t k = 0;
    for (; k + 2 <= width; k += 2) {
      _mm_store_si128(reinterpret_cast<__m128i*>(columns + 4 * k),
                      VerticalColumns(top + 4 * k, bottom + 4 * k, topWeight, bottomWeight, true));
    }
    if (k < width) {
      _mm_storel_epi64(
          reinterpret_cast<__m128i*>(columns + 4 * k),
          VerticalColumns(top + 4 * k, bottom + 4 * k, topWeight, bottomWeight, false));
    }
    for (int32_t i = 0; i < n; ++i, u += du, target += 4) {
      const int64_t index = (u >> 16) - first;
      const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns + 4 * index));
      const __m128i lanes = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
      const int32_t wx = static_cast<int32_t>((u >> 9) & 0x7F);
      const __m128i sum = _mm_madd_epi16(lanes, _mm_set1_epi32((128 - wx) | wx << 16));
      const __m128i rounded = _mm_srli_epi32(_mm_add_epi32(sum, _mm_set1_epi32(1 << 13)), 14);
      CompositeOne<kOp>(target,
                        ApplyAlpha(_mm_packs_epi32(rounded, _mm_setzero_si128()), alpha16, full));
    }
    count -= n;
  }
}

template <Op kOp>
void BilinearInsideRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                               int64_t v, int64_t du, int64_t dv, const PixelTint&, uint8_t alpha) {
  const __m128i alpha16 = _mm_set1_epi16(alpha);
  const bool full = alpha == 255;
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    const uint8_t* row0 = source.Pixel(u >> 16, v >> 16);
    const uint8_t* row1 = row0 + source.stride;
    if ((row0[3] | row0[7] | row1[3] | row1[7]) == 0) continue;
    const __m128i s16 =
        ApplyAlpha(BilinearSample(row0, row1, static_cast<uint32_t>((u >> 9) & 0x7F),
                                  static_cast<uint32_t>((v >> 9) & 0x7F)),
                   alpha16, full);
    CompositeOne<kOp>(target, s16);
  }
}

void TintRow(uint8_t* pixels, int32_t count, const uint8_t factors[4]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i f = _mm_set_epi16(factors[3], factors[2], factors[1], factors[0], factors[3],
                                  factors[2], factors[1], factors[0]);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4, pixels += 16) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
    const __m128i lo = Mul255x8(_mm_unpacklo_epi8(p, zero), f);
    const __m128i hi = Mul255x8(_mm_unpackhi_epi8(p, zero), f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels), _mm_packus_epi16(lo, hi));
  }
  for (; i < count; ++i, pixels += 4) {
    Store32(pixels, _mm_packus_epi16(Mul255x8(_mm_unpacklo_epi8(Load32(pixels), zero), f), zero));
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
  const __m128 factor =
      _mm_or_ps(_mm_and_ps(colourLanes, alpha), _mm_andnot_ps(colourLanes, _mm_set1_ps(1.0f)));
  return _mm_mul_ps(p, factor);
}

void ResampleBilinearRow(uint8_t* out, int32_t width, const uint8_t* top, const uint8_t* bottom,
                         uint32_t wy, const ResampleTap* columns, int32_t sourceWidth) {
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
    const __m128 sum =
        _mm_add_ps(_mm_mul_ps(left, _mm_set1_ps(128.0f - wx)), _mm_mul_ps(right, _mm_set1_ps(wx)));
    const __m128 alpha = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 3, 3, 3));
    if (!(_mm_cvtss_f32(alpha) > 0.0f)) {
      std::memset(out, 0, 4);
      continue;
    }
    const __m128 denominator =
        _mm_or_ps(_mm_and_ps(denominatorLanes, alpha), _mm_andnot_ps(denominatorLanes, alphaScale));
    const __m128 q = _mm_min_ps(_mm_add_ps(_mm_div_ps(sum, denominator), _mm_set1_ps(0.5f)),
                                _mm_set1_ps(255.0f));
    const __m128i bytes = _mm_cvttps_epi32(q);
    Store32(out, _mm_packus_epi16(_mm_packs_epi32(bytes, bytes), _mm_setzero_si128()));
  }
}

void ResampleAreaRow(double* sums, int32_t width, const uint8_t* sourceRow, double rowWeight,
                     const AreaCover* covers, const float* weights) {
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

template <Op kOp>
void Install(KernelTable& table) {
  const int o = static_cast<int>(kOp);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  table.nearest[0][o][0] = NearestUnitSpan<kOp>;
  table.nearest[0][o][1] = NearestScaledSpan<kOp>;
  table.sampledInside[0][bilinear][o][static_cast<int>(Walk::kAxisAligned)] =
      BilinearInsideAlignedSpan<kOp>;
  table.sampledInside[0][bilinear][o][static_cast<int>(Walk::kRotated)] =
      BilinearInsideRotatedSpan<kOp>;
  table.sampledAnywhere[0][bilinear][o] = BilinearAnywhereSpan<kOp>;
  const int nearest = static_cast<int>(Filter::kNearest);
  table.sampledInside[0][nearest][o][static_cast<int>(Walk::kAxisAligned)] = NearestInsideSpan<kOp>;
  table.sampledInside[0][nearest][o][static_cast<int>(Walk::kRotated)] = NearestInsideSpan<kOp>;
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
  Install<Op::kOver>(table);
  Install<Op::kAdd>(table);
  Install<Op::kOverAlpha>(table);
  Install<Op::kAddAlpha>(table);
}

}  // namespace motes::pixels

#else

namespace motes::pixels {
void InstallSse2Kernels(KernelTable&) {}
}  // namespace motes::pixels

#endif
