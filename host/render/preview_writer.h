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
// differences between frames, and takes a fraction of its time. Each
// picture goes into the file (an OutputFile's temporary) as soon as it is
// added, with the time it is shown (known from the sampling), so nothing
// is held back until the end: Finish only patches the header's sizes and
// renames the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/io/output_file.h"
#include "model/bitmap.h"

namespace motes::host {

class PreviewWriter {
 public:
  static constexpr int32_t kMaxLongSide = 960;
  static constexpr int64_t kMaxFrames = 600;
  static constexpr float kQuality = 70.0f;
  // A quick preview, not an archive: WebP's effort, 0 (fastest) to 6.
  static constexpr int kMethod = 2;
  // The longest a frame of the container can be shown (24 bits of
  // milliseconds, four and a half hours).
  static constexpr int64_t kMaxDurationMs = 0xffffff;

  // The preview's size for frames of width x height.
  static void Size(int32_t width, int32_t height, int32_t* previewWidth, int32_t* previewHeight);
  // `count` frames of width x height shown at frameRate per second will
  // be offered, in order; the animation is written to `path` as they are.
  // `notice` receives what the OutputFile notices (a link followed).
  bool Begin(const std::string& path, int32_t width, int32_t height, int32_t frameRate, int64_t count,
             std::string* error, std::string* notice = nullptr);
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
  static bool EncodePicture(const Bitmap& frame, int32_t width, int32_t height, int method, std::vector<uint8_t>* webp,
                            std::string* error);
  // Offers the next rendered frame; only the sampled ones are encoded.
  bool Add(const Bitmap& frame, std::string* error);
  // Offers the next frame encoded already: `webp` holds what EncodeFrame
  // made of it when the frame is a sample (WantsNext), and is not read
  // otherwise.
  bool AddEncoded(std::vector<uint8_t> webp, std::string* error);
  // Ends the animation (every frame must have been offered) and renames it
  // over the target; false with a reason, the target left as it was.
  bool Finish(std::string* error);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  int64_t EncodedFrames() const { return written_; }

 private:
  int64_t TimestampMs(int64_t index) const;
  // Appends one picture as an animation frame shown for `durationMs`.
  bool Append(const std::vector<uint8_t>& webp, int64_t durationMs, std::string* error);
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
  int64_t written_ = 0;  // pictures in the file
  uint64_t bytes_ = 0;   // the file's length so far
  bool alpha_ = false;   // some picture has an alpha channel
  std::unique_ptr<OutputFile> file_;
};

}  // namespace motes::host
