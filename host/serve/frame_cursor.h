// Shows the frames of a live scene in whatever order the page asks for
// them, each exactly as a render from the scene's start draws it. The next
// frame after the one shown is rendered straight on (playback); a short
// jump forward renders the frames in between (a page that dropped frames
// to keep time); anything else is a seek, which every other way of
// reaching a frame goes through.
#pragma once

#include <cstdint>

#include "host/render/renderer.h"

namespace motes::host {

class FrameCursor {
 public:
  // Forward jumps of up to this many frames render the frames between: at
  // a few milliseconds each that stays below a seek's replay from the
  // start once the scene is a few dozen frames in.
  static constexpr int32_t kRenderThrough = 8;

  explicit FrameCursor(Renderer& renderer) : renderer_(renderer) {}

  // Renders `frame` into the host's frame. The frame must lie within the
  // scene's frames (the caller checks).
  void Show(int32_t frame);
  // The objects changed: the next Show seeks, whatever it asks for.
  void Invalidate() { valid_ = false; }
  bool Valid() const { return valid_; }
  int32_t Shown() const { return shown_; }
  // Seeks done so far, for the page's statistics and the tests.
  int64_t Seeks() const { return seeks_; }

 private:
  void Seek(int32_t frame);

  Renderer& renderer_;
  bool valid_ = false;
  int32_t shown_ = 0;
  int64_t seeks_ = 0;
};

}  // namespace motes::host
