// The edge-point filter: scans an image in 2 x 2 blocks, measures a 4 x 4
// gradient per block and colour channel, and marks blocks white (blue, green
// and red 255) where the weighted magnitudes exceed 200, black elsewhere.
// Every alpha byte becomes 0, and pixels no block reaches (the rows above the
// start row, column 0, the last columns and rows) stay black.
//
// Rows are read and written at the image's own stride; an image whose rows
// would overlap (|stride| < 4 × width) is left unchanged. An empty image is
// left alone.
#pragma once

#include <cstdint>

#include "model/bitmap.h"

namespace motes {

// The top 1% of the frame stays black; images too short for that start at
// row 2, since the window reads two rows above each block.
inline constexpr float kEdgeStartFraction = 0.01f;
inline constexpr int32_t kEdgeMinStartRow = 2;

// kernelOrientation 0: vertical gradient (edges across the picture);
// nonzero: horizontal gradient. simdLevel >= kSimdLevelVector takes the vector path, which
// gives identical maps.
void EdgeFilter(Bitmap& image, int32_t kernelOrientation, int32_t simdLevel);

// The two paths, for tests and benchmarks. The vector path falls back to the
// scalar one on processors without SSSE3.
void EdgeFilterScalar(Bitmap& image, int32_t kernelOrientation);
void EdgeFilterVector(Bitmap& image, int32_t kernelOrientation);

// First row the filter scans for an image height: the start fraction of the
// height, at least 2 (the window reads two rows above each block).
int32_t EdgeStartRow(int32_t height);

// The last column and the last row the filter's 2 x 2 blocks reach for an
// image width and height (blocks start at column 1 and at EdgeStartRow);
// below the first ones when no block fits. Pixels past them stay black
// whatever the picture holds there.
int32_t EdgeLastScannedColumn(int32_t width);
int32_t EdgeLastScannedRow(int32_t height);

}  // namespace motes
