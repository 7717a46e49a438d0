// What the sprites of one drawn frame of an effect may cost, and what
// became of them. The bound is there for hostile documents: every scene
// whose population the effect base allows, of sprites up to the largest a
// default effect makes, draws in full on frames up to 1920 × 1080; a frame
// that would cost more keeps the sprites it could pay for and leaves out
// the rest, in drawing order, so the same document always loses the same
// sprites. The host learns of the cut through EffectObject's
// GetSkippedSprites.
//
// Costs are pixels: those a sprite's resample makes (nothing when the
// frame's cache already holds it), those the pass that premultiplies and
// tints it for a bilinear blit goes over, and those its blit can change
// inside the frame (SpriteBlit::Footprint). A sprite outside the frame, or
// faded out, costs nothing and is not drawn.
#pragma once

#include <cstdint>

namespace motes {

class SpriteBudget {
 public:
  // The pixels one frame of width × height may spend: the effect base's
  // population cap times three times (resample, premultiplying pass, blit)
  // the pixels the largest default sprite can cost there (45 thousandths
  // of the frame width in both directions, a square image, with the
  // bilinear reach and the footprint's rounding). Frames larger than
  // 1920 × 1080 get the budget of 1920 × 1080, about 1.5 · 10^10 pixels, a
  // few seconds of drawing.
  static int64_t PixelsFor(int32_t frameWidth, int32_t frameHeight);

  // A new drawn frame: the full budget of that frame size, nothing drawn or
  // skipped yet.
  void Start(int32_t frameWidth, int32_t frameHeight) { StartWith(PixelsFor(frameWidth, frameHeight)); }
  // The same with a budget of `pixels`.
  void StartWith(int64_t pixels);
  // Pays for a sprite, or counts it skipped when what is left cannot pay.
  bool Pay(int64_t pixels);
  // A paid sprite was blitted.
  void CountDrawn() { ++drawn_; }

  int64_t PixelsLeft() const { return pixelsLeft_; }
  int32_t Drawn() const { return drawn_; }
  int32_t Skipped() const { return skipped_; }

 private:
  int64_t pixelsLeft_ = 0;
  int32_t drawn_ = 0;
  int32_t skipped_ = 0;
};

}  // namespace motes
