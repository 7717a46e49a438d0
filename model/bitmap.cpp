/*
 * Manages the pixel memory behind a Bitmap: creating, attaching, copying, moving and releasing it.
 * The ownership bit in the record's flags decides whether Free deletes the pixels, so it has to
 * change together with the address. The smoothing bit shares that field but is independent, which
 * is why flags are changed bit by bit here rather than reset.
 */
#include "model/bitmap.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace motes {

namespace {

// Owned pixels of `size` bytes, all 0, or null when they cannot be had.
uint8_t* AllocatePixels(std::size_t size) { return new (std::nothrow) uint8_t[size](); }

}  // namespace

// The record's default initialiser has already run, so the assignment's Free finds a null address
// and no ownership bit.
Bitmap::Bitmap(const Bitmap& other) { *this = other; }

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other) return *this;
  SetSmoothing(other.GetSmoothing());
  if (other.data_.bits == nullptr) {
    Free();
  } else if (!other.OwnsPixels()) {
    // Attached: refer to the same pixels.
    Attach(other.data_.bits, other.data_.width, other.data_.height, other.data_.stride);
  } else {
    // The result can be ignored: a failed copy has already left this image empty.
    CopyFrom(other);
  }
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept : data_(other.data_) {
  other.data_.bits = nullptr;
  other.data_.width = other.data_.height = other.data_.stride = 0;
  // Without this, both destructors would delete the same pixels.
  other.data_.flags &= ~kBitmapOwnsPixels;
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this == &other) return *this;
  // Must come before the record is overwritten, or pixels owned here would leak.
  Free();
  data_ = other.data_;
  other.data_.bits = nullptr;
  other.data_.width = other.data_.height = other.data_.stride = 0;
  other.data_.flags &= ~kBitmapOwnsPixels;
  return *this;
}

void Bitmap::Free() {
  if (OwnsPixels()) delete[] data_.bits;
  data_.bits = nullptr;
  data_.width = data_.height = data_.stride = 0;
  data_.flags &= ~kBitmapOwnsPixels;
}

void Bitmap::Adopt(Bitmap& from) {
  if (&from == this) return;
  // The move below brings the smoothing bit of `from` along, so this image's own setting is put
  // back afterwards.
  const bool smoothing = GetSmoothing();
  *this = static_cast<Bitmap&&>(from);
  SetSmoothing(smoothing);
}

bool Bitmap::Create(int32_t width, int32_t height) {
  Free();
  // 4 × width must fit the int32 stride, and the whole image must be
  // addressable.
  if (width < 1 || height < 1 || width > (1 << 28) / 4) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // Dividing avoids overflowing the product. At the greatest width, 67108864, the stride is 2^28
  // bytes and at most 8 rows pass.
  if (static_cast<std::size_t>(height) > (std::size_t{1} << 31) / stride) return false;
  uint8_t* bits = AllocatePixels(stride * static_cast<std::size_t>(height));
  if (bits == nullptr) return false;
  data_.bits = bits;
  data_.width = width;
  data_.height = height;
  data_.stride = static_cast<int32_t>(stride);
  data_.flags |= kBitmapOwnsPixels;
  return true;
}

// `bits` must not lie in pixels this image owns, since Free deletes those first. The ownership bit
// then stays clear, so the destructor leaves the attached pixels alone.
void Bitmap::Attach(uint8_t* bits, int32_t width, int32_t height, int32_t stride) {
  Free();
  if (bits == nullptr || width < 1 || height < 1) return;
  data_.bits = bits;
  data_.width = width;
  data_.height = height;
  data_.stride = stride;
}

bool Bitmap::CopyFrom(const Bitmap& other) {
  if (this == &other) return data_.bits != nullptr;
  if (other.data_.bits == nullptr) {
    Free();
    return false;
  }
  const int32_t w = other.data_.width, h = other.data_.height, s = other.data_.stride;
  const uint8_t* src = other.data_.bits;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  // The source may be a view of our own pixels: the copy then goes into
  // fresh pixels first, as freeing ours would free the pixels being read.
  // Owned pixels of the same size are reused otherwise.
  const std::size_t size = row * static_cast<std::size_t>(h);
  const auto address = reinterpret_cast<std::uintptr_t>(src);
  const auto ours = reinterpret_cast<std::uintptr_t>(data_.bits);
  const std::size_t ourSize =
      OwnsPixels() ? static_cast<std::size_t>(data_.stride) * static_cast<std::size_t>(data_.height) : 0;
  // For example, with 64 owned bytes, a view starting at byte 32 counts as aliased.
  const bool aliased = ourSize != 0 && address >= ours && address < ours + ourSize;
  uint8_t* target = data_.bits;
  if (aliased || !OwnsPixels() || data_.width != w || data_.height != h) {
    target = new (std::nothrow) uint8_t[size];
    if (target == nullptr) {
      Free();
      return false;
    }
  }
  // The signed offset lets a source with negative stride work: at stride -16, row 2 is read 32
  // bytes before the first.
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(target + static_cast<std::size_t>(y) * row, src + static_cast<std::ptrdiff_t>(y) * s, row);
  }
  // Differs only when fresh pixels were allocated. The old ones are freed after the loop because
  // the source may have been reading them.
  if (target != data_.bits) {
    Free();
    data_.bits = target;
    data_.width = w;
    data_.height = h;
    data_.stride = static_cast<int32_t>(row);
    data_.flags |= kBitmapOwnsPixels;
  }
  return true;
}

}  // namespace motes
