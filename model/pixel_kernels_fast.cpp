// Fast kernels: the same results as pixel_kernels_general.cpp, written for
// speed. Each is called only where its preconditions hold (pixel_kernels.h):
// the sampled ones with every tap inside the source, so they skip the
// bounds checks; the nearest ones step the column by remainders instead of
// dividing per pixel.
#include <cstring>

#include "model/pixel_kernels.h"
#include "model/pixel_kernels_sse2.h"

namespace motes::pixels {

namespace {

// Target alpha 255 makes the alpha-keeping ops equal to the plain ones
// (the frame stays opaque and un-premultiplying by 255 is exact), which is
// the usual case for a host frame.
template <Op kOp>
inline void CompositeFast(uint8_t* d, const uint32_t s[4]) {
  if constexpr (kOp == Op::kOverAlpha) {
    if (d[3] == 255) return CompositePixel<Op::kOver>(d, s);
  } else if constexpr (kOp == Op::kAddAlpha) {
    if (d[3] == 255) return CompositePixel<Op::kAdd>(d, s);
  }
  if constexpr (kOp == Op::kOver || kOp == Op::kOverAlpha) {
    // Opaque source: the result is the source colour (alpha 255 either way).
    if (s[3] == 255) {
      d[0] = static_cast<uint8_t>(s[0]);
      d[1] = static_cast<uint8_t>(s[1]);
      d[2] = static_cast<uint8_t>(s[2]);
      if constexpr (kOp == Op::kOverAlpha) d[3] = 255;
      return;
    }
  }
  CompositePixel<kOp>(d, s);
}

template <Op kOp, bool kTinted>
void NearestUnitSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, int32_t,
                     int32_t origin, int64_t first, int64_t, const PixelTint& tint, uint8_t alpha) {
  const uint8_t* p = sourceRow + (first - origin) * 4;
  for (int32_t i = 0; i < count; ++i, p += 4, target += 4) {
    // A transparent pixel stays transparent whatever the tint.
    if (p[3] == 0) continue;
    uint32_t s[4];
    LoadSource<kTinted>(p, tint, s);
    ApplyGlobalAlpha(s, alpha);
    if (s[3] == 0) continue;
    CompositeFast<kOp>(target, s);
  }
}

template <Op kOp, bool kTinted>
void NearestScaledSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow,
                       int32_t sourceWidth, int32_t origin, int64_t first, int64_t extent,
                       const PixelTint& tint, uint8_t alpha) {
  // column = floor(n / d) with n = (2i + 1)·sw, d = 2·extent, n growing by
  // 2·sw per pixel: carry the quotient and the remainder.
  const int64_t d = 2 * extent;
  const int64_t n = (2 * first + 1) * sourceWidth;
  int64_t column = n / d - origin, remainder = n % d;
  const int64_t step = 2 * static_cast<int64_t>(sourceWidth);
  const int64_t stepColumns = step / d, stepRemainder = step % d;
  for (int32_t i = 0; i < count; ++i, target += 4) {
    const uint8_t* p = sourceRow + column * 4;
    column += stepColumns;
    remainder += stepRemainder;
    if (remainder >= d) {
      remainder -= d;
      ++column;
    }
    if (p[3] == 0) continue;
    uint32_t s[4];
    LoadSource<kTinted>(p, tint, s);
    ApplyGlobalAlpha(s, alpha);
    if (s[3] == 0) continue;
    CompositeFast<kOp>(target, s);
  }
}

template <Op kOp, bool kTinted>
void NearestInsideSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                       int64_t v, int64_t du, int64_t dv, const PixelTint& tint, uint8_t alpha) {
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    const uint8_t* p = source.Pixel(u >> 16, v >> 16);
    if (p[3] == 0) continue;
    uint32_t s[4];
    LoadSource<kTinted>(p, tint, s);
    ApplyGlobalAlpha(s, alpha);
    if (s[3] == 0) continue;
    CompositeFast<kOp>(target, s);
  }
}

template <bool kTinted>
inline void Bilinear4(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10,
                      const uint8_t* p11, uint32_t wx, uint32_t wy, const PixelTint& tint,
                      uint32_t out[4]) {
  const uint32_t w00 = (128 - wx) * (128 - wy), w01 = wx * (128 - wy);
  const uint32_t w10 = (128 - wx) * wy, w11 = wx * wy;
  uint32_t a[4], b[4], c[4], d[4];
  LoadSource<kTinted>(p00, tint, a);
  LoadSource<kTinted>(p01, tint, b);
  LoadSource<kTinted>(p10, tint, c);
  LoadSource<kTinted>(p11, tint, d);
  for (int k = 0; k < 4; ++k) {
    out[k] = (a[k] * w00 + b[k] * w01 + c[k] * w10 + d[k] * w11 + (1u << 13)) >> 14;
  }
}

template <Op kOp, bool kTinted>
void BilinearInsideAlignedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                               int64_t v, int64_t du, int64_t, const PixelTint& tint,
                               uint8_t alpha) {
  const uint8_t* row0 = source.Pixel(0, v >> 16);
  const uint8_t* row1 = row0 + source.stride;
  const uint32_t wy = static_cast<uint32_t>((v >> 9) & 0x7F);
  for (int32_t i = 0; i < count; ++i, u += du, target += 4) {
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(u >> 16) * 4;
    const uint8_t* a = row0 + x;
    const uint8_t* c = row1 + x;
    if ((a[3] | a[7] | c[3] | c[7]) == 0) continue;
    uint32_t s[4];
    Bilinear4<kTinted>(a, a + 4, c, c + 4, static_cast<uint32_t>((u >> 9) & 0x7F), wy, tint, s);
    ApplyGlobalAlpha(s, alpha);
    if (s[3] == 0) continue;
    CompositeFast<kOp>(target, s);
  }
}

template <Op kOp, bool kTinted>
void BilinearInsideRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u,
                               int64_t v, int64_t du, int64_t dv, const PixelTint& tint,
                               uint8_t alpha) {
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    const uint8_t* a = source.Pixel(u >> 16, v >> 16);
    const uint8_t* c = a + source.stride;
    if ((a[3] | a[7] | c[3] | c[7]) == 0) continue;
    uint32_t s[4];
    Bilinear4<kTinted>(a, a + 4, c, c + 4, static_cast<uint32_t>((u >> 9) & 0x7F),
                       static_cast<uint32_t>((v >> 9) & 0x7F), tint, s);
    ApplyGlobalAlpha(s, alpha);
    if (s[3] == 0) continue;
    CompositeFast<kOp>(target, s);
  }
}

template <Op kOp, bool kTinted>
void FillOp(KernelTable& table) {
  const int t = kTinted ? 1 : 0;
  const int o = static_cast<int>(kOp);
  const int nearest = static_cast<int>(Filter::kNearest);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  const int aligned = static_cast<int>(Walk::kAxisAligned);
  const int rotated = static_cast<int>(Walk::kRotated);
  table.nearest[t][o][0] = NearestUnitSpan<kOp, kTinted>;
  table.nearest[t][o][1] = NearestScaledSpan<kOp, kTinted>;
  table.sampledInside[t][nearest][o][aligned] = NearestInsideSpan<kOp, kTinted>;
  table.sampledInside[t][nearest][o][rotated] = NearestInsideSpan<kOp, kTinted>;
  table.sampledInside[t][bilinear][o][aligned] = BilinearInsideAlignedSpan<kOp, kTinted>;
  table.sampledInside[t][bilinear][o][rotated] = BilinearInsideRotatedSpan<kOp, kTinted>;
}

template <bool kTinted>
void FillOps(KernelTable& table) {
  FillOp<Op::kOver, kTinted>(table);
  FillOp<Op::kAdd, kTinted>(table);
  FillOp<Op::kOverAlpha, kTinted>(table);
  FillOp<Op::kAddAlpha, kTinted>(table);
}

KernelTable MakeScalarFastTable() {
  KernelTable table = GeneralKernels();
  FillOps<false>(table);
  FillOps<true>(table);
  return table;
}

KernelTable MakeFastTable() {
  KernelTable table = ScalarFastKernels();
  InstallSse2Kernels(table);
  return table;
}

}  // namespace

const KernelTable& ScalarFastKernels() {
  static const KernelTable table = MakeScalarFastTable();
  return table;
}

const KernelTable& FastKernels() {
  static const KernelTable table = MakeFastTable();
  return table;
}

}  // namespace motes::pixels
