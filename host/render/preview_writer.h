// The animated preview: every rendered frame into an animated WebP (lossy,
// looping) that current browsers play, scaled down to kMaxWidth.
#pragma once

#include <cstdint>
#include <string>

#include "model/bitmap.h"

struct WebPAnimEncoder;

namespace motes::host {

class PreviewWriter {
 public:
  static constexpr int32_t kMaxWidth = 480;
  static constexpr float kQuality = 70.0f;

  PreviewWriter() = default;
  ~PreviewWriter();
  PreviewWriter(const PreviewWriter&) = delete;
  PreviewWriter& operator=(const PreviewWriter&) = delete;

  // Frames of width x height shown at frameRate per second.
  bool Begin(int32_t width, int32_t height, int32_t frameRate, std::string* error);
  bool Add(const Bitmap& frame, std::string* error);
  // Assembles the animation and writes it (temporary name, then renamed).
  bool Finish(const std::string& path, std::string* error);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

 private:
  int TimestampMs(int64_t index) const;

  WebPAnimEncoder* encoder_ = nullptr;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t frameRate_ = 25;
  int64_t frames_ = 0;
};

}  // namespace motes::host
