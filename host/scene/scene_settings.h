// The frame and timing settings of a scene: what the attributes of its root
// element set (host/scene/scene_attributes.h reads and writes them).
#pragma once

#include <cstdint>
#include <string>

#include "motes/host_services.h"

namespace motes::host {

struct SceneSettings {
  // Limits that keep every later computation in range: frame memory, frame
  // numbers of five digits, and a time base that divides sensibly.
  static constexpr int32_t kMaxSide = 8192;
  static constexpr int32_t kMaxFrameRate = 1000;
  static constexpr int32_t kMaxFrame = 99999;

  int32_t width = 720;
  int32_t height = 480;
  int32_t frameRate = 25;
  int32_t timeBase = 25;  // follows frameRate unless the document sets it
  int32_t start = 0;
  int32_t end = 99;
  uint32_t seed = 1;
  // Straight-alpha background colour, bytes red, green, blue, alpha.
  uint8_t background[4] = {0, 0, 0, 255};
  std::string backgroundImage;  // as written (resolved against the media folder)
  std::string media = ".";      // as written, relative to the scene's folder
  std::string mediaFolder;      // absolute, with a trailing '/'
  int32_t renderMode = kRenderSmooth;
  // Width ÷ height of a pixel as displayed: 1 for square pixels, other
  // values for anamorphic output.
  double pixelAspect = 1.0;
  static constexpr double kMinPixelAspect = 0.1;
  static constexpr double kMaxPixelAspect = 10.0;

  // The mode the objects are told: a background with alpha below 255 asks
  // for the modes that composite alpha (1 and 3), so the frames stay
  // transparent where nothing is drawn.
  int32_t EffectiveRenderMode() const { return background[3] < 255 ? (renderMode | kRenderKeepAlphaBit) : renderMode; }
  // Whether the frames keep an alpha channel (RGBA files, a video with alpha).
  bool TransparentFrames() const { return (EffectiveRenderMode() & kRenderKeepAlphaBit) != 0; }

  // Empty when frames first..last lie within start..end, else what a
  // message says: "frames 5-200 are not within the scene's frames 0-99".
  std::string RangeProblem(int32_t first, int32_t last) const {
    if (first >= start && last <= end && first <= last) return {};
    return "frames " + std::to_string(first) + "-" + std::to_string(last) + " are not within the scene's frames " +
           std::to_string(start) + "-" + std::to_string(end);
  }
};

}  // namespace motes::host
