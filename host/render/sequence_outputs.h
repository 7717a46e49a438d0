// What a render makes of its frames as a sequence rather than one by one:
// the contact sheet DIR/sheet.png, the animated preview DIR/preview.webp
// and the video. `motes render` (from the frames it draws) and `motes
// assemble` (from the frames it reads back) both make them here, through
// the same steps, so the same frames give the same bytes however they came
// and however many threads took part:
//   Begin   once the frames' size is known: the preview's and the video's
//           files are opened (their temporaries);
//   Sample  from any thread, for each frame as it is made or read: its cell
//           of the sheet (the cells are disjoint), its preview picture when
//           the preview samples it, its video picture;
//   Take    on one thread, in frame order: the pictures into the preview
//           and the video;
//   Finish  the sheet written, the preview and the video ended, each
//           renamed over its target whole.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/io/png_io.h"
#include "host/render/contact_sheet.h"
#include "host/render/frame_window.h"
#include "host/render/preview_writer.h"
#include "host/render/render_summary.h"
#include "host/render/video_encoder.h"
#include "model/bitmap.h"

namespace motes::host {

class SequenceOutputs {
 public:
  struct Settings {
    // Where sheet.png and preview.webp go.
    std::string folder;
    // The frames that will be sampled, in order, first..last.
    int32_t first = 0;
    int32_t last = 0;
    bool sheet = true;
    bool preview = true;
    // The video file, empty for none.
    std::string video;
    // The frames' size, rate, pixel aspect and alpha, and the video's
    // quality.
    VideoEncoder::Settings frames;
    // The sheet's PNG effort and what it names as the program that wrote it.
    int pngCompression = PngIo::kDefaultCompression;
    std::string software = "motes";
  };

  // Where Begin and Finish tell what they noticed (a link followed) and,
  // before they give false, what went wrong (naming the file).
  using Report = std::function<void(const std::string& message)>;

  // Opens what is asked for; false once reported.
  bool Begin(const Settings& settings, const Report& report);

  // Whether anything here needs the frame's pixels.
  bool Needs(int32_t frame) const;
  // The frame's share of each output, into `out` (its preview and video
  // pictures). Safe from any thread once begun. False with the reason.
  bool Sample(int32_t frame, const Bitmap& image, EncodedFrame* out);
  // The next frame in order, sampled: its pictures move into the preview
  // and the video. False with the reason.
  bool Take(EncodedFrame* frame, std::string* error);
  // Writes the sheet, ends the preview and the video; false once reported.
  bool Finish(const Report& report);

  bool HasVideo() const { return !settings_.video.empty(); }
  // What Finish wrote, in its order ("sheet", "preview", "video").
  std::vector<RenderSummary::Output> Outputs() const;

 private:
  std::string SheetFile() const;
  std::string PreviewFile() const;

  Settings settings_;
  std::optional<ContactSheet> sheet_;
  PreviewWriter preview_;
  VideoEncoder video_;
};

}  // namespace motes::host
