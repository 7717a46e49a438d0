// One vertex of a strip: its position (pixels), the strip's full width
// there (pixels) and its colour.
#pragma once

#include "model/point2.h"
#include "raster/rgba8.h"

namespace motes::raster {

struct StripVertex {
  Point2 position;
  float width = 1.0f;
  Rgba8 colour;
};

}  // namespace motes::raster
