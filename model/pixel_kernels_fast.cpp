// Fast kernels: the same results as pixel_kernels_general.cpp, written for
// speed. Each is called only where its preconditions hold (pixel_kernels.h):
// the sampled ones with every tap inside the source, so they skip the
// bounds checks; the nearest ones step the column by remainders instead of
// dividing per pixel.
#include <cstring>

#include "model/pixel_kernels.h"
#include "model/pixel_kernels_avx2.h"
#include "model/pixel_kernels_avx512.h"
#include "model/pixel_kernels_sse2.h"

namespace motes::pixels {

namespace {

// Target alpha 255 makes the alpha-keeping ops equal to the plain ones
// (the frame stays opaque and un-premultiplying by 255 is exact), which is
// the usual case for a host frame.
template <Op kOp>
inline void CompositeFast(uint8_t* d, const uint32_t s[4]) {
  // A target alpha below 255 falls through, and the alpha-keeping op then runs in full in the last
  // line.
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
      // The plain op leaves the target's alpha byte unwritten. Here the target alpha was below
      // 255, since 255 was sent to the plain op above, so the opaque source has to raise it.
      if constexpr (kOp == Op::kOverAlpha) d[3] = 255;
      return;
    }
  }
  CompositePixel<kOp>(d, s);
}

// One source pixel of a nearest span into one target pixel. A transparent
// pixel stays transparent whatever the tint, and changes nothing.
template <Op kOp, Source kSource>
inline void DrawPixel(uint8_t* target, const uint8_t* p, const PixelTint& tint, const uint32_t scales[4]) {
  // Tested on the raw pixel, before the cost of tinting and premultiplying it.
  if (p[3] == 0) return;
  uint32_t s[4];
  LoadSource<kSource>(p, tint, s);
  // A false return drops the pixel and leaves the target bytes as they were.
  if (!ApplySampleScales(s, scales)) return;
  CompositeFast<kOp>(target, s);
}

// Reads only columns[0] and then steps four bytes a pixel, so it matches NearestScaledSpan only
// where each column offset is the previous one plus 4. That first entry is read even when count is
// 0.
template <Op kOp, Source kSource>
void NearestUnitSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                     const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  const uint8_t* p = sourceRow + columns[0];
  for (int32_t i = 0; i < count; ++i, p += 4, target += 4) {
    DrawPixel<kOp, kSource>(target, p, tint, scales);
  }
}

// The columns are byte offsets into the row, not pixel indices, and may repeat or skip: 0, 0, 4,
// 12 draws source pixels 0, 0, 1, 3.
template <Op kOp, Source kSource>
void NearestScaledSpan(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                       const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i, target += 4) {
    const uint8_t* p = sourceRow + columns[i];
    DrawPixel<kOp, kSource>(target, p, tint, scales);
  }
}

// Coordinates are 16.16 fixed point and go unchecked, so each u >> 16 and v >> 16 must name a
// pixel of the source. With u = 0x28000 (2.5) and du = 0x8000 (0.5), three pixels read columns 2,
// 3 and 3.
template <Op kOp, Source kSource>
void NearestInsideSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                       int64_t dv, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    const uint8_t* p = source.Pixel(u >> 16, v >> 16);
    DrawPixel<kOp, kSource>(target, p, tint, scales);
  }
}

// Mixes four taps by weights in 128ths, each tap loaded (tinted, premultiplied) before mixing so
// that a transparent neighbour adds no colour. The four weights always sum to 128 · 128 = 1 << 14:
// wx = 32, wy = 64 gives 6144, 2048, 6144 and 2048.
template <Source kSource>
inline void Bilinear4(const uint8_t* p00, const uint8_t* p01, const uint8_t* p10, const uint8_t* p11, uint32_t wx,
                      uint32_t wy, const PixelTint& tint, uint32_t out[4]) {
  const uint32_t w00 = (128 - wx) * (128 - wy), w01 = wx * (128 - wy);
  const uint32_t w10 = (128 - wx) * wy, w11 = wx * wy;
  uint32_t a[4], b[4], c[4], d[4];
  LoadSource<kSource>(p00, tint, a);
  LoadSource<kSource>(p01, tint, b);
  LoadSource<kSource>(p10, tint, c);
  LoadSource<kSource>(p11, tint, d);
  for (int k = 0; k < 4; ++k) {
    // Adding 1 << 13 rounds to nearest. With the weights 6144 and 2048 on top, taps of 200 and 100
    // above two zeros sum to 1433600, which is 87.5, and come out as 88. The largest sum, 255 ·
    // 16384 plus the half, stays far below 32 bits.
    out[k] = (a[k] * w00 + b[k] * w01 + c[k] * w10 + d[k] * w11 + (1u << 13)) >> 14;
  }
}

// The vertical step is ignored: v holds for the whole span, so both rows and wy are worked out
// once. The row below and the column to the right are read even where their weight is 0, so both
// must exist.
template <Op kOp, Source kSource>
void BilinearInsideAlignedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v,
                               int64_t du, int64_t, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  const uint8_t* row0 = source.Pixel(0, v >> 16);
  const uint8_t* row1 = row0 + source.stride;
  // The top seven bits of the 16-bit fraction, 0 to 127: a fraction of 0x8000 gives 64.
  const uint32_t wy = static_cast<uint32_t>((v >> 9) & 0x7F);
  for (int32_t i = 0; i < count; ++i, u += du, target += 4) {
    const std::ptrdiff_t x = static_cast<std::ptrdiff_t>(u >> 16) * 4;
    const uint8_t* a = row0 + x;
    const uint8_t* c = row1 + x;
    // Bytes 3 and 7 are the alphas of a tap and its right neighbour. When all four are 0 the
    // sample would be empty, so the mixing is skipped.
    if ((a[3] | a[7] | c[3] | c[7]) == 0) continue;
    uint32_t s[4];
    Bilinear4<kSource>(a, a + 4, c, c + 4, static_cast<uint32_t>((u >> 9) & 0x7F), wy, tint, s);
    if (!ApplySampleScales(s, scales)) continue;
    CompositeFast<kOp>(target, s);
  }
}

// Whether every tap of the sample at (u, v) lies inside the source: the
// pixel itself for nearest, the 2 × 2 block from it for bilinear.
template <Filter kFilter>
inline bool TapsInside(const SourceImage& source, int64_t u, int64_t v) {
  // In a source four pixels wide, nearest accepts columns 0 to 3 but bilinear only 0 to 2, as it
  // also reads the next one.
  constexpr int64_t reach = kFilter == Filter::kBilinear ? 1 : 0;
  return u >= 0 && v >= 0 && (u >> 16) + reach < source.width && (v >> 16) + reach < source.height;
}

// Checks each pixel, since a rotated span can cross the source's edge anywhere along its length.
// Samples with all taps inside take the short path; those at or beyond the edge go to
// SampleBilinear.
template <Op kOp, Source kSource>
void BilinearRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                         int64_t dv, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    uint32_t s[4];
    if (TapsInside<Filter::kBilinear>(source, u, v)) {
      const uint8_t* a = source.Pixel(u >> 16, v >> 16);
      const uint8_t* c = a + source.stride;
      if ((a[3] | a[7] | c[3] | c[7]) == 0) continue;
      Bilinear4<kSource>(a, a + 4, c, c + 4, static_cast<uint32_t>((u >> 9) & 0x7F),
                         static_cast<uint32_t>((v >> 9) & 0x7F), tint, s);
    } else {
      SampleBilinear<kSource>(source, u, v, tint, s);
    }
    if (!ApplySampleScales(s, scales)) continue;
    CompositeFast<kOp>(target, s);
  }
}

// A pixel outside is skipped rather than ending the loop, because the span may start outside and
// enter the source later.
template <Op kOp, Source kSource>
void NearestRotatedSpan(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                        int64_t dv, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i, u += du, v += dv, target += 4) {
    if (!TapsInside<Filter::kNearest>(source, u, v)) continue;
    const uint8_t* p = source.Pixel(u >> 16, v >> 16);
    DrawPixel<kOp, kSource>(target, p, tint, scales);
  }
}

// The index order differs between tables: nearest takes source, op, then 0 for unit steps or 1 for
// scaled ones, while the sampled tables take source, filter, op. Entries not assigned here keep
// what the table already held.
template <Op kOp, Source kSource>
void FillOp(KernelTable& table) {
  const int t = static_cast<int>(kSource);
  const int o = static_cast<int>(kOp);
  const int nearest = static_cast<int>(Filter::kNearest);
  const int bilinear = static_cast<int>(Filter::kBilinear);
  table.nearest[t][o][0] = NearestUnitSpan<kOp, kSource>;
  table.nearest[t][o][1] = NearestScaledSpan<kOp, kSource>;
  table.sampledInside[t][nearest][o] = NearestInsideSpan<kOp, kSource>;
  // This kernel ignores dv, so the bilinear inside entry suits only spans with a constant v.
  table.sampledInside[t][bilinear][o] = BilinearInsideAlignedSpan<kOp, kSource>;
  table.sampledRotated[t][nearest][o] = NearestRotatedSpan<kOp, kSource>;
  table.sampledRotated[t][bilinear][o] = BilinearRotatedSpan<kOp, kSource>;
}

template <Source kSource>
void FillOps(KernelTable& table) {
  FillOp<Op::kOver, kSource>(table);
  FillOp<Op::kAdd, kSource>(table);
  FillOp<Op::kOverAlpha, kSource>(table);
  FillOp<Op::kAddAlpha, kSource>(table);
}

// Starts from a copy of the general table, so an entry with no fast kernel still has a working
// one.
KernelTable MakeScalarFastTable() {
  KernelTable table = GeneralKernels();
  FillOps<Source::kStraight>(table);
  FillOps<Source::kTinted>(table);
  FillOps<Source::kPremultiplied>(table);
  return table;
}

KernelTable MakeSse2Table() {
  KernelTable table = MakeScalarFastTable();
  InstallSse2Kernels(table);
  return table;
}

KernelTable MakeAvx2Table() {
  KernelTable table = MakeSse2Table();
  InstallAvx2Kernels(table);
  return table;
}

// Each level is laid over the one before, so the order matters. The AVX-512 kernels look up the
// AVX2 table when they draw, not while being installed; calling KernelsOf here would re-enter the
// initialisation of its own statics.
KernelTable MakeAvx512Table() {
  KernelTable table = MakeAvx2Table();
  InstallAvx512Kernels(table);
  return table;
}

}  // namespace

// All the tables are built on the first call, whichever set is asked for, and the returned
// references stay valid from then on.
const KernelTable& KernelsOf(KernelSet set) {
  static const KernelTable scalarFast = MakeScalarFastTable();
  static const KernelTable sse2 = MakeSse2Table();
  static const KernelTable avx2 = MakeAvx2Table();
  static const KernelTable avx512 = MakeAvx512Table();
  // A set that KernelSetRuns rejects is replaced by the startup one, so the caller may get another
  // table than it named.
  switch (KernelSetRuns(set) ? set : StartupKernelSet()) {
    case KernelSet::kGeneral:
      return GeneralKernels();
    case KernelSet::kScalarFast:
      return scalarFast;
    case KernelSet::kSse2:
      return sse2;
    case KernelSet::kAvx2:
      return avx2;
    case KernelSet::kAvx512:
      return avx512;
  }
  return GeneralKernels();
}

}  // namespace motes::pixels
