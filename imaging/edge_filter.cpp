#include "imaging/edge_filter.h"

#include "model/numeric.h"
#include "motes/host_services.h"

namespace motes {

int32_t EdgeStartRow(int32_t height) {
  // The product is taken in float, like the constant.
  const int32_t row = TruncateToInt32(static_cast<float>(height) * kEdgeStartFraction);
  return row < kEdgeMinStartRow ? kEdgeMinStartRow : row;
}

int32_t EdgeLastScannedColumn(int32_t width) {
  // Blocks at x = 1, 3, ... while x < width - 3, each two columns wide.
  return width >= 5 ? 2 * ((width - 3) / 2) : 0;
}

int32_t EdgeLastScannedRow(int32_t height) {
  // Blocks at y = start, start + 2, ... while y < height - 3, each two rows
  // high.
  const int32_t start = EdgeStartRow(height);
  return start < height - 3 ? start + 2 * ((height - 4 - start) / 2) + 1 : start - 1;
}

void EdgeFilter(Bitmap& image, int32_t kernelOrientation, int32_t simdLevel) {
  if (simdLevel >= kSimdLevelVector) {
    EdgeFilterVector(image, kernelOrientation);
  } else {
    EdgeFilterScalar(image, kernelOrientation);
  }
}

}  // namespace motes
