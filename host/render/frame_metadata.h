// What every frame file of a render says about itself in its PNG chunks,
// so that the frames alone are enough to assemble a sheet, a preview or a
// video (`motes assemble`) and compositing programs read them right: the
// pixel aspect (pHYs), whether the scene is transparent (frames of a
// transparent scene keep their alpha channel), and text chunks naming the
// scene file, the frame, the scene's frame rate and range, and the
// program that wrote it.
#pragma once

#include <cstdint>
#include <string>

#include "host/io/png_io.h"

namespace motes::host {

class FrameMetadata {
 public:
  // The text chunks' keywords ("Software" is PNG's own).
  static constexpr char kSceneKey[] = "Scene";
  static constexpr char kFrameKey[] = "Frame";
  static constexpr char kFrameRateKey[] = "Frame rate";
  static constexpr char kSceneFramesKey[] = "Scene frames";
  static constexpr char kSoftwareKey[] = "Software";

  std::string scene;     // the scene file's name, without its folder
  std::string software;  // "motes 0.3.0"
  int32_t frame = 0;
  int32_t frameRate = 25;
  int32_t start = 0;  // the scene's frames, start..end
  int32_t end = 0;
  double pixelAspect = 1.0;
  bool transparent = false;

  // The chunks of this frame's file.
  PngMetadata ToPng() const;
  // Reads them back; false with what is missing or wrong (a file some
  // other program wrote, or a damaged one).
  static bool FromPng(const PngMetadata& png, FrameMetadata* out, std::string* error);
  // The chunks of a file that is not a frame (the contact sheet): sRGB and
  // the software only.
  static PngMetadata Plain(const std::string& software);
};

}  // namespace motes::host
