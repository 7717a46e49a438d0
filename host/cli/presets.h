// Ready effects for `motes new --preset NAME`: complete scenes that render
// anywhere (built-in sprite images only) and show what the types can do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/scene/scene.h"

namespace motes::host {

struct Preset {
  const char* name;
  const char* summary;
  const char* scene;  // the document, as its objects save it
};

class Presets {
 public:
  // The largest side --size takes (the scene's own bound).
  static constexpr int32_t kMaxSide = SceneSettings::kMaxSide;

  static const std::vector<Preset>& All();
  static const Preset* Find(const std::string& name);
  static std::vector<std::string> Names();
  // "WxH" (each 1 to kMaxSide, decimal, nothing else).
  static bool ParseSize(const std::string& text, int32_t* width, int32_t* height);
  // The preset's document with its frame `width` × `height` (the scene
  // element's two attributes replaced; everything else is in shares of
  // the frame, so the picture keeps its layout).
  static std::string Sized(const Preset& preset, int32_t width, int32_t height);
};

}  // namespace motes::host
