// The images the example scenes use, drawn by our own code so that the
// examples carry no outside pictures:
//   mask.png              a white heart on black, for a MaskShape
//   spark_01..08.png      a sprite sequence: a dot whose colour and size pulse
//   landscape.png         hills and houses under a sky, with hard edges for
//                         particles to come to rest on
//   windows.png           the landscape's lit windows alone (white on black),
//                         a mask for lights in them
//   puff.png              a soft, ragged puff of smoke (white, its shape in
//                         the alpha)
//   dot.png, star.png,    the built-in resource images as files
//   flake.png
#pragma once

#include <string>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

class ExampleImages {
 public:
  static constexpr int kSequenceLength = 8;

  // Writes every image into the folder (which must exist); the names
  // written are appended to `written`. False with a reason.
  static bool WriteAll(const std::string& folder, std::vector<std::string>* written, std::string* error);

  static void DrawMask(Bitmap* image);
  // Frame 0 .. kSequenceLength - 1 of the spark sequence.
  static void DrawSpark(int frame, Bitmap* image);
  static void DrawLandscape(Bitmap* image);
  static void DrawWindows(Bitmap* image);
  static void DrawPuff(Bitmap* image);
};

}  // namespace motes::host
