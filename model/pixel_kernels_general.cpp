// The general kernels: one plain loop per operation, every source tap
// checked against the source bounds. These define the results; the fast
// kernels must give the same bytes.
#include "model/pixel_kernels.h"

namespace motes::pixels {

// Draws, tints, premultiplies and resamples rows of four-byte pixels, and gathers these loops into
// two tables of function pointers, plain and dithered. In a span, SampleScales first turns tint
// and alpha into four channel scales; each pixel is then fetched, scaled and composited onto the
// target. Source kind, filter and op are template parameters, so the Fill functions pick the
// instantiations and file them by enum value. The dithered table begins as the plain one and
// replaces only its span entries.
Op OpFromBlendCode(int32_t code) {
  switch (code) {
    case 1:
      return Op::kAdd;
    case 7:
      return Op::kOverAlpha;
    case 8:
      return Op::kAddAlpha;
    default:
      return Op::kOver;  // 0 and every unknown code
  }
}

// Finds the column under the centre of target pixel i, floor((i + 0.5) · sourceWidth / extent),
// doubled to stay in integers. With width 4 and extent 8, i = 3 gives 7 · 4 / 16 = 1. For i from 0
// to extent - 1 the result stays below sourceWidth; extent must not be 0.
int64_t NearestColumn(int64_t i, int64_t sourceWidth, int64_t extent) {
  // (2i + 1) < 2^33 and sourceWidth < 2^28: the product fits.
  return (2 * i + 1) * sourceWidth / (2 * extent);
}

namespace {

// The entries of columns are byte offsets into sourceRow, not column numbers, and are used
// unchecked: the caller must keep them inside the row.
template <Op kOp, Source kSource>
void NearestSpanGeneral(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                        const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t s[4];
    LoadSource<kSource>(sourceRow + columns[i], tint, s);
    if (!ApplySampleScales(s, scales)) continue;
    CompositePixel<kOp>(target + static_cast<std::ptrdiff_t>(i) * 4, s);
  }
}

template <Filter kFilter, Op kOp, Source kSource>
void SampledSpanGeneral(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                        int64_t dv, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  // u and v step in the loop header so that a skipped pixel still advances them. They are 16.16
  // fixed point: from u = 0, du = 98304 (1.5) visits columns 0, 1, 3, 4.
  for (int32_t i = 0; i < count; ++i, u += du, v += dv) {
    uint32_t s[4];
    if constexpr (kFilter == Filter::kNearest) {
      SampleNearest<kSource>(source, u, v, tint, s);
    } else {
      SampleBilinear<kSource>(source, u, v, tint, s);
    }
    if (!ApplySampleScales(s, scales)) continue;
    CompositePixel<kOp>(target + static_cast<std::ptrdiff_t>(i) * 4, s);
  }
}

// The dithered spans: the layer's exact colour (sample sums times scales)
// composited once per pixel, rounded after the pixel's threshold.
template <Op kOp>
inline void DrawDithered(uint8_t* target, const uint32_t sums[4], const uint32_t scales[4], const PixelTint& tint,
                         int32_t i) {
  uint64_t s[4];
  for (int c = 0; c < 4; ++c) s[c] = uint64_t{sums[c]} * scales[c];
  if (s[3] == 0) return;
  // ditherX belongs to the span's first pixel, so a span split in two needs ditherX moved on for
  // its second part.
  CompositeDithered<kOp>(target + static_cast<std::ptrdiff_t>(i) * 4, s, tint.dither, tint.ditherX + i, tint.ditherY);
}

template <Op kOp, Source kSource>
void NearestSpanDithered(uint8_t* target, int32_t count, const uint8_t* sourceRow, const int32_t* columns,
                         const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p[4];
    LoadSource<kSource>(sourceRow + columns[i], tint, p);
    // Multiplies by 16384 = 128 · 128, the total weight of the bilinear taps, so that nearest
    // samples reach DrawDithered on the same scale as SampleBilinearSums: 255 becomes 4177920.
    for (uint32_t& c : p) c <<= 14;
    DrawDithered<kOp>(target, p, scales, tint, i);
  }
}

template <Filter kFilter, Op kOp, Source kSource>
void SampledSpanDithered(uint8_t* target, int32_t count, const SourceImage& source, int64_t u, int64_t v, int64_t du,
                         int64_t dv, const PixelTint& tint, uint8_t alpha) {
  uint32_t scales[4];
  SampleScales<kSource>(tint, alpha, scales);
  for (int32_t i = 0; i < count; ++i, u += du, v += dv) {
    uint32_t sums[4];
    if constexpr (kFilter == Filter::kNearest) {
      SampleNearest<kSource>(source, u, v, tint, sums);
      for (uint32_t& c : sums) c <<= 14;
    } else {
      SampleBilinearSums<kSource>(source, u, v, tint, sums);
    }
    DrawDithered<kOp>(target, sums, scales, tint, i);
  }
}

void TintRowGeneral(uint8_t* pixels, int32_t count, const uint8_t factors[4]) {
  for (int32_t i = 0; i < count; ++i, pixels += 4) {
    for (int c = 0; c < 4; ++c) pixels[c] = static_cast<uint8_t>(Mul255(pixels[c], factors[c]));
  }
}

// Each pixel is loaded whole into p before its bytes are written, so out may equal in. A straight
// colour of 200 at alpha 128 is stored as 100.
void PremultiplyRowGeneral(uint8_t* out, const uint8_t* in, int32_t count, const PixelTint& tint) {
  const bool tinted = !tint.Identity();
  for (int32_t i = 0; i < count; ++i, in += 4, out += 4) {
    uint32_t p[4];
    if (tinted) {
      LoadSource<Source::kTinted>(in, tint, p);
    } else {
      LoadSource<Source::kStraight>(in, tint, p);
    }
    for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(p[c]);
  }
}

// Column j of the two rows mixed vertically: colour × alpha and alpha, each
// times its weight (exact in float: at most 65025 · 128 < 2^24).
inline void VerticalMix(const uint8_t* top, const uint8_t* bottom, float topWeight, float bottomWeight, float out[4]) {
  const float ta = top[3], ba = bottom[3];
  for (int c = 0; c < 3; ++c) {
    out[c] = static_cast<float>(top[c]) * ta * topWeight + static_cast<float>(bottom[c]) * ba * bottomWeight;
  }
  out[3] = ta * topWeight + ba * bottomWeight;
}

// Blends colour weighted by alpha and divides by the blended alpha, so the output is straight and
// clear pixels lend no colour: 200 at alpha 255 mixed evenly with a clear pixel stays 200, at
// alpha 128.
void ResampleBilinearRowGeneral(uint8_t* out, int32_t width, const uint8_t* top, const uint8_t* bottom, uint32_t wy,
                                const ResampleTap* columns, int32_t sourceWidth) {
  // wy is unsigned and must not exceed 128, or 128 - wy wraps to a huge weight.
  const float topWeight = static_cast<float>(128 - wy), bottomWeight = static_cast<float>(wy);
  for (int32_t x = 0; x < width; ++x, out += 4) {
    const int32_t first = columns[x].first;
    // At the last column the tap doubles up on itself, so nothing past the row is read and the
    // weights still total 128.
    const int32_t second = first + 1 < sourceWidth ? first + 1 : first;
    float left[4], right[4];
    VerticalMix(top + first * 4, bottom + first * 4, topWeight, bottomWeight, left);
    VerticalMix(top + second * 4, bottom + second * 4, topWeight, bottomWeight, right);
    const float wx = static_cast<float>(columns[x].weight), leftWeight = 128.0f - wx;
    float sum[4];
    // These sums can pass 2^24, where floats round, so the order of operations is part of the
    // result; the SSE2 row keeps the same one.
    for (int c = 0; c < 4; ++c) sum[c] = left[c] * leftWeight + right[c] * wx;
    if (!(sum[3] > 0.0f)) {
      out[0] = out[1] = out[2] = out[3] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const float q = sum[c] / sum[3] + 0.5f;
      out[c] = static_cast<uint8_t>(q >= 255.0f ? 255.0f : q);
    }
    out[3] = static_cast<uint8_t>(sum[3] / 16384.0f + 0.5f);
  }
}

// Adds one source row to running totals, so sums must hold zeros before the first row. Value 100
// at alpha 255, with weights adding to 1 and rowWeight 0.25, adds 6375 to colour and 63.75 to
// alpha, whose quotient is again 100.
void ResampleAreaRowGeneral(double* sums, int32_t width, const uint8_t* sourceRow, double rowWeight,
                            const AreaCover* covers, const float* weights) {
  for (int32_t x = 0; x < width; ++x, sums += 4) {
    const AreaCover& cover = covers[x];
    float h[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int32_t i = 0; i < cover.count; ++i) {
      const uint8_t* p = sourceRow + static_cast<std::ptrdiff_t>(cover.first + i) * 4;
      const float a = p[3], w = weights[cover.offset + i];
      for (int c = 0; c < 3; ++c) h[c] = h[c] + static_cast<float>(p[c]) * a * w;
      h[3] = h[3] + a * w;
    }
    // Taps are summed in float and widened only here, as in the SSE2 row; summing in double could
    // change the low bits.
    for (int c = 0; c < 4; ++c) sums[c] = sums[c] + static_cast<double>(h[c]) * rowWeight;
  }
}

template <Source kSource, Filter kFilter>
void FillFilterRow(KernelTable& table) {
  const int t = static_cast<int>(kSource), f = static_cast<int>(kFilter);
  // The literal indices must equal the numeric values of the ops, since FillDithered and the SSE2
  // Install index this dimension by the enum.
  table.sampledAnywhere[t][f][0] = SampledSpanGeneral<kFilter, Op::kOver, kSource>;
  table.sampledAnywhere[t][f][1] = SampledSpanGeneral<kFilter, Op::kAdd, kSource>;
  table.sampledAnywhere[t][f][2] = SampledSpanGeneral<kFilter, Op::kOverAlpha, kSource>;
  table.sampledAnywhere[t][f][3] = SampledSpanGeneral<kFilter, Op::kAddAlpha, kSource>;
  for (int op = 0; op < kOpCount; ++op) {
    table.sampledInside[t][f][op] = table.sampledRotated[t][f][op] = table.sampledAnywhere[t][f][op];
  }
}

template <Source kSource>
void FillTintRow(KernelTable& table) {
  const int t = static_cast<int>(kSource);
  const NearestSpanFn nearest[kOpCount] = {
      NearestSpanGeneral<Op::kOver, kSource>, NearestSpanGeneral<Op::kAdd, kSource>,
      NearestSpanGeneral<Op::kOverAlpha, kSource>, NearestSpanGeneral<Op::kAddAlpha, kSource>};
  // Both slots, unit step and scaled in the SSE2 table, can share a loop that reads every offset
  // from columns.
  for (int op = 0; op < kOpCount; ++op) table.nearest[t][op][0] = table.nearest[t][op][1] = nearest[op];
  FillFilterRow<kSource, Filter::kNearest>(table);
  FillFilterRow<kSource, Filter::kBilinear>(table);
}

template <Source kSource, Op kOp>
void FillDithered(KernelTable& table) {
  const int t = static_cast<int>(kSource), o = static_cast<int>(kOp);
  table.nearest[t][o][0] = table.nearest[t][o][1] = NearestSpanDithered<kOp, kSource>;
  for (const Filter f : {Filter::kNearest, Filter::kBilinear}) {
    const SampledSpanFn fn = f == Filter::kNearest ? SampledSpanDithered<Filter::kNearest, kOp, kSource>
                                                   : SampledSpanDithered<Filter::kBilinear, kOp, kSource>;
    const int fi = static_cast<int>(f);
    table.sampledAnywhere[t][fi][o] = table.sampledInside[t][fi][o] = table.sampledRotated[t][fi][o] = fn;
  }
}

template <Source kSource>
void FillDitheredOps(KernelTable& table) {
  FillDithered<kSource, Op::kOver>(table);
  FillDithered<kSource, Op::kAdd>(table);
  FillDithered<kSource, Op::kOverAlpha>(table);
  FillDithered<kSource, Op::kAddAlpha>(table);
}

KernelTable MakeGeneralTable() {
  KernelTable table{};
  FillTintRow<Source::kStraight>(table);
  FillTintRow<Source::kTinted>(table);
  FillTintRow<Source::kPremultiplied>(table);
  table.tint = TintRowGeneral;
  table.premultiply = PremultiplyRowGeneral;
  table.resampleBilinearRow = ResampleBilinearRowGeneral;
  table.resampleAreaRow = ResampleAreaRowGeneral;
  return table;
}

KernelTable MakeDitheredTable() {
  // The copy has to come first: it supplies the tint, premultiply and resample rows, and made
  // later it would overwrite the dithered spans.
  KernelTable table = MakeGeneralTable();
  FillDitheredOps<Source::kStraight>(table);
  FillDitheredOps<Source::kTinted>(table);
  FillDitheredOps<Source::kPremultiplied>(table);
  return table;
}

}  // namespace

const KernelTable& GeneralKernels() {
  // Built once, on the first call, and kept until the program ends, so callers may hold on to the
  // reference.
  static const KernelTable table = MakeGeneralTable();
  return table;
}

const KernelTable& DitheredKernels() {
  static const KernelTable table = MakeDitheredTable();
  return table;
}

}  // namespace motes::pixels
