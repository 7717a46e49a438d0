// The full-frame pictures the example scenes play over, 1920 × 1080 (the
// examples' frame, so nothing is stretched), drawn by our own code:
//   night-town.png          a row of houses under a starry sky: pitched
//                           roofs with a moonlit rim (edges for snow to
//                           settle on), lit windows, chimneys, hills
//   night-town-windows.png  its lit windows alone, white on black (a mask)
//   harbour.png             a city's skyline across dark water: towers with
//                           lit windows, their lights reflected, a road of
//                           street lamps along the quay
//   harbour-windows.png     the near towers' lit windows alone (a mask)
//   workshop.png            a dark workshop: a steel bench with a bright top
//                           edge and a plate being welded on it
//   fountain-court.png      a fountain's basin at night, seen from low down:
//                           the rim's top edge, at the water's height, is
//                           the clean edge the falling drops splash on
//   velvet.png              a dark plum backdrop with out-of-focus lights
//   heart.png               a white heart on black (a mask), frame-sized
//   nebula.png              deep space: clouds of gas and stars
// The places the scenes aim at (a chimney's top, the weld, the nozzle) are
// the constants below, in frame units.
#pragma once

#include "model/bitmap.h"

namespace motes::host {

class ExampleBackdrops {
 public:
  static constexpr int32_t kWidth = 1920;
  static constexpr int32_t kHeight = 1080;

  // The tall house's chimney top (night-town).
  static constexpr float kChimneyX = 0.84375f, kChimneyY = 0.5417f;
  // The weld on the plate (workshop); the bench's top edge.
  static constexpr float kWeldX = 0.5f, kWeldY = 0.645f, kBenchTop = 0.70f;
  // The nozzle, and the far rim of the water (fountain-court).
  static constexpr float kNozzleX = 0.5f, kNozzleY = 0.772f, kWaterRim = 0.78f;
  // The quay road's height (harbour).
  static constexpr float kQuayY = 0.765f;

  static Bitmap NightTown();
  static Bitmap NightTownWindows();
  static Bitmap Harbour();
  static Bitmap HarbourWindows();
  static Bitmap Workshop();
  static Bitmap FountainCourt();
  static Bitmap Velvet();
  static Bitmap Heart();
  static Bitmap Nebula();
};

}  // namespace motes::host
