// PNG files in and out of Bitmap images (32-bit BGRA, straight alpha).
#pragma once

#include <string>

#include "model/bitmap.h"

namespace motes::host {

class PngIo {
 public:
  // Larger images are refused before any pixel memory is taken.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 26;

  // Decodes a PNG of any colour type into an owned BGRA image. False with a
  // reason (without the file name) when the file is missing, unreadable,
  // not a PNG or too large; the image is then left empty.
  static bool Read(const std::string& path, Bitmap* image, std::string* error);
  // Writes the image as an 8-bit RGBA PNG: first to a temporary name beside
  // the target, then renamed over it, so a failure never leaves a partly
  // written file under the target name. False with a reason.
  static bool Write(const std::string& path, const Bitmap& image, std::string* error);
};

}  // namespace motes::host
