/*
 * Defines the two video options and turns them into a file name and a quality. Read settles the
 * format from the file name first, because the range a quality is checked against depends on it.
 */
#include "host/cli/video_options.h"

#include "host/render/video_encoder.h"

namespace motes::host {

const std::vector<OptionSpec>& VideoOptions::Specs() {
  static const std::vector<OptionSpec> specs = {{"--video", nullptr, true, ArgumentKind::kFile},
                                                {"--video-quality", nullptr, true}};
  return specs;
}

const char* VideoOptions::Help() {
  return "  --video FILE       also a video of the frames, in frame order; the name\n"
         "                     picks it: .mp4 (H.264), .webm (VP9), .mov (ProRes\n"
         "                     4444) or .gif (one palette made for the animation);\n"
         "                     a transparent scene keeps its alpha in .mov and .webm\n"
         "  --video-quality N  the codec's constant quality, lower is better and\n"
         "                     larger: H.264 0-51 (default 20), VP9 0-63 (default 31)\n";
}

bool VideoOptions::Read(const CommandLine& line, std::string* video, int32_t* quality, std::string* error) {
  VideoEncoder::Format format = VideoEncoder::Format::kMp4;
  *quality = -1;
  // Both outputs are reset before any check, so a caller that reuses its variables does not see
  // values from an earlier call.
  video->clear();
  if (line.Has("--video")) {
    *video = line.Value("--video");
    if (!VideoEncoder::FormatOf(*video, &format, error)) return false;
  }
  if (!line.Has("--video-quality")) return true;
  if (video->empty()) {
    *error = "--video-quality needs --video";
    return false;
  }
  int32_t least = 0, most = 0;
  VideoEncoder::QualityRange(format, &least, &most);
  // An upper end of zero marks a format that has no quality setting, so giving one is an error
  // rather than being ignored.
  if (most == 0) {
    *error = "--video-quality: " + *video + " takes no quality setting";
    return false;
  }
  uint32_t value = 0;
  // The value is compared as unsigned, which is sound because the upper end is above zero here.
  // With an upper end of 51, 51 passes and 52 is refused.
  if (!CommandLine::ParseUnsigned(line.Value("--video-quality"), &value) || value > static_cast<uint32_t>(most)) {
    *error = "--video-quality needs a number from " + std::to_string(least) + " to " + std::to_string(most) + " for " +
             *video;
    return false;
  }
  *quality = static_cast<int32_t>(value);
  return true;
}

}  // namespace motes::host
