#include "imaging/edge_map.h"

#include "imaging/edge_filter.h"
#include "model/numeric.h"

namespace motes {

void EdgeMap::Refresh(HostServices* host, int32_t frame, int32_t kernelOrientation) {
  if (host == nullptr) return;
  // Going back in time keeps the map until the frame passes the last
  // refresh again.
  if (lastEdgeTime_ >= frame) return;

  uint8_t* bits = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t stride = 0;
  host->GetFrameBuffer(&bits, &width, &height, &stride);
  // Refers to the host's pixels, which the filter never touches: it runs on
  // the map's own copy.
  Bitmap frameImage;
  frameImage.Attach(bits, width, height, stride);

  if (map_.GetWidth() != frameImage.GetWidth() || map_.GetHeight() != frameImage.GetHeight()) {
    map_.Create(frameImage.GetWidth(), frameImage.GetHeight());
  }
  map_.CopyFrom(frameImage);
  EdgeFilter(map_, kernelOrientation, host->GetSimdLevel());
  lastEdgeTime_ = frame;
}

bool EdgeMap::IsEdge(float x, float y) const {
  int32_t column = 0;
  int32_t row = 0;
  return CellOf(map_, x, y, &column, &row) && IsEdgeCell(map_, column, row);
}

bool EdgeMap::CellOf(const Bitmap& map, float x, float y, int32_t* column, int32_t* row) {
  // Written so that NaN fails too.
  if (!(x >= 0.0f && x < 1.0f && y >= 0.0f && y < 1.0f)) return false;
  const int32_t width = map.GetWidth();
  const int32_t height = map.GetHeight();
  if (map.GetBits() == nullptr || width < 1 || height < 1) return false;
  *column = TruncateToInt32(static_cast<float>(width) * x);
  *row = TruncateToInt32(static_cast<float>(height) * y);
  // A float product just below 1 × a large size can round up to the size.
  if (*column >= width) *column = width - 1;
  if (*row >= height) *row = height - 1;
  return true;
}

void EdgeMap::Reset() {
  // Attaching nothing also gives the pixel storage back.
  map_.Attach(nullptr, 0, 0, 0);
  lastEdgeTime_ = -1;
}

}  // namespace motes
