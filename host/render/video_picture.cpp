/*
 * Keeps an AVFrame under a single owner through moves, adoption and destruction, freeing the old
 * one before another takes its place.
 */
#include "host/render/video_picture.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <utility>

namespace motes::host {

VideoPicture::~VideoPicture() { av_frame_free(&frame_); }

VideoPicture::VideoPicture(VideoPicture&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)), rgba_(std::move(other.rgba_)) {}

VideoPicture& VideoPicture::operator=(VideoPicture&& other) noexcept {
  if (this != &other) {
    av_frame_free(&frame_);
    frame_ = std::exchange(other.frame_, nullptr);
    rgba_ = std::move(other.rgba_);
  }
  return *this;
}

void VideoPicture::Adopt(AVFrame* frame) {
  // Freeing a null frame does nothing, so an empty picture can adopt too.
  av_frame_free(&frame_);
  frame_ = frame;
}

}  // namespace motes::host
