// The black-and-white edge map an effect keeps of the frame under it,
// refreshed every few frames, read by the particles.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "motes/host_services.h"

namespace motes {

class StateReader;
class StateWriter;

class EdgeMap {
 public:
  // Copies the host's frame into the map and filters it, unless the last
  // refresh was at this frame or later (a null host changes nothing). A host
  // without a frame buffer leaves the map without pixels.
  void Refresh(HostServices* host, int32_t frame, int32_t kernelOrientation);
  // The same without the time test: the map of the host's frame now, taken
  // as of `frame` (a preroll takes its map before its first frame, which
  // may lie before every refresh so far).
  void Capture(HostServices* host, int32_t frame, int32_t kernelOrientation);
  // Whether (x, y) in frame units lies on an edge pixel (first byte >= 128)
  // at column trunc(width × x), row trunc(height × y); false outside [0, 1),
  // for NaN and while the map has no pixels.
  bool IsEdge(float x, float y) const;
  // The pixel of an edge map image under (x, y) in frame units, as IsEdge
  // finds it; false outside [0, 1), for NaN and for an image without pixels.
  static bool CellOf(const Bitmap& map, float x, float y, int32_t* column, int32_t* row);
  // Whether pixel (column, row) of an edge map image (inside it) is an
  // edge pixel.
  static bool IsEdgeCell(const Bitmap& map, int32_t column, int32_t row) {
    return map.PixelAddress(column, row)[0] >= 128;
  }
  // Back to the state before the first refresh.
  void Reset();

  // The map in a snapshot: the last refresh time, the size and the pixels,
  // one bit a pixel when every pixel is black or white as the filter
  // writes them (alpha 0), else whole rows.
  void WriteState(StateWriter& out) const;
  // Reads a map WriteState wrote into this one, which should be fresh;
  // false for a malformed map or when its pixels cannot be had.
  bool ReadState(StateReader& in);

  const Bitmap& Image() const { return map_; }
  int32_t LastEdgeTime() const { return lastEdgeTime_; }

 private:
  Bitmap map_;
  int32_t lastEdgeTime_ = -1;
};

}  // namespace motes
