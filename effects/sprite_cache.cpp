#include "effects/sprite_cache.h"

#include "model/bitmap_pixels.h"

namespace motes {

SpriteCache::Key SpriteCache::KeyOf(const Bitmap& source, int32_t width, int32_t height, int32_t filter) {
  return Key{&source, source.GetBits(), source.GetWidth(), source.GetHeight(), source.GetStride(),
             width,   height,           filter,            source.GetSmoothing()};
}

std::size_t SpriteCache::BytesOf(int32_t width, int32_t height) {
  // Resample refuses sizes below 1; the byte count is only needed for sizes
  // it could make.
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
}

const Bitmap* SpriteCache::Find(const Bitmap& source, int32_t width, int32_t height, int32_t filter) const {
  const Key key = KeyOf(source, width, height, filter);
  for (const Entry& entry : entries_) {
    if (entry.key == key) return &entry.image;
  }
  return nullptr;
}

bool SpriteCache::WouldKeep(int32_t width, int32_t height) const {
  return entries_.size() < kMaxEntries && BytesOf(width, height) <= kMaxBytes - bytes_;
}

const Bitmap* SpriteCache::Resampled(const Bitmap& source, int32_t width, int32_t height,
                                     int32_t filter, Bitmap& spare) {
  if (const Bitmap* kept = Find(source, width, height, filter)) return kept;
  return Make(source, width, height, filter, spare);
}

const Bitmap* SpriteCache::Make(const Bitmap& source, int32_t width, int32_t height, int32_t filter,
                                Bitmap& spare) {
  const Key key = KeyOf(source, width, height, filter);
  const std::size_t bytes = BytesOf(width, height);
  if (WouldKeep(width, height)) {
    try {
      if (entries_.capacity() < kMaxEntries) entries_.reserve(kMaxEntries);
    } catch (...) {
      // Without room for the list, nothing is kept.
      return source.Resample(spare, width, height, filter) ? &spare : nullptr;
    }
    entries_.emplace_back();
    Entry& entry = entries_.back();
    if (!source.Resample(entry.image, width, height, filter)) {
      entries_.pop_back();
      return nullptr;
    }
    entry.key = key;
    bytes_ += bytes;
    return &entry.image;
  }
  return source.Resample(spare, width, height, filter) ? &spare : nullptr;
}

SpriteCache::Entry* SpriteCache::EntryOf(const Bitmap& kept) {
  for (Entry& entry : entries_) {
    if (&entry.image == &kept) return &entry;
  }
  return nullptr;
}

bool SpriteCache::HasPremultiplied(const Bitmap& kept) const {
  for (const Entry& entry : entries_) {
    if (&entry.image == &kept) return entry.premultiplied.GetBits() != nullptr;
  }
  return false;
}

const Bitmap* SpriteCache::PremultipliedOf(const Bitmap& kept) {
  Entry* entry = EntryOf(kept);
  if (entry == nullptr) return nullptr;
  if (entry->premultiplied.GetBits() == nullptr) {
    const SpriteBlit::Window whole{0, 0, kept.GetWidth(), kept.GetHeight()};
    if (!entry->premultiplied.Create(whole.width, whole.height) ||
        !PremultiplyWindow(kept, 0, 0, whole, pixels::PixelTint{}, entry->premultiplied)) {
      entry->premultiplied.Create(0, 0);
      return nullptr;
    }
  }
  return &entry->premultiplied;
}

Bitmap& SpriteCache::Scratch(int32_t width, int32_t height) {
  scratch_.Attach(nullptr, 0, 0, 0);
  if (width < 1 || height < 1) return scratch_;
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  try {
    if (scratchPixels_.size() < bytes) scratchPixels_.resize(bytes);
  } catch (...) {
    return scratch_;
  }
  scratch_.Attach(scratchPixels_.data(), width, height, width * 4);
  return scratch_;
}

void SpriteCache::Clear() {
  // The list keeps its reserved room; the pixels go.
  entries_.clear();
  bytes_ = 0;
}

}  // namespace motes
