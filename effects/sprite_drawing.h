// Drawing one particle as a sprite into the host's frame: smoothing from the
// render mode, size cap, anchor, resample, tint and dark-pixel walk, blend
// code, fade in and out with opacity, plain or transformed blit.
//
// The drawing is planned before any pixel work (SpriteBlit): a sprite that
// lands outside the frame or is faded out costs nothing, a sprite the
// frame's budget cannot pay for is left out, only the part of a sprite that
// lands in the frame is resampled where that is cheaper than the whole
// (large sprites hanging over the frame's edges), and the tint and the
// dark-pixel walk are applied as the blit reads each pixel. The bytes are
// those of the plain sequence: Resample, Tint, DarkenDarkPixels, blit;
// except for a tint that turns no pixel of the image dark, which scales
// the samples instead (SampleScaleOf): the same whether the resampled
// sprite is kept or not.
#pragma once

#include <cstdint>

#include "model/bitmap.h"
#include "model/pixel_kernels.h"
#include "model/point2.h"
#include "motes/host_services.h"

namespace motes {

class SpriteBudget;
class SpriteCache;

struct SpriteDrawing {
  // The chosen image; nothing is drawn when it has no pixels.
  Bitmap* image = nullptr;
  // Gets the same smoothing as the image (ParticleEffect only); may be null.
  Bitmap* secondImage = nullptr;
  Point2 position;
  float size = 0.0f;
  float angle = 0.0f;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t lifetime = 0;
  int32_t age = 0;
  // Fade length before the cap (each particle type computes its own).
  float fadeLength = 0.0f;
  bool centered = false;
  bool additive = false;
  // Draw transformed even without an angle or a scale (a spinning Particle).
  bool forceTransformed = false;
  // The frame buffer when the caller asked for it already; otherwise the
  // drawing asks the host.
  bool haveFrame = false;
  uint8_t* frameBits = nullptr;
  int32_t frameWidth = 0;
  int32_t frameHeight = 0;
  int32_t frameStride = 0;
  // What the effect may still spend on sprites this frame, and its counts
  // of sprites drawn and left out (SpriteBudget). Null: no budget.
  SpriteBudget* pixelBudget = nullptr;
  // Resampled images of this frame to take the sprite from (the drawing is
  // byte for byte the same as without); null resamples every time.
  SpriteCache* cache = nullptr;
  // 0: composited as usual. Another value draws the sprite with dithered
  // composites seeded by it (pixels::PixelTint::dither): for faint layers
  // drawn by the dozen over one another, which plain rounding leaves short
  // of their sum in rings. A seed that stays with the particle keeps a seek
  // exact.
  uint32_t dither = 0;
};

// Draws nothing when the image has no pixels, the sprite comes out smaller
// than one pixel, its placement is not a finite number, or the pixel budget
// is spent.
void DrawSprite(HostServices* host, const SpriteDrawing& drawing);

// The alpha byte of a particle at `age` of `lifetime` steps: faded in over
// the first fade length steps and out over the last (a fade longer than the
// cap threshold is held to the cap), then scaled by the layer opacity
// (256 = opaque). Always 0..255. Without `fadeIn` the particle is at full
// alpha from its birth and only fades out.
uint8_t SpriteFadeAlpha(int32_t lifetime, int32_t age, float fadeLength, int32_t opacity, bool fadeIn = true);

// After the tint, dark pixels (blue, green and red all at most the dark
// pixel bound, alpha not 0) take the particle colour at that strength, so
// that dark sprites still show their tint. `color` is red, green, blue,
// alpha. This is the walk in its plain form, over a tinted image; the
// drawing applies the same change as it reads each pixel (SpriteTint).
void DarkenDarkPixels(Bitmap& sprite, const uint8_t color[4]);

// The tint and dark-pixel walk of a particle colour (red, green, blue,
// alpha) as the blits apply them; white changes nothing.
pixels::PixelTint SpriteTint(const uint8_t color[4]);

// Whether the tint turns no visible pixel of any resample of an image
// dark, given the image's DarkestColour: every colour byte of a resample
// is at least darkest − 1, so every tinted one at least Mul255(darkest − 1,
// the least colour factor), which must lie above the bound.
bool TintTurnsNothingDark(const pixels::PixelTint& tint, int32_t darkest);

// The tint as scales of premultiplied samples (pixels::SampleScales): the
// colour factors times the alpha factor. Drawn from untinted premultiplied
// pixels it gives the tinted sprite within a level or two, for images the
// tint turns nothing dark in.
pixels::PixelTint SampleScaleOf(const pixels::PixelTint& tint);

}  // namespace motes
