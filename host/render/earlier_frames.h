// What an earlier render left in an output folder: frame files named by the
// pattern. A new render over a shorter or other range would leave the old
// frames beside the new ones, where a compositor reading the folder's image
// sequence takes them for part of it; the render names them, or removes
// them first when asked (--clean).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/render/frame_pattern.h"

namespace motes::host {

class EarlierFrames {
 public:
  // The frame numbers of the files in the folder named by the pattern,
  // ascending.
  static std::vector<int32_t> Find(const std::string& folder, const FramePattern& pattern);
  // The numbers outside first..last.
  static std::vector<int32_t> Outside(const std::vector<int32_t>& frames, int32_t first, int32_t last);
  // "3-9, 40, 60-99".
  static std::string Ranges(const std::vector<int32_t>& frames);
  // Removes the frames' files; false with a reason at the first that cannot
  // be removed.
  static bool Remove(const std::string& folder, const FramePattern& pattern, const std::vector<int32_t>& frames,
                     std::string* error);
};

}  // namespace motes::host
