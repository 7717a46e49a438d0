// The images the example scenes use, drawn by our own code so that the
// examples carry no outside pictures: the full-frame backdrops and masks of
// ExampleBackdrops, and the sprites, each at least as large as the scenes
// draw it:
//   spark_01..08.png      a sprite sequence (64 × 64): a glowing dot whose
//                         colour turns and whose core breathes
//   puff.png              a soft, ragged puff of smoke (256 × 256, white,
//                         its shape in the alpha)
//   dot.png, star.png,    the built-in resource images as files (128 × 128)
//   flake.png
#pragma once

#include <string>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

class ExampleImages {
 public:
  static constexpr int kSequenceLength = 8;
  static constexpr int32_t kSparkSide = 64;
  static constexpr int32_t kPuffSide = 256;
  static constexpr int32_t kResourceSide = 128;

  // Writes every image into the folder (which must exist); the names
  // written are appended to `written`, in the order written. False with a
  // reason.
  static bool WriteAll(const std::string& folder, std::vector<std::string>* written, std::string* error);

  // Frame 0 .. kSequenceLength - 1 of the spark sequence.
  static void DrawSpark(int frame, Bitmap* image);
  static void DrawPuff(Bitmap* image);
};

}  // namespace motes::host
