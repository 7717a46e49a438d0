#include "imaging/edge_filter.h"

#include "model/numeric.h"
#include "motes/host_services.h"

namespace motes {

int32_t EdgeStartRow(int32_t height) {
  // The product is taken in float, like the constant.
  const int32_t row =
      TruncateToInt32(static_cast<float>(height) * kEdgeStartFraction);
  return row < kEdgeMinStartRow ? kEdgeMinStartRow : row;
}

void EdgeFilter(Bitmap& image, int32_t kernelOrientation, int32_t simdLevel) {
  if (simdLevel >= kSimdLevelVector) {
    EdgeFilterVector(image, kernelOrientation);
  } else {
    EdgeFilterScalar(image, kernelOrientation);
  }
}

}  // namespace motes
