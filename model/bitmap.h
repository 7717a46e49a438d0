// An image of 32-bit pixels, bytes blue, green, red, alpha (straight alpha),
// with a row stride. It either owns its pixels or is attached to pixels that
// somebody else (the host) owns.
//
// Bitmap is the boundary record (BitmapData) and nothing more: its one data
// member is that record, so a Bitmap* and the host's BitmapData* name the
// same bytes, and the images a host hands over are used through this class
// directly. Operations on an image the module did not make read and write
// the record's fields only; owned pixels (kBitmapOwnsPixels) are a plain
// allocation that the destructor frees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "motes/bitmap_data.h"
#include "motes/host_services.h"

namespace motes {

// Bytes of one pixel: blue, green, red, alpha.
inline constexpr int32_t kBytesPerPixel = 4;

// Blend codes of Blit and BlitTransformed.
enum BlendCode : int32_t {
  kBlendNormal = 0,           // source over; the frame's alpha bytes are left alone
  kBlendAdditive = 1,         // colours added; the frame's alpha bytes are left alone
  kBlendNormalKeepAlpha = 7,  // source over, the frame's alpha composited too
  kBlendAdditiveKeepAlpha = 8,
};

// The blend code of a layer drawn in the host's render mode
// (HostServices::GetRenderMode): added or painted over, with the frame's
// alpha composited too in the modes that keep it.
constexpr int32_t BlendFor(bool additive, int32_t renderMode) {
  const bool keepAlpha = renderMode == kRenderPlainKeepAlpha || renderMode == kRenderSmoothKeepAlpha;
  if (keepAlpha) return additive ? kBlendAdditiveKeepAlpha : kBlendNormalKeepAlpha;
  return additive ? kBlendAdditive : kBlendNormal;
}

// Filter codes of Resample.
enum ResampleFilter : int32_t {
  kResampleDefault = 0,  // nearest, or bilinear when smoothing is on
  kResampleArea = 2,     // area averaging, for strong reductions
};

class Bitmap {
 public:
  Bitmap() = default;
  ~Bitmap() { Free(); }
  // Copies own their pixels when the source does; attached copies refer to
  // the same pixels. A copy that cannot allocate is empty.
  Bitmap(const Bitmap& other);
  Bitmap& operator=(const Bitmap& other);
  // Moves take the pixels (owned or attached) and leave `other` empty.
  Bitmap(Bitmap&& other) noexcept;
  Bitmap& operator=(Bitmap&& other) noexcept;

  // Owned pixels, all bytes 0, stride 4 × width. Sizes below 1 (or too large
  // to allocate) leave an empty image and give false.
  bool Create(int32_t width, int32_t height);
  // Refers to pixels owned elsewhere; a null address or a size below 1 gives
  // an empty image.
  void Attach(uint8_t* bits, int32_t width, int32_t height, int32_t stride);
  // An owned copy of the other image's pixels (rows packed to 4 × width).
  bool CopyFrom(const Bitmap& other);

  int32_t GetWidth() const { return data_.width; }
  int32_t GetHeight() const { return data_.height; }
  int32_t GetStride() const { return data_.stride; }
  // Null when empty.
  uint8_t* GetBits() const { return data_.bits; }
  // Address of pixel (x, y); callers keep 0 <= x < width, 0 <= y < height.
  uint8_t* PixelAddress(int32_t x, int32_t y) const {
    return data_.bits + static_cast<std::ptrdiff_t>(y) * data_.stride + static_cast<std::ptrdiff_t>(x) * 4;
  }

  void SetSmoothing(bool smoothing) {
    data_.flags = smoothing ? data_.flags | kBitmapSmoothing : data_.flags & ~kBitmapSmoothing;
  }
  bool GetSmoothing() const { return (data_.flags & kBitmapSmoothing) != 0; }
  // Whether the pixels belong to this image (Create, CopyFrom, Resample).
  bool OwnsPixels() const { return (data_.flags & kBitmapOwnsPixels) != 0; }

  // The boundary record, as a host reads it.
  const BitmapData& Data() const { return data_; }

  // Scales this image into `target`, which becomes an owned image of
  // width × height (packed rows). Filter kResampleDefault: nearest (the
  // pixel under each target pixel's centre), or bilinear when this image's
  // smoothing is on (edges repeated); kResampleArea: area averaging (a box
  // over the covered source area). Filters other than kResampleArea act as
  // kResampleDefault. Colour is averaged weighted by alpha, so transparent
  // pixels do not darken their neighbours. False (target empty) for an
  // empty source or a size below 1. `target` may be this image.
  bool Resample(Bitmap& target, int32_t width, int32_t height, int32_t filter) const;

  // Scales every channel, alpha included, by the given byte / 255, rounded
  // to nearest (255 leaves a channel as it is, 0 clears it).
  void Tint(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

  // Blending (Blit and BlitTransformed): the source is premultiplied and
  // multiplied by `alpha`; blend codes 0 and 1 composite colour (source
  // over, or added with saturation) as if this image were opaque and leave
  // its alpha bytes alone; 7 and 8 composite alpha too (a' = as + ad(1 − as),
  // or min(1, as + ad)) and store straight colour. Other codes blend as 0.
  // A source pixel that ends up fully transparent changes nothing; bytes
  // outside this image are never touched. Non-finite positions, sizes,
  // scales or angles, sizes of 0 or below, and extents under 1/256 pixel
  // draw nothing.

  // Composites `source` into this image over the rectangle (left, top,
  // width, height), the source scaled to that extent. With this image's
  // smoothing on, placement is sub-pixel: bilinear sampling with
  // transparency outside the source, so edges are antialiased and reach
  // half a source pixel past the rectangle. Off: position and size rounded
  // to whole pixels (halves upwards), each target pixel showing the source
  // pixel under its centre.
  void Blit(const Bitmap& source, int32_t blend, float left, float top, float width, float height, uint8_t alpha);

  // Composites `source` scaled to width × height, then by `scale` (negative:
  // turned half round), rotated by `angle` degrees (clockwise on screen, y
  // growing downwards) about its centre, with the centre at (centreX,
  // centreY). Bilinear sampling when this image's smoothing is on (as in
  // Blit), the source pixel under each target pixel's centre otherwise.
  void BlitTransformed(const Bitmap& source, int32_t blend, float centreX, float centreY, float width, float height,
                       float scale, float angle, uint8_t alpha);

 private:
  // Gives owned pixels back and leaves an empty image (smoothing kept).
  void Free();
  // Takes the owned pixels of `from` (packed rows), which becomes empty.
  void Adopt(Bitmap& from);

  BitmapData data_{nullptr, 0, 0, 0, 0};
};

// A host's BitmapData* is used as a Bitmap*: same size, record at offset 0
// (a standard-layout class and its first member share their address).
static_assert(__is_standard_layout(Bitmap), "Bitmap adds no layout to the boundary record");
static_assert(sizeof(Bitmap) == sizeof(BitmapData));

}  // namespace motes
