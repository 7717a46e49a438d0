// What the Bitmap pixel operations offer beyond bitmap.h, for the sprite
// drawing: resampling only the part of a sprite that lands in the frame.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "model/sprite_blit.h"

namespace motes {

// `target` becomes an owned image of window.width × window.height holding
// that window of what source.Resample(…, width, height, filter) makes, byte
// for byte (every resampled pixel is computed on its own). False (target
// empty) where Resample fails, and for a window that is empty or not within
// width × height. `target` may be `source`.
bool ResampleWindow(const Bitmap& source, Bitmap& target, int32_t width, int32_t height,
                    const SpriteBlit::Window& window, int32_t filter);

}  // namespace motes
