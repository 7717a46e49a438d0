// The animated preview: the rendered frames as an animated WebP (lossy,
// looping) that current browsers play. Its memory does not grow with the
// render: at most kMaxFrames frames, evenly sampled from the rendered
// range, each shown until the next sampled one (so the preview still plays
// in real time), and a long side of at most kMaxLongSide pixels.
#pragma once

#include <cstdint>
#include <string>

#include "model/bitmap.h"

struct WebPAnimEncoder;

namespace motes::host {

class PreviewWriter {
 public:
  static constexpr int32_t kMaxLongSide = 960;
  // About 42 KB each at the long side's limit: the encoder keeps them all.
  static constexpr int64_t kMaxFrames = 600;
  static constexpr float kQuality = 70.0f;

  PreviewWriter() = default;
  ~PreviewWriter();
  PreviewWriter(const PreviewWriter&) = delete;
  PreviewWriter& operator=(const PreviewWriter&) = delete;

  // `count` frames of width x height shown at frameRate per second will
  // be offered, in order.
  bool Begin(int32_t width, int32_t height, int32_t frameRate, int64_t count, std::string* error);
  // Offers the next rendered frame; only the sampled ones are encoded.
  bool Add(const Bitmap& frame, std::string* error);
  // Whether the next frame offered will be encoded (callers may skip
  // preparing one that will not).
  bool WantsNext() const { return offered_ == nextSampled_; }
  // Assembles the animation and writes it through an OutputFile.
  // `notice` receives what the OutputFile notices (a link followed).
  bool Finish(const std::string& path, std::string* error, std::string* notice = nullptr);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int64_t EncodedFrames() const { return encoded_; }

 private:
  int TimestampMs(int64_t index) const;
  // The index (among the offered frames) of the sample after `encoded_`.
  int64_t SampleIndex(int64_t sample) const;

  WebPAnimEncoder* encoder_ = nullptr;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t frameRate_ = 25;
  int64_t count_ = 0;
  int64_t offered_ = 0;
  int64_t encoded_ = 0;
  int64_t nextSampled_ = 0;
};

}  // namespace motes::host
