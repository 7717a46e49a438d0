// Resampled sprite images kept for the frame being drawn: most particles of
// an effect share a handful of pixel sizes, so each (image, size, filter)
// is resampled once per frame instead of once per particle.
//
// The cache never looks at pixels: its owner clears it whenever the pixels
// behind an image may have changed (every update, since host-attached
// pixels may change between frames, and every change of the sprite list or
// sequence, since reloads replace images).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/effect_constants.h"
#include "model/bitmap.h"

namespace motes {

class SpriteCache {
 public:
  // Bounds of what is kept; when either would be passed, further sizes are
  // resampled into the caller's image and not kept (no eviction: the cache
  // lives one frame, and the sizes met first stay the cheap ones).
  static constexpr std::size_t kMaxEntries = effect_constants::kSpriteCacheMaxEntries;
  static constexpr std::size_t kMaxBytes = effect_constants::kSpriteCacheMaxBytes;

  SpriteCache() = default;
  ~SpriteCache() = default;
  // A copy starts empty: entries refer to the images of their owner.
  SpriteCache(const SpriteCache&) {}
  SpriteCache& operator=(const SpriteCache& other) {
    if (this != &other) Clear();
    return *this;
  }

  // `source` resampled to width × height with `filter`, as
  // source.Resample(…) would make it with the source's current smoothing:
  // the kept image when this one was made before, else made now and kept
  // when it fits the bounds, else made into `spare`. Null (and nothing
  // kept) when the resample fails. The result stays valid until the next
  // call or Clear; callers must not change it.
  const Bitmap* Resampled(const Bitmap& source, int32_t width, int32_t height, int32_t filter, Bitmap& spare);
  // Resampled for an image Find did not find: made now, kept or in `spare`.
  const Bitmap* Make(const Bitmap& source, int32_t width, int32_t height, int32_t filter, Bitmap& spare);
  // The kept image Resampled would give, or null when it would have to
  // resample.
  const Bitmap* Find(const Bitmap& source, int32_t width, int32_t height, int32_t filter) const;
  // Whether Resampled would keep a new image of width × height.
  bool WouldKeep(int32_t width, int32_t height) const;

  // The premultiplied form (PremultiplyWindow, untinted, with its
  // transparent border of SpriteBlit::kPremultipliedBorder pixels, so its
  // origin is minus that) of an image this cache keeps, made on first use
  // and kept with it; null when `kept` is not one of its images or memory
  // runs out.
  const Bitmap* PremultipliedOf(const Bitmap& kept);
  bool HasPremultiplied(const Bitmap& kept) const;
  // DarkestColour of a source image (model/bitmap_pixels.h), found once
  // a frame: what tells whether a tint turns any pixel of its sprites
  // dark.
  int32_t DarkestColourOf(const Bitmap& source);
  // Reusable pixel bytes for the blits of this effect (SpriteBlit::Draw's
  // window of premultiplied pixels); they grow to the largest window drawn
  // and are kept across frames.
  std::vector<uint8_t>* Scratch() { return &scratch_; }

  void Clear();

  std::size_t EntryCount() const { return entries_.size(); }
  // Pixel bytes of the kept images (their premultiplied forms, made only
  // for bilinear blits, take at most as much again).
  std::size_t ByteCount() const { return bytes_; }

 private:
  struct Key {
    // The image object and what it showed when its entry was made.
    const Bitmap* image = nullptr;
    const uint8_t* bits = nullptr;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    int32_t sourceStride = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t filter = 0;
    bool smoothing = false;
    bool operator==(const Key&) const = default;
  };
  static Key KeyOf(const Bitmap& source, int32_t width, int32_t height, int32_t filter);
  // Pixel bytes of an image Resample could make at that size, else 0.
  static std::size_t BytesOf(int32_t width, int32_t height);
  struct Entry {
    Key key;
    Bitmap image;
    Bitmap premultiplied;
  };
  Entry* EntryOf(const Bitmap& kept);

  // Reserved to kMaxEntries on first use: entries never move, since a
  // Bitmap copy would copy its pixels.
  std::vector<Entry> entries_;
  // Open addressing over the keys (entries are only ever added until
  // Clear): index + 1 of an entry, 0 for a free slot; twice kMaxEntries
  // slots, so that probes stay short.
  static constexpr std::size_t kSlots = 2 * kMaxEntries;
  static_assert((kSlots & (kSlots - 1)) == 0, "slots are found by masking");
  static std::size_t Hash(const Key& key);
  std::vector<int32_t> slots_;
  std::size_t bytes_ = 0;
  std::vector<uint8_t> scratch_;
  // DarkestColourOf's answers of this frame, by the image and what it
  // showed.
  struct Darkest {
    const Bitmap* image;
    const uint8_t* bits;
    int32_t darkest;
  };
  std::vector<Darkest> darkest_;
};

}  // namespace motes
