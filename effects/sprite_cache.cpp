#include "effects/sprite_cache.h"

namespace motes {

const Bitmap* SpriteCache::Resampled(const Bitmap& source, int32_t width, int32_t height,
                                     int32_t filter, Bitmap& spare) {
  const Key key{&source,  source.GetBits(), source.GetWidth(), source.GetHeight(),
                source.GetStride(), width, height, filter, source.GetSmoothing()};
  for (const Entry& entry : entries_) {
    if (entry.key == key) return &entry.image;
  }
  // Resample refuses sizes below 1; the byte count is only needed for sizes
  // it could make.
  const std::size_t bytes =
      width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
  const bool fits = entries_.size() < kMaxEntries && bytes <= kMaxBytes - bytes_;
  if (fits) {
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
