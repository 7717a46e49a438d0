// The plain path of the edge-point filter: one window at a time, 32-bit sums,
// a zeroed work buffer of the whole image so that the source stays unchanged
// while it is read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <vector>

#include "imaging/edge_filter.h"

namespace motes {
namespace {

// Weights of the window rows y - 2 .. y + 1 (vertical gradient) and of the
// window columns x - 1 .. x + 2 (horizontal gradient).
constexpr int32_t kRowWeights[4] = {-2, -1, 1, 2};
constexpr int32_t kColumnWeights[4] = {2, 1, -1, -2};
// Brightness of the three clamped magnitudes, in 1/4096: about 0.299 red,
// 0.587 green, 0.114 blue.
constexpr int32_t kRedWeight = 1224;
constexpr int32_t kGreenWeight = 2404;
constexpr int32_t kBlueWeight = 467;
// Blocks brighter than this are edges.
constexpr int32_t kWhiteThreshold = 200;

// rows[j] points at column x - 1 of window row j (image row y + j - 2).
bool WindowIsWhite(const uint8_t* const rows[4], bool vertical) {
  int32_t sums[3] = {0, 0, 0};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const int32_t weight = vertical ? kRowWeights[j] : kColumnWeights[i];
      const uint8_t* pixel = rows[j] + i * 4;
      for (int c = 0; c < 3; ++c) sums[c] += weight * pixel[c];
    }
  }
  int32_t v[3];
  for (int c = 0; c < 3; ++c) {
    const int32_t magnitude = sums[c] < 0 ? -sums[c] : sums[c];
    v[c] = magnitude > 255 ? 255 : magnitude;
  }
  const int32_t brightness = (kRedWeight * v[2] + kGreenWeight * v[1] + kBlueWeight * v[0]) >> 12;
  return brightness > kWhiteThreshold;
}

void SetBlockColour(uint8_t* pixel, uint8_t value) {
  pixel[0] = value;
  pixel[1] = value;
  pixel[2] = value;
}

}  // namespace

void EdgeFilterScalar(Bitmap& image, int32_t kernelOrientation) {
  uint8_t* const bits = image.GetBits();
  const int32_t width = image.GetWidth();
  const int32_t height = image.GetHeight();
  const std::ptrdiff_t stride = image.GetStride();
  if (bits == nullptr || width < 1 || height < 1) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  const std::size_t strideBytes = static_cast<std::size_t>(stride < 0 ? -stride : stride);
  if (strideBytes < rowBytes) return;  // rows would overlap
  auto imageRow = [&](int32_t y) { return bits + static_cast<std::ptrdiff_t>(y) * stride; };

  // The work buffer holds packed rows; it is written back row by row, so
  // padding at row ends is left alone.
  std::vector<uint8_t> work;
  bool allocated = false;
  if (static_cast<std::size_t>(height) <= SIZE_MAX / rowBytes) {
    try {
      work.assign(rowBytes * static_cast<std::size_t>(height), 0);
      allocated = true;
    } catch (const std::exception&) {
    }
  }
  if (!allocated) {
    // No room for the map: leave it all black rather than a copy of the
    // picture, which readers would take for edges.
    for (int32_t y = 0; y < height; ++y) std::memset(imageRow(y), 0, rowBytes);
    return;
  }

  const bool vertical = kernelOrientation == 0;
  for (int32_t y = EdgeStartRow(height); y < height - 3; y += 2) {
    uint8_t* out0 = work.data() + static_cast<std::size_t>(y) * rowBytes;
    uint8_t* out1 = out0 + rowBytes;
    for (int32_t x = 1; x < width - 3; x += 2) {
      const std::ptrdiff_t left = static_cast<std::ptrdiff_t>(x - 1) * 4;
      const uint8_t* const rows[4] = {imageRow(y - 2) + left, imageRow(y - 1) + left, imageRow(y) + left,
                                      imageRow(y + 1) + left};
      const uint8_t value = WindowIsWhite(rows, vertical) ? 255 : 0;
      const std::size_t at = static_cast<std::size_t>(x) * 4;
      SetBlockColour(out0 + at, value);
      SetBlockColour(out0 + at + 4, value);
      SetBlockColour(out1 + at, value);
      SetBlockColour(out1 + at + 4, value);
    }
  }

  for (int32_t y = 0; y < height; ++y) {
    std::memcpy(imageRow(y), work.data() + static_cast<std::size_t>(y) * rowBytes, rowBytes);
  }
}

}  // namespace motes
