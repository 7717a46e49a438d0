// SSE2 versions of the hottest fast kernels. Built on x86 (32 and 64 bits)
// and installed where the processor has SSE2 (every x86-64 one); elsewhere
// installing them does nothing and the scalar fast kernels stay in the table.
#pragma once

#include "model/pixel_kernels.h"

namespace motes::pixels {

// Replaces table entries with SSE2 kernels giving the same bytes.
void InstallSse2Kernels(KernelTable& table);

// The SSE2 rotated bilinear span of premultiplied sources for `op`: the
// wider kernels hand it what their groups leave of a span (null where SSE2
// is not built).
SampledSpanFn Sse2BilinearRotatedPremultiplied(Op op);

}  // namespace motes::pixels
