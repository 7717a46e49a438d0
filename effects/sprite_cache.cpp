/*
 * Finds resampled images through a hash table whose slots point into a flat entry list. Resampled
 * tries Find first and falls back to Make, and both build the same key. Make updates list, byte
 * count and table together, and Clear resets them together. Premultiplied forms are reached by the
 * address of a kept image, so entries must stay where they are.
 */
#include "effects/sprite_cache.h"

#include <algorithm>

#include "model/bitmap_pixels.h"

namespace motes {

SpriteCache::Key SpriteCache::KeyOf(const Bitmap& source, int32_t width, int32_t height, int32_t filter) {
  return Key{&source, source.GetBits(), source.GetWidth(),    source.GetHeight(), source.GetStride(), width,
             height,  filter,           source.GetSmoothing()};
}

std::size_t SpriteCache::BytesOf(int32_t width, int32_t height) {
  // Resample refuses sizes below 1; the byte count is only needed for sizes
  // it could make.
  return width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4 : 0;
}

std::size_t SpriteCache::Hash(const Key& key) {
  // Mixes the fields that equality compares, so equal keys start probing at the same slot.
  uint64_t h = reinterpret_cast<uintptr_t>(key.image) ^ (reinterpret_cast<uintptr_t>(key.bits) << 1);
  for (const int64_t v : {int64_t{key.sourceWidth}, int64_t{key.sourceHeight}, int64_t{key.sourceStride},
                          int64_t{key.width}, int64_t{key.height}, int64_t{key.filter}, int64_t{key.smoothing}}) {
    h = (h ^ static_cast<uint64_t>(v)) * 0x9E3779B97F4A7C15ull;
  }
  // The multiplications carry differences upward, so the slot comes from the high half; the mask
  // keeps it below kSlots.
  return static_cast<std::size_t>(h >> 32) & (kSlots - 1);
}

const Bitmap* SpriteCache::Find(const Bitmap& source, int32_t width, int32_t height, int32_t filter) const {
  if (slots_.empty()) return nullptr;
  const Key key = KeyOf(source, width, height, filter);
  // Wraps at the table's end and stops at the first free slot, which exists because at most half
  // the slots are filled.
  for (std::size_t at = Hash(key);; at = (at + 1) & (kSlots - 1)) {
    const int32_t index = slots_[at];
    if (index == 0) return nullptr;
    const Entry& entry = entries_[static_cast<std::size_t>(index - 1)];
    if (entry.key == key) return &entry.image;
  }
}

bool SpriteCache::WouldKeep(int32_t width, int32_t height) const {
  // The subtraction cannot wrap, since bytes are added only after this check passed: with 60 of
  // 100 bytes used, 40 more fit and 41 do not.
  return entries_.size() < kMaxEntries && BytesOf(width, height) <= kMaxBytes - bytes_;
}

const Bitmap* SpriteCache::Resampled(const Bitmap& source, int32_t width, int32_t height, int32_t filter,
                                     Bitmap& spare) {
  if (const Bitmap* kept = Find(source, width, height, filter)) return kept;
  return Make(source, width, height, filter, spare);
}

const Bitmap* SpriteCache::Make(const Bitmap& source, int32_t width, int32_t height, int32_t filter, Bitmap& spare) {
  const Key key = KeyOf(source, width, height, filter);
  const std::size_t bytes = BytesOf(width, height);
  if (WouldKeep(width, height)) {
    try {
      // Reserving before the first entry keeps later additions from reallocating, which would
      // leave returned image pointers dangling.
      if (entries_.capacity() < kMaxEntries) entries_.reserve(kMaxEntries);
      if (slots_.empty()) slots_.assign(kSlots, 0);
    } catch (...) {
      // Without room for the list, nothing is kept.
      return source.Resample(spare, width, height, filter) ? &spare : nullptr;
    }
    // Resamples straight into the list, so no pixels are copied. A failure only has to remove this
    // entry, as the byte count and slots are still untouched.
    entries_.emplace_back();
    Entry& entry = entries_.back();
    if (!source.Resample(entry.image, width, height, filter)) {
      entries_.pop_back();
      return nullptr;
    }
    entry.key = key;
    bytes_ += bytes;
    // A free slot is always left: at most kMaxEntries of kSlots are used.
    std::size_t at = Hash(key);
    while (slots_[at] != 0) at = (at + 1) & (kSlots - 1);
    // The size after adding is the entry's index plus 1: the first entry stores 1, which leaves 0
    // to mean free.
    slots_[at] = static_cast<int32_t>(entries_.size());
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

int32_t SpriteCache::DarkestColourOf(const Bitmap& source) {
  for (const Darkest& known : darkest_) {
    if (known.image == &source && known.bits == source.GetBits()) return known.darkest;
  }
  const int32_t darkest = DarkestColour(source);
  try {
    darkest_.push_back({&source, source.GetBits(), darkest});
  } catch (...) {
    // Not kept: found again next time.
  }
  return darkest;
}

const Bitmap* SpriteCache::PremultipliedOf(const Bitmap& kept) {
  Entry* entry = EntryOf(kept);
  if (entry == nullptr) return nullptr;
  // Missing pixels mark a form not made yet, the same test HasPremultiplied answers by.
  if (entry->premultiplied.GetBits() == nullptr) {
    const SpriteBlit::Window whole{0, 0, kept.GetWidth(), kept.GetHeight()};
    constexpr int32_t border = SpriteBlit::kPremultipliedBorder;
    if (!entry->premultiplied.Create(whole.width + 2 * border, whole.height + 2 * border) ||
        !PremultiplyWindow(kept, 0, 0, whole, pixels::PixelTint{}, entry->premultiplied, border)) {
      entry->premultiplied.Create(0, 0);
      return nullptr;
    }
  }
  return &entry->premultiplied;
}

void SpriteCache::Clear() {
  // The list keeps its reserved room; the pixels go.
  entries_.clear();
  darkest_.clear();
  bytes_ = 0;
  // Must go with the entries: a slot left over would make Find index into the emptied list.
  std::fill(slots_.begin(), slots_.end(), 0);
}

}  // namespace motes
