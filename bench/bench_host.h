// The host the benchmark programs drive the module with: a frame of their
// size (opaque black), render mode 2, best quality, 25 frames per second,
// square pixels, a cheap seeded random stream, and images handed out as
// copies of one sprite (or none). Programs change the public fields or
// override what they measure differently.
#pragma once

#include <cstdint>
#include <vector>

#include "model/bitmap.h"
#include "motes/host_services.h"

namespace motes::bench {

class BenchHost : public HostServices {
 public:
  BenchHost(int32_t frameWidth, int32_t frameHeight) {
    frame.Create(frameWidth, frameHeight);
    for (int32_t y = 0; y < frameHeight; ++y) {
      uint8_t* p = frame.PixelAddress(0, y);
      for (int32_t x = 0; x < frameWidth; ++x, p += 4) p[3] = 255;
    }
  }
  ~BenchHost() override {
    for (Bitmap* b : handedOut_) delete b;
  }
  BenchHost(const BenchHost&) = delete;
  BenchHost& operator=(const BenchHost&) = delete;

  Bitmap frame;
  // What every image load gives a copy of; nothing while it has no pixels.
  Bitmap sprite;
  int32_t renderMode = 2;
  int32_t simdLevel = 3;
  bool analysis = false;

  void GetFrameBuffer(uint8_t** bits, int32_t* width, int32_t* height, int32_t* stride) override {
    *bits = frame.GetBits();
    *width = frame.GetWidth();
    *height = frame.GetHeight();
    *stride = frame.GetStride();
  }
  void GetFrameSize(int32_t* width, int32_t* height) override {
    *width = frame.GetWidth();
    *height = frame.GetHeight();
  }
  int32_t GetRenderMode() override { return renderMode; }
  int32_t GetFrameRate() override { return 25; }
  float Random() override { return Next(); }
  float RandomBelowOne() override {
    const float v = Next();
    return v >= 1.0f ? 0.0f : v;
  }
  void GetPixelAspect(int32_t* a, int32_t* b) override { *a = *b = 1; }
  void SetModified(int32_t) override {}
  Bitmap* LoadImageResource(const char*, int32_t) override { return nullptr; }
  Bitmap* LoadImageNarrow(const char*) override { return nullptr; }
  Bitmap* LoadImageWide(const WideChar*) override {
    if (sprite.GetBits() == nullptr) return nullptr;
    auto* b = new Bitmap(sprite);
    handedOut_.push_back(b);
    return b;
  }
  Bitmap* LoadImage(const char*) override { return nullptr; }
  void ReleaseImageWide(Bitmap* image) override { Forget(image); }
  void ReleaseImage(Bitmap* image) override { Forget(image); }
  // As the reference host answers for square pixels: sizes are in frame
  // widths, so index 1 (a sprite's aspect) and 2 (a direction's vertical
  // part) are the frame's width ÷ height, which keeps square images
  // square; index 0 scales nothing.
  float GetScaleFactor(int32_t index) override {
    if ((index != 1 && index != 2) || frame.GetHeight() <= 0) return 1.0f;
    return static_cast<float>(static_cast<double>(frame.GetWidth()) / frame.GetHeight());
  }
  int32_t GetOpacity() override { return 256; }
  int32_t GetDefaultTimeBase() override { return 25; }
  int32_t GetTimeBase() override { return 0; }
  void SetHostFlag(int32_t) override {}
  void RequestHostFeature(int32_t) override {}
  const WideChar* GetMediaFolder() override { return folder_; }
  int32_t GetQuality() override { return 3; }
  float GetFrameStep() override { return 1.0f; }
  int32_t GetSimdLevel() override { return simdLevel; }
  bool IsAnalysisEnabled() override { return analysis; }
  void ResetRandom() override { state_ = 12345u; }

  // Uniform in [0, 1), from a linear congruential stream.
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  void Forget(Bitmap* image) {
    for (auto it = handedOut_.begin(); it != handedOut_.end(); ++it) {
      if (*it == image) {
        delete image;
        handedOut_.erase(it);
        return;
      }
    }
  }
  std::vector<Bitmap*> handedOut_;
  uint32_t state_ = 12345u;
  WideChar folder_[1] = {0};
};

}  // namespace motes::bench
