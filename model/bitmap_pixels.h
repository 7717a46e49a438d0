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

// Writes the pixels of `window` of a source into `target`, premultiplied
// and tinted for SpriteBlit::DrawPremultiplied; `image` holds that source
// from (originX, originY) on. `target` is an image of exactly the window's
// size plus `border` pixels on every side, owned or attached (a caller's
// reusable buffer); the border is made transparent, so that bilinear taps
// past the sprite's edges read the zeros they count as and the blit needs
// no bounds checks there (draw it with origin window.x − border, window.y −
// border). `target` may be `image` itself when the window is the whole of
// it and there is no border (in place). False (nothing written) when the
// sizes differ, the image does not cover the window, or the two share other
// pixels.
bool PremultiplyWindow(const Bitmap& image, int32_t originX, int32_t originY, const SpriteBlit::Window& window,
                       const pixels::PixelTint& tint, Bitmap& target, int32_t border = 0);

// The least blue, green or red byte of the image's visible pixels (alpha
// above 0); 255 when none is visible. Every pixel its Resample makes, by
// any filter, has colour bytes of at least this less one (weighted means
// of visible pixels, rounded).
int32_t DarkestColour(const Bitmap& image);

}  // namespace motes
