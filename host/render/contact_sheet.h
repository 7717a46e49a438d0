// An overview picture of a render: up to kMaxThumbnails frames, evenly
// spaced over the rendered range, scaled down in a grid, each labelled with
// its frame number.
#pragma once

#include <cstdint>
#include <vector>

#include "model/bitmap.h"

namespace motes::host {

class ContactSheet {
 public:
  static constexpr int32_t kMaxThumbnails = 12;
  static constexpr int32_t kColumns = 4;
  static constexpr int32_t kThumbnailWidth = 160;  // at most; smaller frames keep their size
  static constexpr int32_t kGap = 6;
  static constexpr int32_t kLabelHeight = 16;

  // Frames first..last will be rendered, each width x height.
  ContactSheet(int32_t first, int32_t last, int32_t width, int32_t height);

  // Whether the frame is one of the sheet's.
  bool Wants(int32_t frame) const;
  // Scales the frame into its cell (area average, composited over the
  // sheet's dark grey) and writes its number under it.
  void Add(int32_t frame, const Bitmap& image);
  const Bitmap& Sheet() const { return sheet_; }
  const std::vector<int32_t>& Frames() const { return frames_; }

 private:
  void DrawNumber(int32_t value, int32_t left, int32_t top);

  std::vector<int32_t> frames_;
  int32_t thumbWidth_ = 0;
  int32_t thumbHeight_ = 0;
  Bitmap sheet_;
};

}  // namespace motes::host
