// The pixel operations of Bitmap: Resample, Tint, Blit, BlitTransformed.
// This file does the geometry (mapping, clipping, span splitting) in double
// precision and hands whole spans to the kernels of pixel_kernels.h.
//
// Safety: every coordinate that reaches integer arithmetic has been clipped
// to the target or bounded first; non-finite inputs draw nothing; a sprite
// thinner than 1/256 pixel draws nothing (its coverage is below one level).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "model/bitmap.h"
#include "model/pixel_kernels.h"
#include "model/portable_math.h"

namespace motes {

namespace {

using pixels::Filter;
using pixels::KernelTable;
using pixels::Op;
using pixels::SourceImage;

constexpr double kFixedOne = 65536.0;
// Extents below this (in target pixels) cover less than one 8-bit level.
constexpr double kMinimumExtent = 1.0 / 256.0;
// Whole-pixel extents are capped here, which keeps the column arithmetic of
// the nearest spans inside int64 (a wider sprite is scaled as if it were
// this wide, anchored at its left or top edge).
constexpr double kMaximumWholeExtent = 2147483648.0;
// Sources up to this size in both directions (all owned images) use the
// exact column arithmetic of the nearest spans: (2i + 1) · size < 2^62.
constexpr int32_t kMaximumExactSource = 1 << 28;

bool Finite(double value) { return std::isfinite(value); }

// Sprites land anywhere in a frame far larger than the caches, and each of
// their rows starts on lines the hardware cannot guess: ask for the bytes
// of a row a few rows ahead while the current one is drawn.
constexpr int32_t kPrefetchRows = 2;
inline void PrefetchSpan(const uint8_t* first, std::ptrdiff_t bytes) {
#if defined(__GNUC__) || defined(__clang__)
  for (std::ptrdiff_t offset = 0; offset < bytes; offset += 64)
    __builtin_prefetch(first + offset, 1);
  __builtin_prefetch(first + bytes - 1, 1);
#else
  (void)first;
  (void)bytes;
#endif
}

// A double already known to lie in [lo, hi] (both small) to int64.
int64_t ClampToInt64(double value, double lo, double hi) {
  if (!(value >= lo)) return static_cast<int64_t>(lo);
  if (value > hi) return static_cast<int64_t>(hi);
  return static_cast<int64_t>(value);
}

// Fixed 16.16 from a double; the bound keeps later sums far inside int64.
int64_t ToFixed(double value) {
  constexpr double kBound = 1099511627776.0;  // 2^40 source pixels
  const double scaled = std::floor(std::clamp(value, -kBound, kBound) * kFixedOne + 0.5);
  return static_cast<int64_t>(scaled);
}

SourceImage SourceOf(const Bitmap& image) {
  SourceImage source;
  source.bits = image.GetBits();
  source.width = image.GetWidth();
  source.height = image.GetHeight();
  source.stride = image.GetStride();
  return source;
}

// Byte ranges of two images, to tell whether a blit reads what it writes.
bool SharePixels(const Bitmap& a, const Bitmap& b) {
  auto range = [](const Bitmap& image, uintptr_t& lo, uintptr_t& hi) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(image.PixelAddress(0, 0));
    const uintptr_t last = reinterpret_cast<uintptr_t>(
        image.PixelAddress(image.GetWidth() - 1, image.GetHeight() - 1));
    lo = std::min(first, last);
    hi = std::max(first, last) + 4;
    // With a negative stride the first row is the highest; cover whole rows.
    const uintptr_t rowFirst =
        reinterpret_cast<uintptr_t>(image.PixelAddress(0, image.GetHeight() - 1));
    const uintptr_t rowLast =
        reinterpret_cast<uintptr_t>(image.PixelAddress(image.GetWidth() - 1, 0));
    lo = std::min(lo, std::min(rowFirst, rowLast));
    hi = std::max(hi, std::max(rowFirst, rowLast) + 4);
  };
  uintptr_t aLo, aHi, bLo, bHi;
  range(a, aLo, aHi);
  range(b, bLo, bHi);
  return aLo < bHi && bLo < aHi;
}

// The x interval [lo, hi) of pixels whose coordinate p + b·x lies in
// [low, high), widened by one pixel on each side (the kernels decide each
// pixel exactly; the interval only has to contain every pixel that draws).
// `inverse` is 1 / b, or 0 when b is 0.
void SolveInterval(double p, double b, double inverse, double low, double high, double& lo,
                   double& hi) {
  if (b == 0.0) {
    if (p >= low && p < high) {
      lo = -std::numeric_limits<double>::infinity();
      hi = std::numeric_limits<double>::infinity();
    } else {
      lo = 1.0;
      hi = 0.0;
    }
    return;
  }
  double a = (low - p) * inverse, c = (high - p) * inverse;
  if (a > c) std::swap(a, c);
  lo = std::floor(a) - 1.0;
  hi = std::ceil(c) + 1.0;
}

// Restricts [first, last) to the i with lo <= u + i·du <= hi. The bounds
// are estimated in double and then settled exactly in integers (the set is
// an interval because the coordinate is linear in i). Every u + i·du for i
// in [first, last) must fit int64, which the span set-up guarantees.
void RestrictToRange(int64_t u, int64_t du, int64_t lo, int64_t hi, int64_t& first, int64_t& last) {
  auto inside = [&](int64_t i) {
    const int64_t w = u + i * du;
    return w >= lo && w <= hi;
  };
  if (last <= first) return;
  if (du == 0) {
    if (!inside(first)) last = first;
    return;
  }
  const double inverse = 1.0 / static_cast<double>(du);
  double ea = static_cast<double>(lo - u) * inverse, eb = static_cast<double>(hi - u) * inverse;
  if (ea > eb) std::swap(ea, eb);
  const double lowest = static_cast<double>(first), highest = static_cast<double>(last - 1);
  int64_t a = static_cast<int64_t>(std::clamp(std::ceil(ea), lowest, highest));
  int64_t b = static_cast<int64_t>(std::clamp(std::floor(eb), lowest, highest));
  // The estimates are off by a few at most; settle them.
  while (a <= b && !inside(a)) ++a;
  while (a > first && inside(a - 1)) --a;
  while (b >= a && !inside(b)) --b;
  while (b + 1 < last && inside(b + 1)) ++b;
  if (a > b) {
    last = first;
    return;
  }
  first = a;
  last = b + 1;
}

// Source coordinates of target pixel (x, y): s = s0 + sx·x + sy·y and the
// same for t, in source pixels, already shifted by half a pixel for
// bilinear sampling.
struct SampledMapping {
  double s0, sx, sy;
  double t0, tx, ty;
  Filter filter;
};

void DrawSampled(uint8_t* targetBits, int32_t targetWidth, int32_t targetHeight,
                 std::ptrdiff_t targetStride, const SourceImage& source, const SampledMapping& m,
                 Op op, uint8_t alpha, double rowLo, double rowHi) {
  const KernelTable& kernels = pixels::ActiveKernels();
  const int f = static_cast<int>(m.filter);
  const int o = static_cast<int>(op);
  const bool bilinear = m.filter == Filter::kBilinear;
  // Coordinates that can touch the source at all.
  const double sLow = bilinear ? -1.0 : 0.0, tLow = sLow;
  const double sHigh = source.width, tHigh = source.height;
  // Every tap inside: the top-left tap of bilinear needs one more pixel.
  const int64_t uInsideHi = (static_cast<int64_t>(source.width) - (bilinear ? 1 : 0)) * 65536 - 1;
  const int64_t vInsideHi = (static_cast<int64_t>(source.height) - (bilinear ? 1 : 0)) * 65536 - 1;
  const int64_t du = ToFixed(m.sx), dv = ToFixed(m.tx);
  const pixels::Walk walk = dv == 0 ? pixels::Walk::kAxisAligned : pixels::Walk::kRotated;
  const pixels::SampledSpanFn anywhere = kernels.sampledAnywhere[f][o];
  const pixels::SampledSpanFn inside = kernels.sampledInside[f][o][static_cast<int>(walk)];

  const double inverseSx = m.sx == 0.0 ? 0.0 : 1.0 / m.sx;
  const double inverseTx = m.tx == 0.0 ? 0.0 : 1.0 / m.tx;
  const int32_t y0 = static_cast<int32_t>(ClampToInt64(rowLo, 0.0, targetHeight));
  const int32_t y1 = static_cast<int32_t>(ClampToInt64(rowHi, 0.0, targetHeight));
  for (int32_t y = y0; y < y1; ++y) {
    const double sRow = m.s0 + m.sy * y, tRow = m.t0 + m.ty * y;
    double aLo, aHi, bLo, bHi;
    SolveInterval(sRow, m.sx, inverseSx, sLow, sHigh, aLo, aHi);
    SolveInterval(tRow, m.tx, inverseTx, tLow, tHigh, bLo, bHi);
    const double lo = std::max(aLo, bLo), hi = std::min(aHi, bHi);
    const int64_t x0 = ClampToInt64(lo, 0.0, targetWidth);
    const int64_t x1 = ClampToInt64(hi, 0.0, targetWidth);
    if (x1 <= x0) continue;
    const int64_t u = ToFixed(sRow + m.sx * static_cast<double>(x0));
    const int64_t v = ToFixed(tRow + m.tx * static_cast<double>(x0));
    uint8_t* row = targetBits + static_cast<std::ptrdiff_t>(y) * targetStride;
    if (y + kPrefetchRows < y1) {
      // The span a few rows down is about this one, give or take its slope.
      const int64_t px0 = std::max<int64_t>(0, x0 - 4),
                    px1 = std::min<int64_t>(targetWidth, x1 + 4);
      PrefetchSpan(row + kPrefetchRows * targetStride + px0 * 4, static_cast<std::ptrdiff_t>((px1 - px0) * 4));
    }
    // Split the span: edges through the checked kernel, the middle through
    // the kernel that needs every tap inside.
    int64_t first = 0, last = x1 - x0;
    RestrictToRange(u, du, 0, uInsideHi, first, last);
    RestrictToRange(v, dv, 0, vInsideHi, first, last);
    if (uInsideHi < 0 || vInsideHi < 0) last = first = 0;
    auto run = [&](pixels::SampledSpanFn fn, int64_t from, int64_t to) {
      if (to <= from) return;
      fn(row + (x0 + from) * 4, static_cast<int32_t>(to - from), source, u + from * du,
         v + from * dv, du, dv, alpha);
    };
    if (last > first) {
      run(anywhere, 0, first);
      run(inside, first, last);
      run(anywhere, last, x1 - x0);
    } else {
      run(anywhere, 0, x1 - x0);
    }
  }
}

// Copy of a source that shares pixels with the target it is drawn into.
const Bitmap& Unaliased(const Bitmap& target, const Bitmap& source, Bitmap& copy) {
  if (!SharePixels(target, source)) return source;
  copy.CopyFrom(source);
  return copy;
}

}  // namespace

bool Bitmap::Resample(Bitmap& target, int32_t width, int32_t height, int32_t filter) const {
  if (data_.bits == nullptr || width < 1 || height < 1) {
    target.Create(0, 0);
    return false;
  }
  Bitmap result;
  if (!result.Create(width, height)) {
    target.Create(0, 0);
    return false;
  }
  const SourceImage source = SourceOf(*this);
  const int64_t sw = data_.width, sh = data_.height;
  uint8_t* out = result.data_.bits;

  if (filter == kResampleArea) {
    // Box filter in a grid scaled by width (x) and height (y): target pixel
    // x covers [x·sw, (x+1)·sw), source pixel i covers [i·width, (i+1)·width);
    // the weights are the integer overlaps. Sums per target row: colour ×
    // alpha and alpha, row by row of the source.
    auto covers = [](int64_t targetSize, int64_t sourceSize, std::vector<pixels::AreaCover>& list,
                     std::vector<float>& weights) {
      list.resize(static_cast<std::size_t>(targetSize));
      for (int64_t x = 0; x < targetSize; ++x) {
        const int64_t lo = x * sourceSize, hi = (x + 1) * sourceSize;
        pixels::AreaCover& cover = list[static_cast<std::size_t>(x)];
        cover.first = static_cast<int32_t>(lo / targetSize);
        cover.offset = static_cast<int32_t>(weights.size());
        for (int64_t i = cover.first; i * targetSize < hi; ++i) {
          weights.push_back(static_cast<float>(std::min(hi, (i + 1) * targetSize) -
                                               std::max(lo, i * targetSize)));
        }
        cover.count = static_cast<int32_t>(weights.size()) - cover.offset;
      }
    };
    std::vector<pixels::AreaCover> columns, rows;
    std::vector<float> columnWeights, rowWeights;
    covers(width, sw, columns, columnWeights);
    covers(height, sh, rows, rowWeights);
    const pixels::AreaRowFn addRow = pixels::ActiveKernels().resampleAreaRow;
    std::vector<double> sums(static_cast<std::size_t>(width) * 4);
    // The weights of one target pixel add up to sw·sh.
    const double total = static_cast<double>(sw) * static_cast<double>(sh);
    uint8_t* d = out;
    for (int32_t y = 0; y < height; ++y) {
      std::fill(sums.begin(), sums.end(), 0.0);
      const pixels::AreaCover& rowCover = rows[static_cast<std::size_t>(y)];
      for (int32_t j = 0; j < rowCover.count; ++j) {
        addRow(sums.data(), width, source.Pixel(0, rowCover.first + j),
               rowWeights[static_cast<std::size_t>(rowCover.offset + j)], columns.data(),
               columnWeights.data());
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
  } else if (!GetSmoothing()) {
    // Nearest: the source pixel under each target pixel's centre.
    std::vector<std::ptrdiff_t> columns(static_cast<std::size_t>(width));
    for (int32_t x = 0; x < width; ++x) {
      columns[static_cast<std::size_t>(x)] =
          static_cast<std::ptrdiff_t>(pixels::NearestColumn(x, sw, width)) * 4;
    }
    uint8_t* d = out;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = source.Pixel(0, pixels::NearestColumn(y, sh, height));
      for (int32_t x = 0; x < width; ++x, d += 4) {
        std::memcpy(d, row + columns[static_cast<std::size_t>(x)], 4);
      }
    }
  } else {
    // Bilinear with edges repeated (the image keeps its full opacity up to
    // its border); weights in 128ths per axis.
    auto taps = [](int64_t targetSize, int64_t sourceSize) {
      std::vector<pixels::ResampleTap> list(static_cast<std::size_t>(targetSize));
      for (int64_t x = 0; x < targetSize; ++x) {
        const double position = (static_cast<double>(x) + 0.5) * static_cast<double>(sourceSize) /
                                    static_cast<double>(targetSize) -
                                0.5;
        const int64_t fixed = std::clamp<int64_t>(ToFixed(position), 0, (sourceSize - 1) * 65536);
        list[static_cast<std::size_t>(x)] = {static_cast<int32_t>(fixed >> 16),
                                             static_cast<uint32_t>((fixed >> 9) & 0x7F)};
      }
      return list;
    };
    const std::vector<pixels::ResampleTap> columns = taps(width, sw), rows = taps(height, sh);
    const pixels::ResampleRowFn resampleRow = pixels::ActiveKernels().resampleBilinearRow;
    for (int32_t y = 0; y < height; ++y) {
      const pixels::ResampleTap row = rows[static_cast<std::size_t>(y)];
      // The second row is clamped to the last (its weight is then 0).
      const uint8_t* top = source.Pixel(0, row.first);
      const uint8_t* bottom = source.Pixel(0, std::min<int64_t>(row.first + 1, sh - 1));
      resampleRow(out + static_cast<std::size_t>(y) * width * 4, width, top, bottom, row.weight,
                  columns.data(), data_.width);
    }
  }

  target.Adopt(result);
  return true;
}

void Bitmap::Tint(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
  if (data_.bits == nullptr) return;
  const uint8_t factors[4] = {blue, green, red, alpha};
  const pixels::TintRowFn tint = pixels::ActiveKernels().tint;
  if (data_.stride == static_cast<int64_t>(data_.width) * 4) {
    // Packed rows: one run (the size was bounded by Create or the host).
    const int64_t total = static_cast<int64_t>(data_.width) * data_.height;
    if (total <= std::numeric_limits<int32_t>::max()) {
      tint(data_.bits, static_cast<int32_t>(total), factors);
      return;
    }
  }
  for (int32_t y = 0; y < data_.height; ++y) tint(PixelAddress(0, y), data_.width, factors);
}

void Bitmap::Blit(const Bitmap& sourceImage, int32_t blend, float left, float top, float width,
                  float height, uint8_t alpha) {
  if (data_.bits == nullptr || sourceImage.data_.bits == nullptr || alpha == 0) return;
  if (!Finite(left) || !Finite(top) || !Finite(width) || !Finite(height)) return;
  if (!(width >= kMinimumExtent) || !(height >= kMinimumExtent)) return;
  Bitmap copy;
  const Bitmap& src = Unaliased(*this, sourceImage, copy);
  if (src.data_.bits == nullptr) return;
  const SourceImage source = SourceOf(src);
  const Op op = pixels::OpFromBlendCode(blend);

  if (!GetSmoothing()) {
    // Whole pixels: position and extent rounded to the nearest pixel (halves
    // upwards, the same on both sides of 0 so moving sprites do not jitter).
    const double x0 = std::floor(static_cast<double>(left) + 0.5);
    const double y0 = std::floor(static_cast<double>(top) + 0.5);
    const double w = std::min(std::floor(static_cast<double>(width) + 0.5), kMaximumWholeExtent);
    const double h = std::min(std::floor(static_cast<double>(height) + 0.5), kMaximumWholeExtent);
    if (w < 1.0 || h < 1.0) return;
    if (source.width > kMaximumExactSource || source.height > kMaximumExactSource) {
      // Attached sources this large would overflow the exact column
      // arithmetic: walk them in 16.16 fixed point instead.
      SampledMapping m;
      m.filter = Filter::kNearest;
      m.sx = source.width / w;
      m.sy = 0.0;
      m.s0 = (0.5 - x0) * m.sx;
      m.tx = 0.0;
      m.ty = source.height / h;
      m.t0 = (0.5 - y0) * m.ty;
      DrawSampled(data_.bits, data_.width, data_.height, data_.stride, source, m, op, alpha, y0, y0 + h);
      return;
    }
    const double cx0 = std::max(x0, 0.0), cx1 = std::min(x0 + w, static_cast<double>(data_.width));
    const double cy0 = std::max(y0, 0.0), cy1 = std::min(y0 + h, static_cast<double>(data_.height));
    if (cx1 <= cx0 || cy1 <= cy0) return;
    // Clipped values lie inside the target; offsets into the extent are
    // below 2^31 + target size.
    const int32_t tx0 = static_cast<int32_t>(cx0), tx1 = static_cast<int32_t>(cx1);
    const int32_t ty0 = static_cast<int32_t>(cy0), ty1 = static_cast<int32_t>(cy1);
    const int64_t extentW = static_cast<int64_t>(w), extentH = static_cast<int64_t>(h);
    const int64_t firstColumn = static_cast<int64_t>(cx0 - x0);
    const int64_t firstRow = static_cast<int64_t>(cy0 - y0);
    const pixels::NearestSpanFn span =
        pixels::ActiveKernels().nearest[static_cast<int>(op)][extentW == source.width ? 0 : 1];
    for (int32_t y = ty0; y < ty1; ++y) {
      if (y + kPrefetchRows < ty1) {
        PrefetchSpan(PixelAddress(tx0, y + kPrefetchRows),
                     static_cast<std::ptrdiff_t>(tx1 - tx0) * 4);
      }
      const int64_t sy = pixels::NearestColumn(firstRow + (y - ty0), source.height, extentH);
      span(PixelAddress(tx0, y), tx1 - tx0, source.Pixel(0, sy), source.width, firstColumn, extentW,
           alpha);
    }
    return;
  }

  // Sub-pixel: target pixel centre (x + ½, y + ½) maps into the source by
  // the rectangle's scale; bilinear taps sit half a pixel lower.
  SampledMapping m;
  m.filter = Filter::kBilinear;
  const double ku = source.width / static_cast<double>(width);
  const double kv = source.height / static_cast<double>(height);
  m.sx = ku;
  m.sy = 0.0;
  m.s0 = (0.5 - static_cast<double>(left)) * ku - 0.5;
  m.tx = 0.0;
  m.ty = kv;
  m.t0 = (0.5 - static_cast<double>(top)) * kv - 0.5;
  // Rows whose centre can reach the source: t in [-1, height).
  const double rowLo = std::floor((-0.5) / kv + top - 0.5) - 1.0;
  const double rowHi = std::ceil((source.height + 0.5) / kv + top - 0.5) + 1.0;
  DrawSampled(data_.bits, data_.width, data_.height, data_.stride, source, m, op, alpha, rowLo, rowHi);
}

void Bitmap::BlitTransformed(const Bitmap& sourceImage, int32_t blend, float centreX, float centreY,
                             float width, float height, float scale, float angle, uint8_t alpha) {
  if (data_.bits == nullptr || sourceImage.data_.bits == nullptr || alpha == 0) return;
  if (!Finite(centreX) || !Finite(centreY) || !Finite(width) || !Finite(height) || !Finite(scale) ||
      !Finite(angle)) {
    return;
  }
  if (!(width > 0.0f) || !(height > 0.0f)) return;
  // Extent on the target; a negative scale turns the sprite half round.
  const double extentW = static_cast<double>(width) * scale;
  const double extentH = static_cast<double>(height) * scale;
  if (!(std::fabs(extentW) >= kMinimumExtent) || !(std::fabs(extentH) >= kMinimumExtent)) return;
  if (!Finite(extentW) || !Finite(extentH)) return;
  Bitmap copy;
  const Bitmap& src = Unaliased(*this, sourceImage, copy);
  if (src.data_.bits == nullptr) return;
  const SourceImage source = SourceOf(src);
  const Op op = pixels::OpFromBlendCode(blend);

  // Clockwise on screen (y down) is the usual counter-clockwise matrix.
  // Whole quarter turns are exact, so an unrotated sprite stays axis-aligned.
  const double turns = std::fmod(static_cast<double>(angle), 360.0);
  double c, s;
  if (turns == 0.0) {
    c = 1.0, s = 0.0;
  } else if (turns == 90.0 || turns == -270.0) {
    c = 0.0, s = 1.0;
  } else if (turns == 180.0 || turns == -180.0) {
    c = -1.0, s = 0.0;
  } else if (turns == 270.0 || turns == -90.0) {
    c = 0.0, s = -1.0;
  } else {
    const double radians = turns * (3.14159265358979323846 / 180.0);
    c = PortableCos(radians);
    s = PortableSin(radians);
  }
  // Inverse: sprite-local point r = R(-angle)·(p - centre), then source
  // u = r.x · sw / extentW + sw / 2 (and v likewise).
  const double ku = source.width / extentW, kv = source.height / extentH;
  const bool bilinear = GetSmoothing();
  const double shift = bilinear ? 0.5 : 0.0;
  const double px = 0.5 - static_cast<double>(centreX), py = 0.5 - static_cast<double>(centreY);
  SampledMapping m;
  m.filter = bilinear ? Filter::kBilinear : Filter::kNearest;
  m.sx = c * ku;
  m.sy = s * ku;
  m.s0 = (c * px + s * py) * ku + source.width / 2.0 - shift;
  m.tx = -s * kv;
  m.ty = c * kv;
  m.t0 = (-s * px + c * py) * kv + source.height / 2.0 - shift;
  // Rows of the rotated rectangle's bounding box, one pixel of margin; the
  // bilinear footprint reaches half a source pixel further on every side.
  const double reachW = std::fabs(extentW) * (1.0 + (bilinear ? 1.0 / source.width : 0.0));
  const double reachH = std::fabs(extentH) * (1.0 + (bilinear ? 1.0 / source.height : 0.0));
  const double halfH = std::fabs(s) * reachW / 2.0 + std::fabs(c) * reachH / 2.0;
  const double rowLo = std::floor(static_cast<double>(centreY) - halfH) - 1.0;
  const double rowHi = std::ceil(static_cast<double>(centreY) + halfH) + 1.0;
  DrawSampled(data_.bits, data_.width, data_.height, data_.stride, source, m, op, alpha, rowLo, rowHi);
}

}  // namespace motes
