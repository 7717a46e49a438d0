// The pixel operations of Bitmap: Resample, Tint, Blit, BlitTransformed.
// Resampling is done here (geometry in double precision, rows handed to the
// kernels of pixel_kernels.h); blits are planned and drawn by SpriteBlit.
// Only Bitmap's public accessors are used.
#include "model/bitmap_pixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "model/bitmap.h"
#include "model/pixel_kernels.h"
#include "model/sprite_blit.h"

namespace motes {

namespace {

using pixels::SourceImage;
using pixels::ToFixed;

// Byte ranges of two images, to tell whether one operation reads what it
// writes.
bool SharePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetBits() == nullptr || b.GetBits() == nullptr) return false;
  auto range = [](const Bitmap& image, uintptr_t& lo, uintptr_t& hi) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(image.PixelAddress(0, 0));
    const uintptr_t last = reinterpret_cast<uintptr_t>(image.PixelAddress(image.GetWidth() - 1, image.GetHeight() - 1));
    lo = std::min(first, last);
    hi = std::max(first, last) + 4;
    // With a negative stride the first row is the highest; cover whole rows.
    const uintptr_t rowFirst = reinterpret_cast<uintptr_t>(image.PixelAddress(0, image.GetHeight() - 1));
    const uintptr_t rowLast = reinterpret_cast<uintptr_t>(image.PixelAddress(image.GetWidth() - 1, 0));
    lo = std::min(lo, std::min(rowFirst, rowLast));
    hi = std::max(hi, std::max(rowFirst, rowLast) + 4);
  };
  uintptr_t aLo, aHi, bLo, bHi;
  range(a, aLo, aHi);
  range(b, bLo, bHi);
  return aLo < bHi && bLo < aHi;
}

// Copy of a source that shares pixels with the target it is drawn into.
const Bitmap& Unaliased(const Bitmap& target, const Bitmap& source, Bitmap& copy) {
  if (!SharePixels(target, source)) return source;
  copy.CopyFrom(source);
  return copy;
}

// The window [x0, x0 + count) of the resample of a source of `sourceSize`
// pixels to `targetSize` pixels, along one axis.
struct Axis {
  int64_t targetSize;
  int64_t sourceSize;
  int64_t first;
  int64_t count;
};

// Writes the window of the resample into `out` (packed rows of
// columns.count pixels). Each target pixel depends only on its own position
// in the whole resample, so a window gives the same bytes as the whole.
void ResampleInto(const Bitmap& image, uint8_t* out, const Axis& columns, const Axis& rows, int32_t filter) {
  const SourceImage source = SourceImage::Of(image);
  const int32_t width = static_cast<int32_t>(columns.count);
  const int32_t height = static_cast<int32_t>(rows.count);

  if (filter == kResampleArea) {
    // Box filter in a grid scaled by the target size (x) and height (y):
    // target pixel x covers [x·sw, (x+1)·sw), source pixel i covers
    // [i·tw, (i+1)·tw); the weights are the integer overlaps. Sums per
    // target row: colour × alpha and alpha, row by row of the source.
    auto covers = [](const Axis& axis, std::vector<pixels::AreaCover>& list, std::vector<float>& weights) {
      list.resize(static_cast<std::size_t>(axis.count));
      for (int64_t k = 0; k < axis.count; ++k) {
        const int64_t x = axis.first + k;
        const int64_t lo = x * axis.sourceSize, hi = (x + 1) * axis.sourceSize;
        pixels::AreaCover& cover = list[static_cast<std::size_t>(k)];
        cover.first = static_cast<int32_t>(lo / axis.targetSize);
        cover.offset = static_cast<int32_t>(weights.size());
        for (int64_t i = cover.first; i * axis.targetSize < hi; ++i) {
          weights.push_back(
              static_cast<float>(std::min(hi, (i + 1) * axis.targetSize) - std::max(lo, i * axis.targetSize)));
        }
        cover.count = static_cast<int32_t>(weights.size()) - cover.offset;
      }
    };
    std::vector<pixels::AreaCover> columnCovers, rowCovers;
    std::vector<float> columnWeights, rowWeights;
    covers(columns, columnCovers, columnWeights);
    covers(rows, rowCovers, rowWeights);
    const pixels::AreaRowFn addRow = pixels::ActiveKernels().resampleAreaRow;
    std::vector<double> sums(static_cast<std::size_t>(width) * 4);
    // The weights of one target pixel add up to sw·sh.
    const double total = static_cast<double>(columns.sourceSize) * static_cast<double>(rows.sourceSize);
    uint8_t* d = out;
    for (int32_t y = 0; y < height; ++y) {
      std::fill(sums.begin(), sums.end(), 0.0);
      const pixels::AreaCover& rowCover = rowCovers[static_cast<std::size_t>(y)];
      for (int32_t j = 0; j < rowCover.count; ++j) {
        addRow(sums.data(), width, source.Pixel(0, rowCover.first + j),
               rowWeights[static_cast<std::size_t>(rowCover.offset + j)], columnCovers.data(), columnWeights.data());
      }
      for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x, d += 4) {
        const double* sum = &sums[x * 4];
        if (!(sum[3] > 0.0)) {
          d[0] = d[1] = d[2] = d[3] = 0;
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          const double q = sum[c] / sum[3] + 0.5;
          d[c] = static_cast<uint8_t>(q >= 255.0 ? 255.0 : q);
        }
        const double a = sum[3] / total + 0.5;
        d[3] = static_cast<uint8_t>(a >= 255.0 ? 255.0 : a);
      }
    }
  } else if (!image.GetSmoothing()) {
    // Nearest: the source pixel under each target pixel's centre.
    std::vector<std::ptrdiff_t> offsets(static_cast<std::size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
      offsets[static_cast<std::size_t>(x)] = static_cast<std::ptrdiff_t>(pixels::NearestColumn(
                                                 columns.first + x, columns.sourceSize, columns.targetSize)) *
                                             4;
    }
    uint8_t* d = out;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = source.Pixel(0, pixels::NearestColumn(rows.first + y, rows.sourceSize, rows.targetSize));
      for (int32_t x = 0; x < width; ++x, d += 4) {
        std::memcpy(d, row + offsets[static_cast<std::size_t>(x)], 4);
      }
    }
  } else {
    // Bilinear with edges repeated (the image keeps its full opacity up to
    // its border); weights in 128ths per axis.
    auto taps = [](const Axis& axis) {
      std::vector<pixels::ResampleTap> list(static_cast<std::size_t>(axis.count));
      for (int64_t k = 0; k < axis.count; ++k) {
        const double x = static_cast<double>(axis.first + k);
        const double position =
            (x + 0.5) * static_cast<double>(axis.sourceSize) / static_cast<double>(axis.targetSize) - 0.5;
        const int64_t fixed = std::clamp<int64_t>(ToFixed(position), 0, (axis.sourceSize - 1) * 65536);
        list[static_cast<std::size_t>(k)] = {static_cast<int32_t>(fixed >> 16),
                                             static_cast<uint32_t>((fixed >> 9) & 0x7F)};
      }
      return list;
    };
    const std::vector<pixels::ResampleTap> columnTaps = taps(columns), rowTaps = taps(rows);
    const pixels::ResampleRowFn resampleRow = pixels::ActiveKernels().resampleBilinearRow;
    for (int32_t y = 0; y < height; ++y) {
      const pixels::ResampleTap row = rowTaps[static_cast<std::size_t>(y)];
      // The second row is clamped to the last (its weight is then 0).
      const uint8_t* top = source.Pixel(0, row.first);
      const uint8_t* bottom = source.Pixel(0, std::min<int64_t>(row.first + 1, rows.sourceSize - 1));
      resampleRow(out + static_cast<std::size_t>(y) * width * 4, width, top, bottom, row.weight, columnTaps.data(),
                  static_cast<int32_t>(columns.sourceSize));
    }
  }
}

}  // namespace

bool ResampleWindow(const Bitmap& source, Bitmap& target, int32_t width, int32_t height,
                    const SpriteBlit::Window& window, int32_t filter) {
  const bool fits = window.width >= 1 && window.height >= 1 && window.x >= 0 && window.y >= 0 &&
                    int64_t{window.x} + window.width <= width && int64_t{window.y} + window.height <= height;
  if (source.GetBits() == nullptr || width < 1 || height < 1 || !fits) {
    target.Create(0, 0);
    return false;
  }
  const Axis columns{width, source.GetWidth(), window.x, window.width};
  const Axis rows{height, source.GetHeight(), window.y, window.height};
  if (&target == &source || SharePixels(target, source)) {
    // The target's pixels are read while it is made: make it aside.
    Bitmap result;
    if (!result.Create(window.width, window.height)) {
      target.Create(0, 0);
      return false;
    }
    ResampleInto(source, result.GetBits(), columns, rows, filter);
    const bool smoothing = target.GetSmoothing();
    target = std::move(result);
    target.SetSmoothing(smoothing);
    return true;
  }
  if (!target.Create(window.width, window.height)) return false;
  ResampleInto(source, target.GetBits(), columns, rows, filter);
  return true;
}

bool PremultiplyWindow(const Bitmap& image, int32_t originX, int32_t originY, const SpriteBlit::Window& window,
                       const pixels::PixelTint& tint, Bitmap& target, int32_t border) {
  if (image.GetBits() == nullptr || target.GetBits() == nullptr || window.width < 1 || window.height < 1 ||
      border < 0 || int64_t{target.GetWidth()} != int64_t{window.width} + 2 * border ||
      int64_t{target.GetHeight()} != int64_t{window.height} + 2 * border) {
    return false;
  }
  const int64_t x = int64_t{window.x} - originX, y = int64_t{window.y} - originY;
  if (x < 0 || y < 0 || x + window.width > image.GetWidth() || y + window.height > image.GetHeight()) return false;
  // In place only over the whole image: rows must not overlap otherwise.
  const bool inPlace = &image == &target && x == 0 && y == 0 && border == 0;
  if (!inPlace && SharePixels(image, target)) return false;
  const pixels::PremultiplyRowFn premultiply = pixels::ActiveKernels().premultiply;
  const std::size_t rowBytes = static_cast<std::size_t>(target.GetWidth()) * 4;
  for (int32_t row = 0; row < border; ++row) {
    std::memset(target.PixelAddress(0, row), 0, rowBytes);
    std::memset(target.PixelAddress(0, target.GetHeight() - 1 - row), 0, rowBytes);
  }
  for (int32_t row = 0; row < window.height; ++row) {
    uint8_t* out = target.PixelAddress(0, border + row);
    uint8_t* end = out + (static_cast<std::size_t>(border) + window.width) * 4;
    for (int32_t i = 0; i < 4 * border; ++i) out[i] = end[i] = 0;
    premultiply(out + static_cast<std::size_t>(border) * 4,
                image.PixelAddress(static_cast<int32_t>(x), static_cast<int32_t>(y) + row), window.width, tint);
  }
  return true;
}

bool Bitmap::Resample(Bitmap& target, int32_t width, int32_t height, int32_t filter) const {
  return ResampleWindow(*this, target, width, height, SpriteBlit::Window{0, 0, width, height}, filter);
}

void Bitmap::Tint(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (GetBits() == nullptr) return;
  const uint8_t factors[4] = {blue, green, red, alpha};
  const pixels::TintRowFn tint = pixels::ActiveKernels().tint;
  if (GetStride() == static_cast<int64_t>(GetWidth()) * 4) {
    // Packed rows: one run (the size was bounded by Create or the host).
    const int64_t total = static_cast<int64_t>(GetWidth()) * GetHeight();
    if (total <= std::numeric_limits<int32_t>::max()) {
      tint(GetBits(), static_cast<int32_t>(total), factors);
      return;
    }
  }
  for (int32_t y = 0; y < GetHeight(); ++y) tint(PixelAddress(0, y), GetWidth(), factors);
}

void Bitmap::Blit(const Bitmap& sourceImage, int32_t blend, float left, float top, float width, float height,
                  uint8_t alpha) {
  if (GetBits() == nullptr || sourceImage.GetBits() == nullptr || alpha == 0) return;
  const SpriteBlit plan =
      SpriteBlit::Plain(*this, sourceImage.GetWidth(), sourceImage.GetHeight(), left, top, width, height);
  if (!plan.Draws()) return;
  Bitmap copy;
  const Bitmap& source = Unaliased(*this, sourceImage, copy);
  plan.Draw(*this, source, 0, 0, pixels::PixelTint{}, blend, alpha);
}

void Bitmap::BlitTransformed(const Bitmap& sourceImage, int32_t blend, float centreX, float centreY, float width,
                             float height, float scale, float angle, uint8_t alpha) {
  if (GetBits() == nullptr || sourceImage.GetBits() == nullptr || alpha == 0) return;
  const SpriteBlit plan = SpriteBlit::Transformed(*this, sourceImage.GetWidth(), sourceImage.GetHeight(), centreX,
                                                  centreY, width, height, scale, angle);
  if (!plan.Draws()) return;
  Bitmap copy;
  const Bitmap& source = Unaliased(*this, sourceImage, copy);
  plan.Draw(*this, source, 0, 0, pixels::PixelTint{}, blend, alpha);
}

int32_t DarkestColour(const Bitmap& image) {
  int32_t darkest = 255;
  if (image.GetBits() == nullptr) return darkest;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    const uint8_t* p = image.PixelAddress(0, y);
    for (int32_t x = 0; x < image.GetWidth(); ++x, p += 4) {
      if (p[3] != 0) darkest = std::min<int32_t>({darkest, p[0], p[1], p[2]});
    }
  }
  return darkest;
}

}  // namespace motes
