// One blit of a source image (a sprite) into a target, planned before it is
// drawn: where it lands, how many target pixels it can change (its
// footprint), and which source pixels those can read (its source window).
// A caller can so pay for a blit, or skip it, before any pixel work, and
// make only the part of a sprite that lands in the target. Bitmap::Blit and
// Bitmap::BlitTransformed are such plans drawn at once; the placement rules
// are theirs (model/bitmap.h).
//
// Safety: every coordinate that reaches integer arithmetic has been clipped
// to the target or bounded first; non-finite inputs draw nothing; a sprite
// thinner than 1/256 pixel draws nothing (its coverage is below one level).
#pragma once

#include <cstdint>
#include <vector>

#include "model/bitmap.h"
#include "model/pixel_kernels.h"

namespace motes {

class SpriteBlit {
 public:
  // The transparent border of premultiplied pixels (PremultiplyWindow): one
  // pixel, as far as a bilinear tap reaches past a sprite's edge.
  static constexpr int32_t kPremultipliedBorder = 1;

  // Part of the source, in source pixels: [x, x + width) × [y, y + height).
  struct Window {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
  };

  // Bitmap::Blit of a sourceWidth × sourceHeight source into `target`, with
  // the target's smoothing as it is now. The target must keep its size and
  // smoothing until Draw.
  static SpriteBlit Plain(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight, float left, float top,
                          float width, float height);
  // Bitmap::BlitTransformed, likewise.
  static SpriteBlit Transformed(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight, float centreX,
                                float centreY, float width, float height, float scale, float angle);

  // Whether the blit can change any target pixel.
  bool Draws() const { return kind_ != Kind::kNone; }
  // Target pixels the blit visits at most (0 when it draws nothing): its
  // extent clipped to the target, including the half source pixel that
  // bilinear sampling reaches past the edges.
  int64_t Footprint() const { return footprint_; }
  // The source pixels any visited target pixel can read (empty when the
  // blit draws nothing).
  Window SourceWindow() const { return window_; }

  // Composites into `target` (the planned one, its size unchanged) from
  // `image`, which holds the source whole (origin 0, 0) or the part of it
  // from (originX, originY) on; an image that does not cover SourceWindow()
  // draws nothing. Each source pixel is recoloured by `tint` as it is read:
  // the bytes equal a blit from a copy tinted first. Blend and alpha as for
  // Bitmap::Blit. `image` must not share memory with the target. A bilinear
  // blit that reads each pixel of its window several times (no strong
  // reduction) premultiplies and tints the window once first.
  // `scratch` (may be null) is a caller's reusable buffer for that window,
  // grown as needed; without one, large windows take a buffer of their own.
  void Draw(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, const pixels::PixelTint& tint,
            int32_t blend, uint8_t alpha, std::vector<uint8_t>* scratch = nullptr) const;
  // Draw with a tint applied to the samples instead of the pixels
  // (pixels::SampleScales: colour factors at most the alpha factor, no
  // dark walk): the same bytes as DrawPremultiplied from the premultiplied
  // form of `image` with that scale, whichever way the blit reads it.
  void DrawScaled(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, const pixels::PixelTint& scale,
                  int32_t blend, uint8_t alpha, std::vector<uint8_t>* scratch = nullptr) const;
  // The same from pixels premultiplied (and tinted) beforehand by
  // PremultiplyWindow, with its transparent border (origin and image take
  // the border in): the bytes of Draw from the straight pixels with that
  // tint, without premultiplying each tap again (bilinear blits read every
  // source pixel up to four times). `scale` multiplies each sample's
  // channels as well (pixels::SampleScales: colour factors at most the
  // alpha factor, no dark walk): a tint applied to untinted premultiplied
  // pixels as they are drawn.
  void DrawPremultiplied(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, int32_t blend,
                         uint8_t alpha, const pixels::PixelTint& scale = pixels::PixelTint{}) const;

  // Whether the blit samples bilinearly (reads each source pixel several
  // times, so premultiplied pixels pay).
  bool Bilinear() const { return kind_ == Kind::kSampled && m_.filter == pixels::Filter::kBilinear; }
  // Whether Draw premultiplies the window before blitting it: bilinear, a
  // window at most twice the footprint (each pixel read about four times)
  // and at most kMaxPremultipliedWindow pixels.
  bool PremultipliesFirst() const;

 private:
  enum class Kind { kNone, kWhole, kSampled };
  // Windows up to this many pixels are premultiplied on the stack (16 KiB),
  // larger ones on the heap, up to the bound (16 MiB).
  static constexpr int32_t kStackWindowPixels = 16384;
  static constexpr int64_t kMaxPremultipliedWindow = int64_t{1} << 22;

  // Source coordinates of target pixel (x, y): s = s0 + sx·x + sy·y and the
  // same for t, in source pixels, already shifted by half a pixel for
  // bilinear sampling.
  struct Mapping {
    double s0 = 0, sx = 0, sy = 0;
    double t0 = 0, tx = 0, ty = 0;
    pixels::Filter filter = pixels::Filter::kNearest;
  };

  // Draws nothing until a plan is made.
  SpriteBlit(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight);
  // Box, footprint and window of a sampled plan from the target columns and
  // rows that can reach the source (clipped here) and a bound of the pixels
  // its extent covers.
  void FinishSampled(double columnLo, double columnHi, double rowLo, double rowHi, double extentBound);
  // Draw (the tint applied to the pixels) or DrawScaled (to the samples).
  void DrawEither(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, const pixels::PixelTint& tint,
                  bool scales, int32_t blend, uint8_t alpha, std::vector<uint8_t>* scratch) const;
  void DrawFrom(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, pixels::Source kind,
                const pixels::PixelTint& tint, int32_t blend, uint8_t alpha) const;
  void DrawWhole(Bitmap& target, const pixels::SourceImage& source, int32_t originX, int32_t originY,
                 pixels::Source kind, const pixels::PixelTint& tint, pixels::Op op, uint8_t alpha) const;
  void DrawSampled(Bitmap& target, const pixels::SourceImage& source, int32_t originX, int32_t originY,
                   pixels::Source kind, const pixels::PixelTint& tint, pixels::Op op, uint8_t alpha) const;

  Kind kind_ = Kind::kNone;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t targetWidth_ = 0;
  int32_t targetHeight_ = 0;
  int64_t footprint_ = 0;
  Window window_;
  // Target pixels [x0_, x1_) × [y0_, y1_), inside the target: whole-pixel
  // blits visit exactly these; sampled ones the part of each row that can
  // reach the source.
  int32_t x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0;
  // Whole pixels: the blit's extent, and the offset of (x0_, y0_) in it.
  int64_t extentW_ = 0, extentH_ = 0, firstColumn_ = 0, firstRow_ = 0;
  Mapping m_;
};

}  // namespace motes
