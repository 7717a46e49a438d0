// One image of an effect's sprite list.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "platform/platform.h"

namespace motes {

struct SpriteEntry {
  // The file (or attached-image reference) the image came from.
  WideString imagePath;
  // Optional second file; empty when none. Never drawn.
  WideString secondImagePath;
  Bitmap* image = nullptr;
  Bitmap* secondImage = nullptr;
  // Nonzero: loaded through the host, given back with ReleaseImageWide.
  int32_t ownsImage = 0;
  int32_t ownsSecondImage = 0;
};

}  // namespace motes
