// SSE2 versions of the hottest fast kernels. Built where the compiler
// targets SSE2 (every x86-64 build); elsewhere installing them does nothing
// and the scalar fast kernels stay in the table.
#pragma once

#include "model/pixel_kernels.h"

namespace motes::pixels {

// Replaces table entries with SSE2 kernels giving the same bytes.
void InstallSse2Kernels(KernelTable& table);

}  // namespace motes::pixels
