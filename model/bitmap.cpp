#include "model/bitmap.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace motes {

Bitmap::Bitmap(const Bitmap& other) { *this = other; }

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this == &other) return *this;
  smoothing_ = other.smoothing_;
  if (other.bits_ == nullptr) {
    storage_.clear();
    bits_ = nullptr;
    width_ = height_ = stride_ = 0;
  } else if (other.storage_.empty()) {
    // Attached: refer to the same pixels.
    storage_.clear();
    bits_ = other.bits_;
    width_ = other.width_;
    height_ = other.height_;
    stride_ = other.stride_;
  } else {
    CopyFrom(other);
  }
  return *this;
}

bool Bitmap::Create(int32_t width, int32_t height) {
  storage_.clear();
  bits_ = nullptr;
  width_ = height_ = stride_ = 0;
  // 4 × width must fit the int32 stride, and the whole image must be
  // addressable.
  if (width < 1 || height < 1 || width > (1 << 28) / 4) return false;
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  if (static_cast<std::size_t>(height) > (std::size_t{1} << 31) / stride) return false;
  try {
    storage_.assign(stride * static_cast<std::size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    storage_.clear();
    return false;
  }
  bits_ = storage_.data();
  width_ = width;
  height_ = height;
  stride_ = static_cast<int32_t>(stride);
  return true;
}

void Bitmap::Attach(uint8_t* bits, int32_t width, int32_t height, int32_t stride) {
  storage_.clear();
  storage_.shrink_to_fit();
  if (bits == nullptr || width < 1 || height < 1) {
    bits_ = nullptr;
    width_ = height_ = stride_ = 0;
    return;
  }
  bits_ = bits;
  width_ = width;
  height_ = height;
  stride_ = stride;
}

bool Bitmap::CopyFrom(const Bitmap& other) {
  if (this == &other) return bits_ != nullptr;
  if (other.bits_ == nullptr) {
    Create(0, 0);
    return false;
  }
  const int32_t w = other.width_, h = other.height_, s = other.stride_;
  const uint8_t* src = other.bits_;
  const std::size_t row = static_cast<std::size_t>(w) * 4;
  const std::size_t size = row * static_cast<std::size_t>(h);
  // The source may be attached to our own storage: then the copy goes into
  // fresh storage first, as reallocating would free the pixels being read.
  const auto address = reinterpret_cast<std::uintptr_t>(src);
  const auto ours = reinterpret_cast<std::uintptr_t>(storage_.data());
  const bool aliased = !storage_.empty() && address >= ours && address < ours + storage_.size();
  if (aliased || storage_.size() != size || width_ != w || height_ != h) {
    std::vector<uint8_t> fresh;
    try {
      fresh.resize(size);
    } catch (const std::bad_alloc&) {
      Create(0, 0);
      return false;
    }
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(fresh.data() + static_cast<std::size_t>(y) * row,
                  src + static_cast<std::ptrdiff_t>(y) * s, row);
    }
    storage_.swap(fresh);
    bits_ = storage_.data();
    width_ = w;
    height_ = h;
    stride_ = static_cast<int32_t>(row);
    return true;
  }
  for (int32_t y = 0; y < h; ++y) {
    std::memcpy(bits_ + static_cast<std::size_t>(y) * row,
                src + static_cast<std::ptrdiff_t>(y) * s, row);
  }
  return true;
}

}  // namespace motes
