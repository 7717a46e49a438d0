// Shared by the serve tests: an example scene copied into a folder of its
// own (its media folder pointing back at the examples' images), frames as
// a render from the start draws them, and PNG bytes decoded to pixels.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "host/io/png_io.h"
#include "host/render/renderer.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "tests/host/host_test_support.h"

namespace motes::host::testing {

// The example's text with its media folder made absolute, so the copy
// renders from anywhere.
inline std::string ExampleText(const std::string& name) {
  std::string text = ReadFile(ScenesDir() + "/" + name);
  const std::string media = "media=\"media\"";
  const std::size_t at = text.find(media);
  if (at != std::string::npos) text.replace(at, media.size(), "media=\"" + ScenesDir() + "/media\"");
  return text;
}

// An image's pixels, BGRA rows without the stride's padding.
inline std::vector<uint8_t> Pixels(const Bitmap& image) {
  std::vector<uint8_t> pixels;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* row = image.PixelAddress(0, y);
    pixels.insert(pixels.end(), row, row + 4 * image.GetWidth());
  }
  return pixels;
}

// The pixels of a PNG in memory; empty when it does not decode.
inline std::vector<uint8_t> Pixels(const std::string& png) {
  Bitmap image;
  std::string why;
  if (!PngIo::Decode(png.data(), png.size(), &image, &why)) return {};
  return Pixels(image);
}

// Frames first..last of a scene file rendered in order from the scene's
// start, as motes render does.
inline std::vector<std::vector<uint8_t>> RenderInOrder(const ModuleLoader& module, const std::string& path,
                                                       int32_t last) {
  RenderHost host;
  Scene scene(module, host);
  Diagnostic problem;
  std::vector<std::vector<uint8_t>> frames;
  if (!scene.LoadFile(path, &problem)) return frames;
  Renderer renderer(scene, host);
  if (!renderer.Prepare()) return frames;
  renderer.SeekTo(scene.Settings().start);
  for (int32_t f = scene.Settings().start; f <= last; ++f) {
    renderer.Render(f);
    frames.push_back(Pixels(host.Frame()));
  }
  return frames;
}

}  // namespace motes::host::testing
