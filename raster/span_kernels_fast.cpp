// Portable fast span kernels: the general results with the common cases
// taken early: masks of 0 skipped, a full mask under an opaque colour
// stored, and an opaque frame pixel under the alpha-keeping ops composited
// as under the plain ones (the frame stays opaque, and un-premultiplying by
// 255 is exact).
#include "raster/span_kernels.h"

namespace motes::raster {

using pixels::Mul255;
using pixels::Op;

namespace {

template <Op kOp>
inline void CompositeScaled(uint8_t* d, const uint8_t colour[4], uint32_t m) {
  uint32_t s[4];
  if (m == 255) {
    if constexpr (kOp == Op::kOver || kOp == Op::kOverAlpha) {
      if (colour[3] == 255) {
        d[0] = colour[0];
        d[1] = colour[1];
        d[2] = colour[2];
        if constexpr (kOp == Op::kOverAlpha) d[3] = 255;
        return;
      }
    }
    for (int c = 0; c < 4; ++c) s[c] = colour[c];
  } else {
    for (int c = 0; c < 4; ++c) s[c] = Mul255(colour[c], m);
  }
  if (s[3] == 0) return;
  if constexpr (kOp == Op::kOverAlpha) {
    if (d[3] == 255) return pixels::CompositePixel<Op::kOver>(d, s);
  } else if constexpr (kOp == Op::kAddAlpha) {
    if (d[3] == 255) return pixels::CompositePixel<Op::kAdd>(d, s);
  }
  pixels::CompositePixel<kOp>(d, s);
}

template <Op kOp>
void SolidFast(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t colour[4]) {
  for (int32_t i = 0; i < count; ++i, target += 4) {
    if (mask[i] != 0) CompositeScaled<kOp>(target, colour, mask[i]);
  }
}

template <Op kOp>
void ShadedFast(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t* colours) {
  for (int32_t i = 0; i < count; ++i, target += 4, colours += 4) {
    if (mask[i] != 0) CompositeScaled<kOp>(target, colours, mask[i]);
  }
}

SpanKernelTable MakeScalarFastTable() {
  SpanKernelTable table = GeneralSpanKernels();
  table.solid[0] = SolidFast<Op::kOver>;
  table.solid[1] = SolidFast<Op::kAdd>;
  table.solid[2] = SolidFast<Op::kOverAlpha>;
  table.solid[3] = SolidFast<Op::kAddAlpha>;
  table.shaded[0] = ShadedFast<Op::kOver>;
  table.shaded[1] = ShadedFast<Op::kAdd>;
  table.shaded[2] = ShadedFast<Op::kOverAlpha>;
  table.shaded[3] = ShadedFast<Op::kAddAlpha>;
  return table;
}

SpanKernelTable MakeSse2Table() {
  SpanKernelTable table = MakeScalarFastTable();
  InstallSse2SpanKernels(table);
  return table;
}

}  // namespace

const SpanKernelTable& SpanKernelsOf(pixels::KernelSet set) {
  static const SpanKernelTable scalarFast = MakeScalarFastTable();
  static const SpanKernelTable sse2 = MakeSse2Table();
  switch (pixels::KernelSetRuns(set) ? set : pixels::StartupKernelSet()) {
    case pixels::KernelSet::kGeneral:
      return GeneralSpanKernels();
    case pixels::KernelSet::kScalarFast:
      return scalarFast;
    case pixels::KernelSet::kSse2:
    case pixels::KernelSet::kAvx2:  // no span kernels of their own yet
    case pixels::KernelSet::kAvx512:
      return sse2;
  }
  return GeneralSpanKernels();
}

}  // namespace motes::raster
