// The host's built-in sprite images for LoadImageResource, drawn by our own
// code: white shapes whose alpha carries the form, so that tinting gives
// them any colour. Names: "dot" (a soft round dot), "star" (a five-pointed
// star with a glow), "flake" (a six-armed snow flake).
#pragma once

#include <cstdint>

#include "model/bitmap.h"

namespace motes::host {

class ResourceImages {
 public:
  // The side of an image when the id does not ask for one.
  static constexpr int32_t kDefaultSide = 64;
  // An id in [kMinSide, kMaxSide] is taken as the side in pixels.
  static constexpr int32_t kMinSide = 8;
  static constexpr int32_t kMaxSide = 512;

  // Draws the named image into `image` (owned, square); false and an empty
  // image for an unknown or null name.
  static bool Make(const char* name, int32_t id, Bitmap* image);
  // Whether the name is one of ours.
  static bool Knows(const char* name);
  // The names, comma separated, for messages.
  static const char* Names() { return "dot, star, flake, streak"; }
};

}  // namespace motes::host
