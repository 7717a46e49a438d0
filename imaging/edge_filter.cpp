#include "imaging/edge_filter.h"

#include "effects/effect_constants.h"
#include "model/numeric.h"

namespace motes {

int32_t EdgeStartRow(int32_t height) {
  // The product is taken in float, like the constant.
  const int32_t row =
      TruncateToInt32(static_cast<float>(height) * effect_constants::kEdgeStartFraction);
  return row < effect_constants::kEdgeMinStartRow ? effect_constants::kEdgeMinStartRow : row;
}

void EdgeFilter(Bitmap& image, int32_t kernelOrientation, int32_t simdLevel) {
  if (simdLevel >= 3) {
    EdgeFilterVector(image, kernelOrientation);
  } else {
    EdgeFilterScalar(image, kernelOrientation);
  }
}

}  // namespace motes
