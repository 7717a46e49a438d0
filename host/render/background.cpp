/*
 * Prepares a picture once so that starting a frame costs a row-by-row copy. Build first lays down
 * the flat colour, then samples the image at every pixel and hands each sample to Over, which
 * blends it into what is already there. The result stays in picture_, which Fill reads, so Build
 * has to come before Fill.
 */
#include "host/render/background.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace motes::host {
namespace {

// Source over for straight-alpha pixels, BGRA.
void Over(uint8_t* dst, const float src[4]) {
  const float sa = src[3] / 255.0f;
  const float da = dst[3] / 255.0f;
  // Both alphas count: source alpha 128 over an opaque pixel gives oa = 1, and colours 200 over
  // 100 come out as 150. When both are transparent, oa is 0 and the colour is set to 0 instead of
  // dividing by it.
  const float oa = sa + da * (1.0f - sa);
  for (int c = 0; c < 3; ++c) {
    const float v = oa > 0.0f ? (src[c] * sa + dst[c] * da * (1.0f - sa)) / oa : 0.0f;
    dst[c] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
  }
  dst[3] = static_cast<uint8_t>(std::lround(std::clamp(oa * 255.0f, 0.0f, 255.0f)));
}

}  // namespace

bool Background::Build(int32_t width, int32_t height, const uint8_t rgba[4], const Bitmap& image) {
  if (!picture_.Create(width, height)) return false;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = picture_.PixelAddress(x, y);
      p[0] = rgba[2];
      p[1] = rgba[1];
      p[2] = rgba[0];
      p[3] = rgba[3];
    }
  }
  // Without an image the flat colour is already the whole picture.
  if (image.GetBits() == nullptr) return true;
  const int32_t sw = image.GetWidth(), sh = image.GetHeight();
  // Pixel centres map onto pixel centres; colours are interpolated with
  // alpha weighting so transparent pixels do not bleed their colour.
  const float sx = static_cast<float>(sw) / static_cast<float>(width);
  const float sy = static_cast<float>(sh) / static_cast<float>(height);
  for (int32_t y = 0; y < height; ++y) {
    const float fy = std::clamp((static_cast<float>(y) + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(sh - 1));
    const auto y0 = static_cast<int32_t>(fy);
    const int32_t y1 = std::min(y0 + 1, sh - 1);
    const float ty = fy - static_cast<float>(y0);
    for (int32_t x = 0; x < width; ++x) {
      // Stretching 2 pixels over 4 gives -0.25, 0.25, 0.75 and 1.25, clamped to 0 to 1. The clamp
      // keeps x0 inside the image, and at the last column x1 equals x0.
      const float fx = std::clamp((static_cast<float>(x) + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(sw - 1));
      const auto x0 = static_cast<int32_t>(fx);
      const int32_t x1 = std::min(x0 + 1, sw - 1);
      const float tx = fx - static_cast<float>(x0);
      const uint8_t* q[4] = {image.PixelAddress(x0, y0), image.PixelAddress(x1, y0), image.PixelAddress(x0, y1),
                             image.PixelAddress(x1, y1)};
      const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
      float src[4] = {0, 0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float a = w[k] * q[k][3];
        for (int c = 0; c < 3; ++c) src[c] += a * q[k][c];
        src[3] += a;
      }
      // Undoes the alpha weighting: an opaque 255 beside a transparent pixel at equal weights
      // stays 255, with alpha 127.5. If all four are transparent, there is nothing to divide by.
      if (src[3] > 0.0f) {
        for (int c = 0; c < 3; ++c) src[c] /= src[3];
      }
      Over(picture_.PixelAddress(x, y), src);
    }
  }
  return true;
}

void Background::Fill(Bitmap& frame) const {
  if (frame.GetBits() == nullptr || picture_.GetBits() == nullptr) return;
  // Copies the overlap of the two sizes, so neither bitmap is overrun if they differ.
  const int32_t rows = std::min(frame.GetHeight(), picture_.GetHeight());
  const auto bytes = static_cast<std::size_t>(std::min(frame.GetWidth(), picture_.GetWidth())) * 4;
  for (int32_t y = 0; y < rows; ++y) {
    std::memcpy(frame.PixelAddress(0, y), picture_.PixelAddress(0, y), bytes);
  }
}

}  // namespace motes::host
