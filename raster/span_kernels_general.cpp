// The general span kernels: every pixel scaled and composited by the shared
// per-pixel rules of model/pixel_kernels.h.
#include "raster/span_kernels.h"

namespace motes::raster {

using pixels::Mul255;
using pixels::Op;

// Takes red first but writes blue first, the byte order the kernels read. The colour is multiplied
// by its own alpha before the global alpha scales the result.
void PremultiplyColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint8_t globalAlpha, uint8_t out[4]) {
  const uint8_t straight[4] = {blue, green, red, alpha};
  uint32_t p[4];
  pixels::LoadPremultiplied(straight, p);
  pixels::ApplyGlobalAlpha(p, globalAlpha);
  for (int c = 0; c < 4; ++c) out[c] = static_cast<uint8_t>(p[c]);
}

namespace {

template <Op kOp>
void SolidGeneral(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t colour[4]) {
  for (int32_t i = 0; i < count; ++i, target += 4) {
    const uint32_t m = mask[i];
    if (m == 0) continue;
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = Mul255(colour[c], m);
    // A faint source can round away: alpha 1 under a mask of 100 is 0.39, which rounds to 0, and
    // the frame pixel must then stay untouched.
    if (s[3] == 0) continue;
    pixels::CompositePixel<kOp>(target, s);
  }
}

template <Op kOp>
void ShadedGeneral(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t* colours) {
  for (int32_t i = 0; i < count; ++i, target += 4, colours += 4) {
    const uint32_t m = mask[i];
    if (m == 0) continue;
    uint32_t s[4];
    for (int c = 0; c < 4; ++c) s[c] = Mul255(colours[c], m);
    if (s[3] == 0) continue;
    pixels::CompositePixel<kOp>(target, s);
  }
}

// The slots follow the same order as the fast and SSE2 tables, and the painter indexes them with
// an op's integer value, so a change of order has to be made in all of them together.
SpanKernelTable MakeGeneralTable() {
  SpanKernelTable table{};
  table.solid[0] = SolidGeneral<Op::kOver>;
  table.solid[1] = SolidGeneral<Op::kAdd>;
  table.solid[2] = SolidGeneral<Op::kOverAlpha>;
  table.solid[3] = SolidGeneral<Op::kAddAlpha>;
  table.shaded[0] = ShadedGeneral<Op::kOver>;
  table.shaded[1] = ShadedGeneral<Op::kAdd>;
  table.shaded[2] = ShadedGeneral<Op::kOverAlpha>;
  table.shaded[3] = ShadedGeneral<Op::kAddAlpha>;
  return table;
}

}  // namespace

// Built on the first call; the portable fast table starts as a copy of it.
const SpanKernelTable& GeneralSpanKernels() {
  static const SpanKernelTable table = MakeGeneralTable();
  return table;
}

}  // namespace motes::raster
