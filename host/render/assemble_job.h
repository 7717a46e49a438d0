// One `motes assemble DIR`: the contact sheet, the preview and (when asked)
// a video made from the frame files already in DIR, as the last step of a
// render split over several machines. What a render's own sheet, preview
// and video need besides the pixels (the frame rate, the scene's frames,
// whether it is transparent, the pixel aspect) comes from the frames' PNG
// chunks, so no scene file is needed, and the files have the bytes the
// render of the same frames writes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "host/io/png_io.h"

namespace motes::host {

struct AssembleOptions {
  std::string folder;
  std::string pattern = "frame_%05d.png";
  // Only frames first..last (they must all be there); else every frame in
  // the folder, which must then run without a gap.
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  bool sheet = true;
  bool preview = true;
  int pngCompression = PngIo::kDefaultCompression;
  std::string software = "motes";
  // A video of the frames (--video), empty for none, and its quality (-1
  // for the codec's default), as for motes render.
  std::string video;
  int32_t videoQuality = -1;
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

  AssembleOptions options_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
