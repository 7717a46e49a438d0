// The edge-point filter: scans an image in 2 x 2 blocks, measures a 4 x 4
// gradient per block and colour channel, and marks blocks white (255) where
// the weighted magnitudes exceed 200, black (0) elsewhere; alpha becomes 0
// except where the vector path keeps it. Rows are taken as 4 × width bytes.
#pragma once

#include <cstdint>

#include "model/bitmap.h"

namespace motes {

// kernelOrientation 0: vertical gradient (edges across the picture);
// nonzero: horizontal gradient. simdLevel >= 3 takes the vector path, which
// gives identical maps.
void EdgeFilter(Bitmap& image, int32_t kernelOrientation, int32_t simdLevel);

// The two paths, for tests and benchmarks.
void EdgeFilterScalar(Bitmap& image, int32_t kernelOrientation);
void EdgeFilterVector(Bitmap& image, int32_t kernelOrientation);

// First row the filter scans for an image height.
int32_t EdgeStartRow(int32_t height);

}  // namespace motes
