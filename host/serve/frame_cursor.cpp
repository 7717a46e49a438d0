/*
 * Renders a requested frame by stepping on from shown_ or by seeking: from 10, frame 18 is stepped
 * to, 19 sought.
 */
#include "host/serve/frame_cursor.h"

namespace motes::host {

void FrameCursor::Seek(int32_t frame) {
  renderer_.SeekTo(frame);
  ++seeks_;
}

void FrameCursor::Show(int32_t frame) {
  if (!valid_ || frame <= shown_ || frame - shown_ > kRenderThrough) {
    Seek(frame);
  } else {
    for (int32_t f = shown_ + 1; f < frame; ++f) renderer_.Render(f);
  }
  renderer_.Render(frame);
  shown_ = frame;
  valid_ = true;
}

}  // namespace motes::host
