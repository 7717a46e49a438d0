// One frame converted for a video encoder (VideoEncoder::Convert), owned:
// its planes in the codec's pixel format, or for GIF the frame's RGBA
// pixels. Move-only; empty until converted.
#pragma once

#include <cstdint>
#include <vector>

struct AVFrame;

namespace motes::host {

class VideoPicture {
 public:
  VideoPicture() = default;
  ~VideoPicture();
  VideoPicture(VideoPicture&& other) noexcept;
  VideoPicture& operator=(VideoPicture&& other) noexcept;
  VideoPicture(const VideoPicture&) = delete;
  VideoPicture& operator=(const VideoPicture&) = delete;

  bool Empty() const { return frame_ == nullptr && rgba_.empty(); }
  // Takes ownership of a frame (av_frame_alloc'ed, planes allocated).
  void Adopt(AVFrame* frame);
  AVFrame* Frame() const { return frame_; }
  // RGBA rows, 4 x width bytes each, for the palette of an animated GIF.
  std::vector<uint8_t>& Rgba() { return rgba_; }

 private:
  AVFrame* frame_ = nullptr;
  std::vector<uint8_t> rgba_;
};

}  // namespace motes::host
