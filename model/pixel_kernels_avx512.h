// AVX-512 (F and BW) versions of the hottest kernels, sixteen target pixels
// at a time. Built on x86 by per-function target pragmas and installed only
// where the processor has them (model/kernel_scope.h decides); the AVX2 and
// SSE2 kernels underneath take the entries and span ends these do not.
#pragma once

#include "model/pixel_kernels.h"

namespace motes::pixels {

// Replaces entries of an AVX2 table with AVX-512 kernels giving the same
// bytes.
void InstallAvx512Kernels(KernelTable& table);

}  // namespace motes::pixels
