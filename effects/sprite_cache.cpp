#include "effects/sprite_cache.h"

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

void SpriteCache::Clear() {
  // The list keeps its reserved room; the pixels go.
  entries_.clear();
  bytes_ = 0;
}

}  // namespace motes
