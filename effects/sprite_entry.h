// One image of an effect's sprite list.
#pragma once

#include <cstdint>
#include <string>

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
  // Host resource the image came from (empty name for file and attached
  // entries), so that clones and reloads can ask for it again.
  std::string resourceName;
  int32_t resourceId = 0;
};

}  // namespace motes
