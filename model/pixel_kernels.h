// Inner loops of the Bitmap pixel operations, shared by the set-up code in
// bitmap_pixels.cpp, the plain general kernels (pixel_kernels_general.cpp)
// and the fast kernels (pixel_kernels_fast.cpp).
//
// Conventions every kernel keeps, so that a fast kernel gives exactly the
// bytes of the general one:
// - Pixels are bytes blue, green, red, alpha with straight alpha. Sampling
//   premultiplies each source pixel first (Mul255 of colour and alpha), so
//   interpolation never lets transparent colour bleed in.
// - Products of bytes are rounded to nearest: Mul255(a, b) = round(a·b/255),
//   exact for all bytes (a·b/255 is never halfway between integers).
// - Source coordinates are 16.16 fixed point, stepped by whole increments
//   per target pixel; a kernel sees the same sequence of coordinates however
//   it walks them.
// - Bilinear weights are the top 7 fraction bits (0..127 of 128); the four
//   products are summed exactly and rounded once: (sum + 2^13) >> 14.
// - The global alpha byte multiplies all four premultiplied channels; a
//   sample whose premultiplied alpha ends up 0 leaves the target untouched.
// - A tint (PixelTint) changes each source pixel as it is read, before it is
//   premultiplied: the bytes are those of a blit from a copy of the source
//   tinted first, so a sprite is tinted in the same pass that draws it.
//   Straight and premultiplied sources take a tint another way
//   (SampleScales): its factors scale the four channels of each sample with
//   the global alpha, after the sample is made, and no pixel turns dark.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "model/bitmap.h"
#include "model/kernel_scope.h"

namespace motes::pixels {

// How a source pixel meets the target.
enum class Op : int32_t {
  kOver = 0,       // colour source-over, target alpha bytes untouched
  kAdd = 1,        // colour added with saturation, target alpha untouched
  kOverAlpha = 2,  // source-over of colour and alpha
  kAddAlpha = 3,   // additive colour and alpha, each saturating
};
inline constexpr int32_t kOpCount = 4;

enum class Filter : int32_t { kNearest = 0, kBilinear = 1 };
inline constexpr int32_t kFilterCount = 2;

// Blend codes 0, 1, 7, 8; any other code composites like 0.
Op OpFromBlendCode(int32_t code);

inline uint32_t Mul255(uint32_t a, uint32_t b) {
  const uint32_t t = a * b + 128;
  return (t + (t >> 8)) >> 8;
}

inline void LoadPremultiplied(const uint8_t* p, uint32_t out[4]) {
  const uint32_t a = p[3];
  out[0] = Mul255(p[0], a);
  out[1] = Mul255(p[1], a);
  out[2] = Mul255(p[2], a);
  out[3] = a;
}

// How a sprite's pixels are recoloured as they are read: every byte scaled
// by its factor / 255 (blue, green, red, alpha; rounded as Mul255, so 255
// keeps a byte), then a pixel whose blue, green and red are all at most
// darkBound and whose alpha is not 0 takes the colour `dark` (blue, green,
// red), its alpha kept. The default changes nothing.
struct PixelTint {
  uint8_t factors[4] = {255, 255, 255, 255};
  uint8_t dark[3] = {0, 0, 0};
  // Below 0: no pixel counts as dark.
  int32_t darkBound = -1;
  // Not a recolouring: 0 composites as usual; another value is the seed of
  // a layer drawn with dithered composites (see DitherHash), and ditherX,
  // ditherY the frame position of a span's first pixel (set by the blit).
  uint32_t dither = 0;
  int32_t ditherX = 0;
  int32_t ditherY = 0;
  bool Identity() const {
    return factors[0] == 255 && factors[1] == 255 && factors[2] == 255 && factors[3] == 255 && darkBound < 0;
  }
};

// The dithered composites (PixelTint::dither): a layer's exact colour
// (its sample sums times its scales, in 1/(2^14·255) of a level) is
// composited and the result rounded down after adding a threshold in
// [0, 1) of a level drawn from the frame pixel's place and the layer's
// seed. Deterministic, and unbiased over layers: faint layers drawn one
// over another move a pixel as far as their sum asks instead of stopping
// where each one's move rounds to nothing (the banding of dense smoke).
//
// floor(range · h / 2^32) in 64-bit arithmetic, for range below 2^63.
inline uint64_t ScaleThreshold(uint64_t range, uint32_t h) {
  return (range >> 32) * h + (((range & 0xFFFFFFFFull) * h) >> 32);
}

// The threshold draw for frame pixel (x, y) of a layer, one of `salt` per
// pixel (a 32-bit integer hash: the same on every platform).
inline uint32_t DitherHash(uint32_t seed, int32_t x, int32_t y, uint32_t salt) {
  uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u ^
               salt * 0x27D4EB2Fu;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  return h;
}

// A straight source pixel recoloured by the tint (straight again).
inline void TintPixel(const uint8_t* p, const PixelTint& tint, uint32_t out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = Mul255(p[c], tint.factors[c]);
  const auto bound = static_cast<uint32_t>(tint.darkBound);
  if (tint.darkBound >= 0 && out[0] <= bound && out[1] <= bound && out[2] <= bound && out[3] != 0) {
    out[0] = tint.dark[0];
    out[1] = tint.dark[1];
    out[2] = tint.dark[2];
  }
}

// What the source pixels of a span are: straight (premultiplied as they are
// read), straight with a tint to apply first, or premultiplied already (and
// tinted already, if at all): bytes Mul255(c, a) and a, made by the
// premultiply row kernel, so that the sums are those of the other kinds.
// Bilinear spans read each source pixel up to four times; premultiplying
// (and tinting) the sprite once beforehand saves that work. Premultiplied
// sources come with a transparent border of at least one pixel on every
// side (PremultiplyWindow), so that a pixel whose taps do not all lie
// inside them draws nothing, and their fast kernels skip such pixels.
enum class Source : int32_t { kStraight = 0, kTinted = 1, kPremultiplied = 2 };
inline constexpr int32_t kSourceCount = 3;

// The premultiplied sample of one source pixel of that kind.
template <Source kSource>
inline void LoadSource(const uint8_t* p, const PixelTint& tint, uint32_t out[4]) {
  if constexpr (kSource == Source::kPremultiplied) {
    (void)tint;
    for (int c = 0; c < 4; ++c) out[c] = p[c];
  } else if constexpr (kSource == Source::kTinted) {
    uint32_t t[4];
    TintPixel(p, tint, t);
    out[0] = Mul255(t[0], t[3]);
    out[1] = Mul255(t[1], t[3]);
    out[2] = Mul255(t[2], t[3]);
    out[3] = t[3];
  } else {
    (void)tint;
    LoadPremultiplied(p, out);
  }
}

// Composites one premultiplied source pixel (alpha above 0) into the
// straight target pixel `d`.
template <Op kOp>
inline void CompositePixel(uint8_t* d, const uint32_t s[4]) {
  const uint32_t sa = s[3];
  if constexpr (kOp == Op::kOver) {
    const uint32_t inv = 255 - sa;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(s[c] + Mul255(d[c], inv));
  } else if constexpr (kOp == Op::kAdd) {
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::min<uint32_t>(255, d[c] + s[c]));
  } else if constexpr (kOp == Op::kOverAlpha) {
    // The result's premultiplied colour is kept exact, in 1/255² levels
    // (s·255² + d·da·(255 − sa), below 2^25), and divided by the result's
    // alpha once: one rounding a layer, so that the frame composited over
    // any colour stays within a level of that colour under the layers.
    const uint32_t da = d[3], inv = 255 - sa;
    const uint32_t ra = sa + Mul255(da, inv);
    const uint32_t q = 255 * ra;
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = s[c] * 65025 + d[c] * da * inv;
      d[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (2 * premultiplied + q) / (2 * q)));
    }
    d[3] = static_cast<uint8_t>(ra);
  } else {
    // Likewise in 1/255 levels (s·255 + d·da), saturating at a full level.
    const uint32_t da = d[3];
    const uint32_t ra = std::min<uint32_t>(255, sa + da);
    for (int c = 0; c < 3; ++c) {
      const uint32_t premultiplied = std::min<uint32_t>(65025, s[c] * 255 + d[c] * da);
      d[c] = static_cast<uint8_t>(std::min<uint32_t>(255, (2 * premultiplied + ra) / (2 * ra)));
    }
    d[3] = static_cast<uint8_t>(ra);
  }
}

// Composites a layer's exact colour `s` (premultiplied, in units of
// 1/(2^14·255) of a level; alpha not 0) into the straight target pixel `d`
// at frame position (x, y), dithered by `seed` (the ops of CompositePixel,
// each result rounded once after its threshold).
template <Op kOp>
inline void CompositeDithered(uint8_t* d, const uint64_t s[4], uint32_t seed, int32_t x, int32_t y) {
  // A level in the units of s, and 255 levels (the alpha 1).
  constexpr uint64_t kLevel = uint64_t{255} << 14;
  constexpr uint64_t kOne = 255 * kLevel;
  const auto threshold = [&](uint64_t range, uint32_t salt) {
    return ScaleThreshold(range, DitherHash(seed, x, y, salt));
  };
  if constexpr (kOp == Op::kOver || kOp == Op::kAdd) {
    // The colour in 1/kOne of a level: s·255 + d·(kOne − sa) over, or
    // d·kOne + s·255 added.
    const uint64_t t = threshold(kOne, 0);
    for (int c = 0; c < 3; ++c) {
      const uint64_t n = kOp == Op::kOver ? s[c] * 255 + d[c] * (kOne - s[3]) : d[c] * kOne + s[c] * 255;
      d[c] = static_cast<uint8_t>(std::min<uint64_t>(255, (n + t) / kOne));
    }
  } else {
    // Alpha in 1/kOne of a level: sa·255 + da·(kOne − sa) over, or
    // sa·255 + da·kOne added; then the straight colour, the premultiplied
    // sum in 1/(255·kOne) (s·255² + d·da·(kOne − sa), or s·255² + d·da·kOne)
    // over the result's alpha.
    constexpr bool kAdded = kOp == Op::kAddAlpha;
    const uint64_t da = d[3];
    const uint64_t alphaSum = kAdded ? s[3] * 255 + da * kOne : s[3] * 255 + da * (kOne - s[3]);
    const uint64_t ra = std::min<uint64_t>(255, (alphaSum + threshold(kOne, 1)) / kOne);
    if (ra == 0) return;  // the layer and the pixel both below a level: unchanged
    const uint64_t q = kOne * ra;
    const uint64_t t = threshold(q, 2);
    for (int c = 0; c < 3; ++c) {
      uint64_t p = s[c] * 65025 + d[c] * da * (kAdded ? kOne : kOne - s[3]);
      if (kAdded) p = std::min<uint64_t>(p, 65025 * kOne);
      d[c] = static_cast<uint8_t>(std::min<uint64_t>(255, (p + t) / q));
    }
    d[3] = static_cast<uint8_t>(ra);
  }
}

// Multiplies a premultiplied sample by the global alpha byte.
inline void ApplyGlobalAlpha(uint32_t s[4], uint32_t alpha) {
  if (alpha == 255) return;
  for (int c = 0; c < 4; ++c) s[c] = Mul255(s[c], alpha);
}

// What each channel of a span's samples is multiplied by (Mul255): the
// global alpha, and for straight and premultiplied sources (whose tint
// argument tints nothing) the tint's factors with it, each
// Mul255(factor, alpha) (blue, green, red, alpha). The colour factors must
// not exceed the alpha factor, so that a sample's colour stays within its
// alpha. A tint whose colour factors are the straight ones times its alpha
// factor gives the colour of a sprite tinted first within a level or two,
// without the tinting of every pixel (for pixels premultiplied beforehand:
// without a pass of their own); its dark pixels aside, which no pixel
// becomes this way.
template <Source kSource>
inline void SampleScales(const PixelTint& tint, uint8_t alpha, uint32_t out[4]) {
  for (int c = 0; c < 4; ++c) out[c] = kSource == Source::kTinted ? alpha : Mul255(tint.factors[c], alpha);
}

// A sample times its scales; false when its alpha ends up 0 (the sample
// then changes nothing).
inline bool ApplySampleScales(uint32_t s[4], const uint32_t scales[4]) {
  for (int c = 0; c < 4; ++c) {
    if (scales[c] != 255) s[c] = Mul255(s[c], scales[c]);
  }
  return s[3] != 0;
}

// The source of a span: rows may have any stride (attached images).
struct SourceImage {
  const uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  std::ptrdiff_t stride = 0;
  const uint8_t* Pixel(int64_t x, int64_t y) const {
    return bits + static_cast<std::ptrdiff_t>(y) * stride + static_cast<std::ptrdiff_t>(x) * 4;
  }
  static SourceImage Of(const Bitmap& image) {
    return SourceImage{image.GetBits(), image.GetWidth(), image.GetHeight(), image.GetStride()};
  }
};

// floor(x) for a finite |x| below 2^62: the value std::floor gives, without
// the call into the C library that it is on the x86 baseline (the blits
// take several per row of every sprite). A double of 2^52 or more is whole
// already, and below that the conversion back is exact.
inline int64_t FloorToInt64(double x) {
  const int64_t t = static_cast<int64_t>(x);
  return t - (static_cast<double>(t) > x ? 1 : 0);
}

// Fixed 16.16 from a finite double, rounded to nearest; the bound (2^40
// source pixels) keeps later sums far inside int64.
inline int64_t ToFixed(double value) {
  constexpr double kBound = 1099511627776.0;
  return FloorToInt64(std::clamp(value, -kBound, kBound) * 65536.0 + 0.5);
}

// Whole-pixel span of an axis-aligned blit: target pixel i of `count`
// shows the source pixel at sourceRow + columns[i] (byte offsets, growing
// with i; the blit computes them once for all its rows, each the column
// under the target pixel's centre). A unit span (the extent equal to the
// source width) has consecutive columns, which its fast kernel reads as
// one run.
using NearestSpanFn = void (*)(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                               const PixelTint& tint, uint8_t alpha);

// Sampled span: target pixel i reads the source at (u + i·du, v + i·dv),
// 16.16 fixed point. Nearest takes the pixel containing the point; bilinear
// the four pixels around it (the point already shifted by half a pixel).
// Taps outside the source count as transparent, except in the spans of
// `sampledInside`, which are only called with every tap inside.
using SampledSpanFn = void (*)(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                               int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha);

// One row of a rotated blit as the blit plans it: frame pixels [x0, x1),
// the source coordinates of pixel x0 (16.16, relative to the pixels
// given); `any` false when the row draws nothing.
struct SpanRow {
  int64_t x0, x1, u, v;
  bool any;
};

// Sprites land anywhere in a frame far larger than the caches, and each of
// their rows starts on lines the hardware cannot guess: the first rows of a
// blit are asked for before it starts, and then each row this many rows
// ahead while the current one is drawn (a sprite's rows take less time to
// draw than a line takes to arrive).
inline constexpr int32_t kPrefetchRows = 8;
inline void PrefetchSpan(const uint8_t* first, std::ptrdiff_t bytes) {
#if defined(__GNUC__) || defined(__clang__)
  for (std::ptrdiff_t offset = 0; offset < bytes; offset += 64) __builtin_prefetch(first + offset, 1);
  __builtin_prefetch(first + bytes - 1, 1);
#else
  (void)first;
  (void)bytes;
#endif
}

// The rotated spans of consecutive rows in one call (the constants of a
// span made once): rows[i] for i < count is frame row firstRow + i (rows
// `stride` bytes apart from `bits`, the frame's row 0), drawn as the
// sampledRotated kernel of the same kind draws it, each span prefetched
// kPrefetchRows rows before it is drawn; rows [count, found) are only
// prefetched.
using SampledRowsFn = void (*)(uint8_t* bits, std::ptrdiff_t stride, int32_t firstRow, const SpanRow* rows,
                               int32_t count, int32_t found, const SourceImage& source, int64_t du, int64_t dv,
                               const PixelTint& tint, uint8_t alpha);

// Scales `count` pixels in place, each channel by factors[c] / 255
// (blue, green, red, alpha), rounded to nearest.
using TintRowFn = void (*)(uint8_t* pixels, int32_t count, const uint8_t factors[4]);

// One column (or row) of a bilinear Resample: the first of its two source
// pixels and the weight of the second in 128ths; the second is clamped to
// the last pixel (where its weight is 0).
struct ResampleTap {
  int32_t first;
  uint32_t weight;
};

// Premultiplies `count` straight pixels of `in` into `out` (the bytes a
// kPremultiplied source holds), tinting them first unless the tint is the
// identity. `out` may be `in`.
using PremultiplyRowFn = void (*)(uint8_t* out, const uint8_t* in, int32_t count, const PixelTint& tint);

// One row of a bilinear Resample: target pixels `width`, source rows `top`
// and `bottom` mixed by `wy` (128ths), source row length `sourceWidth`.
// Colour and alpha are mixed as colour × alpha and alpha, in single
// precision: the vertical sums (16-bit products × 7-bit weights) are exact,
// the horizontal ones carry float rounding, and the straight colour is
// round(Σ c·a·w / Σ a·w), alpha round(Σ a·w / 2^14). The fast kernel does
// the same float operations in the same order.
using ResampleRowFn = void (*)(uint8_t* out, int32_t width, const uint8_t* top, const uint8_t* bottom, uint32_t wy,
                               const ResampleTap* columns, int32_t sourceWidth);

// The source pixels one target column (or row) of an area Resample covers:
// `count` of them from `first`, their overlaps at `weights[offset...]`.
struct AreaCover {
  int32_t first;
  int32_t count;
  int32_t offset;
};

// Adds one source row of an area Resample to the sums of `width` target
// pixels (four doubles each: colour × alpha for blue, green, red, then
// alpha): sums += rowWeight · Σ_i P_i · w_i, the inner sum in float over i
// in order, the outer accumulation in double. The fast kernel does the same
// operations in the same order.
using AreaRowFn = void (*)(double* sums, int32_t width, const uint8_t* sourceRow, double rowWeight,
                           const AreaCover* covers, const float* weights);

struct KernelTable {
  // [source kind][op][0: extent equal to the source width, 1: scaled]
  NearestSpanFn nearest[kSourceCount][kOpCount][2];
  // Spans whose every tap may lie anywhere: [source kind][filter][op].
  SampledSpanFn sampledAnywhere[kSourceCount][kFilterCount][kOpCount];
  // Axis-aligned spans (dv = 0) whose every tap lies inside the source (the
  // blit finds that part of a row once for all rows): [kind][filter][op].
  SampledSpanFn sampledInside[kSourceCount][kFilterCount][kOpCount];
  // Rotated spans, taps anywhere: the fast kernels find the runs of pixels
  // whose taps all lie inside themselves. [kind][filter][op]
  SampledSpanFn sampledRotated[kSourceCount][kFilterCount][kOpCount];
  // The same for a block of rows (null where a family has none: the blit
  // then calls sampledRotated row by row).
  SampledRowsFn sampledRotatedRows[kSourceCount][kFilterCount][kOpCount] = {};
  TintRowFn tint;
  PremultiplyRowFn premultiply;
  ResampleRowFn resampleBilinearRow;
  AreaRowFn resampleAreaRow;
};

// The plain kernels, each entry one loop written for clarity.
const KernelTable& GeneralKernels();
// The general table with dithered composites in every span entry (for
// layers drawn with PixelTint::dither; one table on every path, so the
// bytes are the same everywhere).
const KernelTable& DitheredKernels();
// The table of a family (model/kernel_scope.h); a family the processor
// cannot run gives the fastest one it can.
const KernelTable& KernelsOf(KernelSet set);
// The table the Bitmap operations use: the calling thread's current family.
inline const KernelTable& ActiveKernels() { return KernelsOf(CurrentKernelSet()); }

// Span helpers for both kernel families.
int64_t NearestColumn(int64_t i, int64_t sourceWidth, int64_t extent);

// The premultiplied sample at (u, v), 16.16: the pixel containing the
// point, transparent outside the source.
template <Source kSource>
void SampleNearest(const SourceImage& source, int64_t u, int64_t v, const PixelTint& tint, uint32_t out[4]) {
  const int64_t x = u >> 16, y = v >> 16;
  if (x < 0 || y < 0 || x >= source.width || y >= source.height) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  LoadSource<kSource>(source.Pixel(x, y), tint, out);
}

// The four weighted sums of a bilinear sample at (u, v), 16.16, already
// shifted by half a pixel, in 1/2^14 of a level (taps outside are
// transparent): what SampleBilinear rounds, and what a dithered composite
// takes whole.
template <Source kSource>
void SampleBilinearSums(const SourceImage& source, int64_t u, int64_t v, const PixelTint& tint, uint32_t sum[4]) {
  const int64_t x0 = u >> 16, y0 = v >> 16;
  const uint32_t wx = static_cast<uint32_t>((u >> 9) & 0x7F);
  const uint32_t wy = static_cast<uint32_t>((v >> 9) & 0x7F);
  const uint32_t weights[4] = {(128 - wx) * (128 - wy), wx * (128 - wy), (128 - wx) * wy, wx * wy};
  sum[0] = sum[1] = sum[2] = sum[3] = 0;
  for (int tap = 0; tap < 4; ++tap) {
    const int64_t x = x0 + (tap & 1), y = y0 + (tap >> 1);
    if (x < 0 || y < 0 || x >= source.width || y >= source.height) continue;
    uint32_t p[4];
    LoadSource<kSource>(source.Pixel(x, y), tint, p);
    for (int c = 0; c < 4; ++c) sum[c] += p[c] * weights[tap];
  }
}

// The premultiplied bilinear sample of the four pixels around (u, v),
// 16.16, already shifted by half a pixel; taps outside are transparent.
template <Source kSource>
void SampleBilinear(const SourceImage& source, int64_t u, int64_t v, const PixelTint& tint, uint32_t out[4]) {
  uint32_t sum[4];
  SampleBilinearSums<kSource>(source, u, v, tint, sum);
  for (int c = 0; c < 4; ++c) out[c] = (sum[c] + (1u << 13)) >> 14;
}

}  // namespace motes::pixels
