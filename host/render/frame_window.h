// The frames of a render on their way from the workers that render and
// encode them, in whatever order they finish, to the one thread that
// writes them, in frame order. A worker may start frame f only while f is
// fewer than `span` frames past the next frame to be written, so however
// uneven the workers, at most `span` encoded frames wait here; the next
// frame to be written can always be started, so the window never locks up.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "host/render/video_picture.h"

namespace motes::host {

// One frame rendered, encoded and written (or left as it was on disk), or
// the reason it could not be.
struct EncodedFrame {
  int32_t frame = 0;
  bool failed = false;
  std::string problem;  // when failed: the whole message
  // When failed: the frame's file is not one of the render's (missing,
  // damaged, another render's), as opposed to an output that failed.
  bool foreign = false;
  std::string notice;         // what writing its file noticed (a link followed)
  std::vector<uint8_t> webp;  // its preview picture, when it is a sample
  std::vector<uint8_t> png;   // its file, when it goes to standard output
  VideoPicture video;         // converted for the video, when there is one
  int64_t liveCount = 0;      // particles alive after the frame
  // When the worker stood at the frame, its seek done, about to draw it.
  std::chrono::steady_clock::time_point sought;
};

class FrameWindow {
 public:
  // Frames first..last, at most `span` (at least 1) started ahead of the
  // next one written.
  FrameWindow(int32_t first, int32_t last, int32_t span);

  // Waits until the frame may be started. False once the window has been
  // stopped (the frame is then not to be rendered).
  bool WaitForRoom(int32_t frame);
  // A finished frame (or its failure), from any thread.
  void Put(EncodedFrame frame);
  // Waits up to `timeout` for the next frame in order and moves it out:
  // true with it, false when it has not come (or the window has stopped).
  bool TakeNext(EncodedFrame* frame, std::chrono::milliseconds timeout);
  // The next frame TakeNext gives.
  int32_t Next() const;
  // Wakes every waiter; from now on nothing is started or taken.
  void Stop();
  bool Stopped() const;

 private:
  const int32_t last_;
  const int32_t span_;
  mutable std::mutex mutex_;
  std::condition_variable roomMade_;
  std::condition_variable frameCame_;
  int32_t next_;
  bool stopped_ = false;
  std::map<int32_t, EncodedFrame> waiting_;
};

}  // namespace motes::host
