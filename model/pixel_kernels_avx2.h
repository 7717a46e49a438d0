// AVX2 versions of the hottest kernels, eight target pixels at a time.
// Built on x86 (32 and 64 bits) by per-function target pragmas and installed
// only where the processor has AVX2 (model/kernel_scope.h decides); the
// SSE2 kernels underneath stay for the entries and the span ends these do
// not take.
#pragma once

#include "model/pixel_kernels.h"

namespace motes::pixels {

// Replaces entries of an SSE2 table with AVX2 kernels giving the same bytes.
void InstallAvx2Kernels(KernelTable& table);

}  // namespace motes::pixels
