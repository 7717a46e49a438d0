// One `motes assemble DIR`: the contact sheet, the preview and (when asked)
// a video made from the frame files already in DIR, as the last step of a
// render split over several machines. What a render's own sheet, preview
// and video need besides the pixels (the frame rate, the scene's frames,
// whether it is transparent, the pixel aspect) comes from the frames' PNG
// chunks, so no scene file is needed, and the files have the bytes the
// render of the same frames writes.
//
// The frames are decoded on several threads (a 4K frame takes about a
// tenth of a second), each sampled there for the sheet, the preview and
// the video as a render's workers sample theirs, and taken in frame order
// on the calling thread; a window keeps at most a few frames per thread
// waiting, whatever the number of frames.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "host/render/frame_metadata.h"
#include "host/render/frame_pattern.h"
#include "host/render/frame_window.h"
#include "host/render/sequence_outputs.h"
#include "model/bitmap.h"

namespace motes::host {

struct AssembleOptions {
  std::string pattern = "frame_%05d.png";
  // Only frames first..last (they must all be there); else every frame in
  // the folder, which must then run without a gap.
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  // Threads that decode the frames (--jobs); 0 for one per core this
  // process may run on.
  int32_t jobs = 0;
  // What is made, as a render makes it: `outputs.folder` is the folder of
  // the frames, and what the frames say of themselves (their range, size,
  // rate, pixel aspect and alpha) is filled in from them.
  SequenceOutputs::Settings outputs;
};

class AssembleJob {
 public:
  static constexpr int kOk = 0;
  static constexpr int kFailure = 1;
  static constexpr int kBadInput = 2;

  AssembleJob(AssembleOptions options, std::FILE* out = stdout, std::FILE* err = stderr)
      : options_(std::move(options)), out_(out), err_(err) {}

  // Messages go to err, the summary to out; the result is the exit status.
  int Run();

 private:
  void Error(const std::string& text) const;
  const std::string& Folder() const { return options_.outputs.folder; }
  std::string FileOf(const FramePattern& pattern, int32_t frame) const;
  // The frames of the folder to assemble, all there and without a gap; an
  // exit status.
  int FindFrames(const FramePattern& pattern, std::vector<int32_t>* frames) const;
  // Decodes frame `frame` into `image` and reads what its file says of it
  // into `metadata`; false with the problem in `out` (marked foreign).
  bool ReadFrame(const FramePattern& pattern, int32_t frame, Bitmap* image, FrameMetadata* metadata,
                 EncodedFrame* out) const;

  AssembleOptions options_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
