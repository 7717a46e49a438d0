// The animated preview: the rendered frames as an animated WebP (lossy,
// looping) that current browsers play. Its memory does not grow with the
// render: at most kMaxFrames frames, evenly sampled from the rendered
// range, each shown until the next sampled one (so the preview still plays
// in real time), and a long side of at most kMaxLongSide pixels.
//
// Every sampled frame is a whole picture of its own (no blending with the
// one before), so the pictures can be encoded at once on several threads
// (EncodeFrame) and only put together in order (AddEncoded); on the frames
// of a render that costs no more bytes than an animation encoder's
// differences between frames, and takes a fraction of its time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

class PreviewWriter {
 public:
  static constexpr int32_t kMaxLongSide = 960;
  // About 42 KB each at the long side's limit, all kept until Finish.
  static constexpr int64_t kMaxFrames = 600;
  static constexpr float kQuality = 70.0f;
  // A quick preview, not an archive.
  static constexpr int kMethod = 2;
  // The longest a frame of the container can be shown (24 bits of
  // milliseconds, four and a half hours).
  static constexpr int64_t kMaxDurationMs = 0xffffff;

  // `count` frames of width x height shown at frameRate per second will
  // be offered, in order.
  bool Begin(int32_t width, int32_t height, int32_t frameRate, int64_t count, std::string* error);
  // Whether the frame offered as number `index` (0 for the first of the
  // count) is one of the samples. Safe from any thread once begun.
  bool Samples(int64_t index) const;
  // Whether the next frame offered will be encoded (callers may skip
  // preparing one that will not).
  bool WantsNext() const { return offered_ == nextSampled_; }
  // Scales and encodes one frame as a preview picture into `webp`. Safe
  // from any thread once begun.
  bool EncodeFrame(const Bitmap& frame, std::vector<uint8_t>* webp, std::string* error) const;
  // One picture of width x height (scaled from the frame's size) with
  // WebP's `method` (0 fastest to 6 smallest) at the preview's quality.
  static bool EncodePicture(const Bitmap& frame, int32_t width, int32_t height, int method,
                            std::vector<uint8_t>* webp, std::string* error);
  // Offers the next rendered frame; only the sampled ones are encoded.
  bool Add(const Bitmap& frame, std::string* error);
  // Offers the next frame encoded already: `webp` holds what EncodeFrame
  // made of it when the frame is a sample (WantsNext), and is not read
  // otherwise.
  bool AddEncoded(std::vector<uint8_t> webp, std::string* error);
  // Assembles the animation and writes it through an OutputFile.
  // `notice` receives what the OutputFile notices (a link followed).
  bool Finish(const std::string& path, std::string* error, std::string* notice = nullptr);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int64_t EncodedFrames() const { return static_cast<int64_t>(pictures_.size()); }

 private:
  struct Picture {
    int64_t index;  // among the offered frames
    std::vector<uint8_t> webp;
  };

  int64_t TimestampMs(int64_t index) const;
  // The index (among the offered frames) of sample number `sample`.
  int64_t SampleIndex(int64_t sample) const;

  bool begun_ = false;
  int32_t sourceWidth_ = 0;
  int32_t sourceHeight_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t frameRate_ = 25;
  int64_t count_ = 0;
  int64_t offered_ = 0;
  int64_t nextSampled_ = 0;
  std::vector<Picture> pictures_;
};

}  // namespace motes::host
