/*
 * Turns a frame's description into PNG text chunks and back, so a finished frame file can be
 * identified later. ToPng writes numbers as decimal text and the scene range as "start-end".
 * FromPng looks up the same keywords, parses strictly through ParseInt and checks the values
 * against each other and the scene limits before it hands anything out.
 */
#include "host/render/frame_metadata.h"

#include <charconv>

#include "host/scene/scene.h"

namespace motes::host {
namespace {

// The whole text must be one number: "12x", an empty text and a value too large for 32 bits all
// fail.
bool ParseInt(const std::string& text, int32_t* value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

PngMetadata FrameMetadata::ToPng() const {
  PngMetadata png;
  png.pixelAspect = pixelAspect;
  png.alpha = transparent;
  png.text = {
      {kSceneKey, scene},
      {kFrameKey, std::to_string(frame)},
      {kFrameRateKey, std::to_string(frameRate)},
      {kSceneFramesKey, std::to_string(start) + "-" + std::to_string(end)},
      {kSoftwareKey, software},
  };
  return png;
}

PngMetadata FrameMetadata::Plain(const std::string& software) {
  PngMetadata png;
  png.text = {{kSoftwareKey, software}};
  return png;
}

// Reads into a local copy, so `out` keeps its old contents on failure.
bool FrameMetadata::FromPng(const PngMetadata& png, FrameMetadata* out, std::string* error) {
  FrameMetadata m;
  const std::string* frame = png.Text(kFrameKey);
  const std::string* rate = png.Text(kFrameRateKey);
  const std::string* range = png.Text(kSceneFramesKey);
  if (frame == nullptr || rate == nullptr || range == nullptr) {
    *error = "not a frame motes wrote (no '" +
             std::string(frame == nullptr  ? kFrameKey
                         : rate == nullptr ? kFrameRateKey
                                           : kSceneFramesKey) +
             "' text chunk)";
    return false;
  }
  const std::size_t dash = range->find('-');
  // The dash is checked before the range is split: npos + 1 is 0, so without the check "12" would
  // pass as 12 to 12. A leading minus, as in "-5-10", leaves an empty start and fails.
  if (!ParseInt(*frame, &m.frame) || !ParseInt(*rate, &m.frameRate) || dash == std::string::npos ||
      !ParseInt(range->substr(0, dash), &m.start) || !ParseInt(range->substr(dash + 1), &m.end) || m.frameRate < 1 ||
      m.frameRate > SceneSettings::kMaxFrameRate || m.start < 0 || m.start > m.end ||
      m.end > SceneSettings::kMaxFrame || m.frame < m.start || m.frame > m.end) {
    *error = "its text chunks are damaged (frame '" + *frame + "', frame rate '" + *rate + "', scene frames '" +
             *range + "')";
    return false;
  }
  if (const std::string* scene = png.Text(kSceneKey)) m.scene = *scene;
  if (const std::string* software = png.Text(kSoftwareKey)) m.software = *software;
  m.pixelAspect = png.pixelAspect > 0 ? png.pixelAspect : 1.0;
  m.transparent = png.alpha;
  *out = m;
  return true;
}

}  // namespace motes::host
