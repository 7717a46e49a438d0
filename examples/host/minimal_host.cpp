#include "minimal_host.h"

#include <algorithm>
#include <cmath>

MinimalHost::MinimalHost(int32_t width, int32_t height, uint32_t seed)
    : width_(width),
      height_(height),
      frame_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4),
      seed_(seed),
      state_(seed) {
  ClearFrame();
}

void MinimalHost::ClearFrame() {
  for (std::size_t i = 0; i < frame_.size(); i += 4) {
    frame_[i] = frame_[i + 1] = frame_[i + 2] = 0;
    frame_[i + 3] = 255;
  }
}

void MinimalHost::GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) {
  if (bits != nullptr) *bits = frame_.data();
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
  if (stride != nullptr) *stride = width_ * 4;
}

void MinimalHost::GetFrameSize(int32_t* width, int32_t* height) {
  if (width != nullptr) *width = width_;
  if (height != nullptr) *height = height_;
}

uint32_t MinimalHost::Next() {
  // xorshift32: the same numbers on every machine for one seed.
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return state_;
}

float MinimalHost::Random() { return static_cast<float>(Next() >> 8) / 16777215.0f; }

float MinimalHost::RandomBelowOne() { return static_cast<float>(Next() >> 8) / 16777216.0f; }

void MinimalHost::GetPixelAspect(int32_t* a, int32_t* b) {
  if (a != nullptr) *a = 1;
  if (b != nullptr) *b = 1;
}

float MinimalHost::GetScaleFactor(int32_t index) {
  if (index != 1 && index != 2) return 1.0f;
  return static_cast<float>(width_) / static_cast<float>(height_);
}

motes::Bitmap* MinimalHost::LoadImageResource(const char*, int32_t) {
  // A 16 x 16 white disc whose alpha falls off towards its rim.
  constexpr int32_t kSide = 16;
  auto image = std::make_unique<Image>();
  image->pixels.resize(kSide * kSide * 4);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f) / kSide * 2.0f - 1.0f;
      const float dy = (static_cast<float>(y) + 0.5f) / kSide * 2.0f - 1.0f;
      const float alpha = std::max(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
      uint8_t* p = &image->pixels[static_cast<std::size_t>(y * kSide + x) * 4];
      p[0] = p[1] = p[2] = 255;
      p[3] = static_cast<uint8_t>(alpha * 255.0f);
    }
  }
  // The module reads the record, never writes the pixels of an image it did
  // not make, and hands the same pointer back to a release.
  image->record = {image->pixels.data(), kSide, kSide, kSide * 4, motes::kBitmapSmoothing};
  auto* handed = reinterpret_cast<motes::Bitmap*>(&image->record);
  images_.push_back(std::move(image));
  ++imagesOut_;
  return handed;
}

void MinimalHost::Release(motes::Bitmap* image) {
  if (image == nullptr) return;
  const auto it = std::find_if(images_.begin(), images_.end(), [image](const std::unique_ptr<Image>& i) {
    return reinterpret_cast<motes::Bitmap*>(&i->record) == image;
  });
  if (it == images_.end()) {
    ++badReleases_;
    return;
  }
  images_.erase(it);
  --imagesOut_;
}

// Resource images come back through the wide family's release.
void MinimalHost::ReleaseImageWide(motes::Bitmap* image) { Release(image); }

void MinimalHost::ReleaseImage(motes::Bitmap* image) {
  // This host hands out nothing through LoadImage: any release here is one
  // too many.
  if (image != nullptr) ++badReleases_;
}
