// Frames for the live preview page: the host's BGRA frame as a PNG in
// memory, with zlib's fastest level and the Sub filter, so a 640 x 360
// frame encodes in a few milliseconds while staying lossless (the page must
// show exactly the pixels a render writes). Opaque frames drop the alpha
// channel, which the browser restores as 255.
#pragma once

#include <string>

#include "model/bitmap.h"

namespace motes::host {

class FrameEncoder {
 public:
  // Replaces `png` with the encoded frame; false with a reason.
  static bool Encode(const Bitmap& frame, std::string* png, std::string* error);
};

}  // namespace motes::host
