// Inner loops that composite one run of a drawn shape into a frame row:
// pixel i of the run gets a premultiplied source colour scaled by mask[i]
// (the pixel's coverage, already multiplied by any soft edge or glow
// profile), composited the way Bitmap::Blit composites a sprite pixel. The
// conventions are those of model/pixel_kernels.h: byte products rounded to
// nearest (Mul255), a source whose scaled alpha is 0 leaves the pixel alone,
// ops kOver and kAdd composite colour as over an opaque frame and keep its
// alpha bytes, kOverAlpha and kAddAlpha composite alpha too and store
// straight colour.
//
// The general kernels define the results; the fast ones (portable and SSE2)
// give the same bytes and are tested against them. The family in use is
// the pixel kernels' one (model/kernel_scope.h).
#pragma once

#include <cstdint>

#include "model/pixel_kernels.h"

namespace motes::raster {

// `colour` is premultiplied blue, green, red, alpha (each colour byte at
// most the alpha byte).
using SolidSpanFn = void (*)(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t colour[4]);
// A premultiplied colour per pixel, 4 bytes each as above.
using ShadedSpanFn = void (*)(uint8_t* target, int32_t count, const uint8_t* mask, const uint8_t* colours);

struct SpanKernelTable {
  SolidSpanFn solid[pixels::kOpCount];
  ShadedSpanFn shaded[pixels::kOpCount];
};

// One plain loop per op.
const SpanKernelTable& GeneralSpanKernels();
// The table of a family (model/kernel_scope.h); a family the processor
// cannot run gives the fastest one it can.
const SpanKernelTable& SpanKernelsOf(pixels::KernelSet set);
// The table the vector drawing uses: the calling thread's current family.
inline const SpanKernelTable& ActiveSpanKernels() { return SpanKernelsOf(pixels::CurrentKernelSet()); }

// Replaces table entries with SSE2 kernels giving the same bytes; does
// nothing without SSE2.
void InstallSse2SpanKernels(SpanKernelTable& table);

// Premultiplied bytes of a straight colour (blue, green, red, alpha order
// out), scaled by a global alpha byte as Blit scales a sample.
void PremultiplyColour(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, uint8_t globalAlpha, uint8_t out[4]);

}  // namespace motes::raster
