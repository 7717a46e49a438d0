// The geometry of the blits (mapping, clipping, span splitting) in double
// precision, handing whole spans to the kernels of pixel_kernels.h.
#include "model/sprite_blit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/bitmap_pixels.h"
#include "model/portable_math.h"

namespace motes {

namespace {

using pixels::Filter;
using pixels::KernelTable;
using pixels::Op;
using pixels::SourceImage;
using pixels::ToFixed;

// Extents below this (in target pixels) cover less than one 8-bit level.
constexpr double kMinimumExtent = 1.0 / 256.0;
// Whole-pixel extents are capped here, which keeps the column arithmetic of
// the nearest spans inside int64 (a wider sprite is scaled as if it were
// this wide, anchored at its left or top edge).
constexpr double kMaximumWholeExtent = 2147483648.0;
// Sources up to this size in both directions (all owned images) use the
// exact column arithmetic of the nearest spans: (2i + 1) · size < 2^62.
constexpr int32_t kMaximumExactSource = 1 << 28;
// Source pixels added around the image of the visited box in the source
// window of a sampled blit: the bilinear second tap, and the fixed-point
// rounding of coordinates stepped along a span (far below a pixel).
constexpr int32_t kWindowMargin = 2;

bool Finite(double value) { return std::isfinite(value); }

using pixels::kPrefetchRows;
using pixels::PrefetchSpan;

// A double already known to lie in [lo, hi] (both small) to int64; NaN
// gives lo.
int64_t ClampToInt64(double value, double lo, double hi) {
  if (!(value >= lo)) return static_cast<int64_t>(lo);
  if (value > hi) return static_cast<int64_t>(hi);
  return static_cast<int64_t>(value);
}

// The x interval [lo, hi) of pixels whose coordinate p + b·x lies in
// [low, high), widened by one pixel on each side (the kernels decide each
// pixel exactly; the interval only has to contain every pixel that draws),
// within [boxLo, boxHi]. `inverse` is 1 / b, or 0 when b is 0. Bounds beyond
// ±2^40 are clamped first; the box is far inside that.
inline void SolveInterval(double p, double b, double inverse, double low, double high, int64_t boxLo, int64_t boxHi,
                          int64_t& lo, int64_t& hi) {
  if (b == 0.0) {
    const bool all = p >= low && p < high;
    lo = boxLo;
    hi = all ? boxHi : boxLo;
    return;
  }
  constexpr double kLimit = 1099511627776.0;
  double a = (low - p) * inverse, c = (high - p) * inverse;
  if (a > c) std::swap(a, c);
  lo = std::clamp<int64_t>(pixels::FloorToInt64(std::clamp(a, -kLimit, kLimit)) - 1, boxLo, boxHi);
  hi = std::clamp<int64_t>(1 - pixels::FloorToInt64(-std::clamp(c, -kLimit, kLimit)), boxLo, boxHi);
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

// A bound of a sprite's pixels at least 1 wide, in double (any size).
double ExtentBound(double width, double height) {
  return (std::ceil(std::fabs(width)) + 2.0) * (std::ceil(std::fabs(height)) + 2.0);
}

}  // namespace

SpriteBlit::SpriteBlit(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight)
    : sourceWidth_(sourceWidth),
      sourceHeight_(sourceHeight),
      targetWidth_(target.GetWidth()),
      targetHeight_(target.GetHeight()) {}

SpriteBlit SpriteBlit::Plain(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight, float left, float top,
                             float width, float height) {
  SpriteBlit b(target, sourceWidth, sourceHeight);
  if (target.GetBits() == nullptr || sourceWidth < 1 || sourceHeight < 1) return b;
  if (!Finite(left) || !Finite(top) || !Finite(width) || !Finite(height)) return b;
  if (!(width >= kMinimumExtent) || !(height >= kMinimumExtent)) return b;

  if (!target.GetSmoothing()) {
    // Whole pixels: position and extent rounded to the nearest pixel (halves
    // upwards, the same on both sides of 0 so moving sprites do not jitter).
    const double x0 = std::floor(static_cast<double>(left) + 0.5);
    const double y0 = std::floor(static_cast<double>(top) + 0.5);
    const double w = std::min(std::floor(static_cast<double>(width) + 0.5), kMaximumWholeExtent);
    const double h = std::min(std::floor(static_cast<double>(height) + 0.5), kMaximumWholeExtent);
    if (w < 1.0 || h < 1.0) return b;
    if (sourceWidth > kMaximumExactSource || sourceHeight > kMaximumExactSource) {
      // Attached sources this large would overflow the exact column
      // arithmetic: walk them in 16.16 fixed point instead.
      b.m_.filter = Filter::kNearest;
      b.m_.sx = sourceWidth / w;
      b.m_.sy = 0.0;
      b.m_.s0 = (0.5 - x0) * b.m_.sx;
      b.m_.tx = 0.0;
      b.m_.ty = sourceHeight / h;
      b.m_.t0 = (0.5 - y0) * b.m_.ty;
      b.FinishSampled(x0, x0 + w, y0, y0 + h, w * h);
      return b;
    }
    const double cx0 = std::max(x0, 0.0), cx1 = std::min(x0 + w, static_cast<double>(b.targetWidth_));
    const double cy0 = std::max(y0, 0.0), cy1 = std::min(y0 + h, static_cast<double>(b.targetHeight_));
    if (cx1 <= cx0 || cy1 <= cy0) return b;
    // Clipped values lie inside the target; offsets into the extent are
    // below 2^31 + target size.
    b.kind_ = Kind::kWhole;
    b.x0_ = static_cast<int32_t>(cx0);
    b.x1_ = static_cast<int32_t>(cx1);
    b.y0_ = static_cast<int32_t>(cy0);
    b.y1_ = static_cast<int32_t>(cy1);
    b.extentW_ = static_cast<int64_t>(w);
    b.extentH_ = static_cast<int64_t>(h);
    b.firstColumn_ = static_cast<int64_t>(cx0 - x0);
    b.firstRow_ = static_cast<int64_t>(cy0 - y0);
    b.footprint_ = static_cast<int64_t>(b.x1_ - b.x0_) * (b.y1_ - b.y0_);
    // The columns and rows under the first and last visited pixels (the
    // arithmetic is monotonic).
    const int64_t c0 = pixels::NearestColumn(b.firstColumn_, sourceWidth, b.extentW_);
    const int64_t c1 = pixels::NearestColumn(b.firstColumn_ + (b.x1_ - b.x0_) - 1, sourceWidth, b.extentW_);
    const int64_t r0 = pixels::NearestColumn(b.firstRow_, sourceHeight, b.extentH_);
    const int64_t r1 = pixels::NearestColumn(b.firstRow_ + (b.y1_ - b.y0_) - 1, sourceHeight, b.extentH_);
    b.window_ = {static_cast<int32_t>(c0), static_cast<int32_t>(r0), static_cast<int32_t>(c1 - c0 + 1),
                 static_cast<int32_t>(r1 - r0 + 1)};
    return b;
  }

  // Sub-pixel: target pixel centre (x + ½, y + ½) maps into the source by
  // the rectangle's scale; bilinear taps sit half a pixel lower.
  const double ku = sourceWidth / static_cast<double>(width);
  const double kv = sourceHeight / static_cast<double>(height);
  b.m_.filter = Filter::kBilinear;
  b.m_.sx = ku;
  b.m_.sy = 0.0;
  b.m_.s0 = (0.5 - static_cast<double>(left)) * ku - 0.5;
  b.m_.tx = 0.0;
  b.m_.ty = kv;
  b.m_.t0 = (0.5 - static_cast<double>(top)) * kv - 0.5;
  // Rows and columns whose centre can reach the source: t in [-1, height)
  // and s in [-1, width).
  const double rowLo = std::floor((-0.5) / kv + top - 0.5) - 1.0;
  const double rowHi = std::ceil((sourceHeight + 0.5) / kv + top - 0.5) + 1.0;
  const double columnLo = std::floor((-0.5) / ku + left - 0.5) - 1.0;
  const double columnHi = std::ceil((sourceWidth + 0.5) / ku + left - 0.5) + 1.0;
  b.FinishSampled(columnLo, columnHi, rowLo, rowHi,
                  ExtentBound(width * (1.0 + 1.0 / sourceWidth), height * (1.0 + 1.0 / sourceHeight)));
  return b;
}

SpriteBlit SpriteBlit::Transformed(const Bitmap& target, int32_t sourceWidth, int32_t sourceHeight, float centreX,
                                   float centreY, float width, float height, float scale, float angle) {
  SpriteBlit b(target, sourceWidth, sourceHeight);
  if (target.GetBits() == nullptr || sourceWidth < 1 || sourceHeight < 1) return b;
  if (!Finite(centreX) || !Finite(centreY) || !Finite(width) || !Finite(height) || !Finite(scale) || !Finite(angle)) {
    return b;
  }
  if (!(width > 0.0f) || !(height > 0.0f)) return b;
  // Extent on the target; a negative scale turns the sprite half round.
  const double extentW = static_cast<double>(width) * scale;
  const double extentH = static_cast<double>(height) * scale;
  if (!(std::fabs(extentW) >= kMinimumExtent) || !(std::fabs(extentH) >= kMinimumExtent)) return b;
  if (!Finite(extentW) || !Finite(extentH)) return b;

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
  const double ku = sourceWidth / extentW, kv = sourceHeight / extentH;
  const bool bilinear = target.GetSmoothing();
  const double shift = bilinear ? 0.5 : 0.0;
  const double px = 0.5 - static_cast<double>(centreX), py = 0.5 - static_cast<double>(centreY);
  b.m_.filter = bilinear ? Filter::kBilinear : Filter::kNearest;
  b.m_.sx = c * ku;
  b.m_.sy = s * ku;
  b.m_.s0 = (c * px + s * py) * ku + sourceWidth / 2.0 - shift;
  b.m_.tx = -s * kv;
  b.m_.ty = c * kv;
  b.m_.t0 = (-s * px + c * py) * kv + sourceHeight / 2.0 - shift;
  // The rotated rectangle's bounding box, one pixel of margin; the bilinear
  // footprint reaches half a source pixel further on every side.
  const double reachW = std::fabs(extentW) * (1.0 + (bilinear ? 1.0 / sourceWidth : 0.0));
  const double reachH = std::fabs(extentH) * (1.0 + (bilinear ? 1.0 / sourceHeight : 0.0));
  const double halfW = std::fabs(c) * reachW / 2.0 + std::fabs(s) * reachH / 2.0;
  const double halfH = std::fabs(s) * reachW / 2.0 + std::fabs(c) * reachH / 2.0;
  const double rowLo = std::floor(static_cast<double>(centreY) - halfH) - 1.0;
  const double rowHi = std::ceil(static_cast<double>(centreY) + halfH) + 1.0;
  const double columnLo = std::floor(static_cast<double>(centreX) - halfW) - 1.0;
  const double columnHi = std::ceil(static_cast<double>(centreX) + halfW) + 1.0;
  b.FinishSampled(columnLo, columnHi, rowLo, rowHi, ExtentBound(reachW, reachH));
  return b;
}

void SpriteBlit::FinishSampled(double columnLo, double columnHi, double rowLo, double rowHi, double extentBound) {
  x0_ = static_cast<int32_t>(ClampToInt64(columnLo, 0.0, targetWidth_));
  x1_ = static_cast<int32_t>(ClampToInt64(columnHi, 0.0, targetWidth_));
  y0_ = static_cast<int32_t>(ClampToInt64(rowLo, 0.0, targetHeight_));
  y1_ = static_cast<int32_t>(ClampToInt64(rowHi, 0.0, targetHeight_));
  if (x1_ <= x0_ || y1_ <= y0_) return;
  // The source coordinates of the box's corner pixels bound those of every
  // pixel in it (the mapping is affine).
  double sLo = std::numeric_limits<double>::infinity(), sHi = -sLo, tLo = sLo, tHi = sHi;
  for (const double x : {static_cast<double>(x0_), static_cast<double>(x1_ - 1)}) {
    for (const double y : {static_cast<double>(y0_), static_cast<double>(y1_ - 1)}) {
      const double sv = m_.s0 + m_.sx * x + m_.sy * y, tv = m_.t0 + m_.tx * x + m_.ty * y;
      sLo = std::min(sLo, sv);
      sHi = std::max(sHi, sv);
      tLo = std::min(tLo, tv);
      tHi = std::max(tHi, tv);
    }
  }
  const int64_t wx0 = ClampToInt64(std::floor(sLo) - kWindowMargin, 0.0, sourceWidth_);
  const int64_t wx1 = ClampToInt64(std::floor(sHi) + 1 + kWindowMargin, 0.0, sourceWidth_);
  const int64_t wy0 = ClampToInt64(std::floor(tLo) - kWindowMargin, 0.0, sourceHeight_);
  const int64_t wy1 = ClampToInt64(std::floor(tHi) + 1 + kWindowMargin, 0.0, sourceHeight_);
  // No tap of the box reaches the source: nothing draws.
  if (wx1 <= wx0 || wy1 <= wy0) return;
  kind_ = Kind::kSampled;
  window_ = {static_cast<int32_t>(wx0), static_cast<int32_t>(wy0), static_cast<int32_t>(wx1 - wx0),
             static_cast<int32_t>(wy1 - wy0)};
  const double box = static_cast<double>(x1_ - x0_) * static_cast<double>(y1_ - y0_);
  footprint_ = static_cast<int64_t>(std::min(box, extentBound));
}

void SpriteBlit::Draw(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY,
                      const pixels::PixelTint& tint, int32_t blend, uint8_t alpha,
                      std::vector<uint8_t>* scratch) const {
  DrawEither(target, image, originX, originY, tint, false, blend, alpha, scratch);
}

void SpriteBlit::DrawScaled(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY,
                            const pixels::PixelTint& scale, int32_t blend, uint8_t alpha,
                            std::vector<uint8_t>* scratch) const {
  DrawEither(target, image, originX, originY, scale, true, blend, alpha, scratch);
}

void SpriteBlit::DrawEither(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY,
                            const pixels::PixelTint& tint, bool scales, int32_t blend, uint8_t alpha,
                            std::vector<uint8_t>* scratch) const {
  // What the premultiplying pass applies, and what the samples are scaled
  // by afterwards.
  pixels::PixelTint pass = scales ? pixels::PixelTint{} : tint;
  pixels::PixelTint samples = scales ? tint : pixels::PixelTint{};
  // The dither belongs to the composites, whichever tint goes where.
  pass.dither = samples.dither = tint.dither;
  if (PremultipliesFirst() && alpha != 0) {
    // The window premultiplied (and tinted) once, with a transparent
    // border: on the stack when small, else in the caller's buffer (a
    // buffer made and freed for every sprite costs more than the pass).
    const int32_t width = window_.width + 2 * kPremultipliedBorder, height = window_.height + 2 * kPremultipliedBorder;
    const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    alignas(16) uint8_t stackPixels[kStackWindowPixels * 4];
    std::vector<uint8_t> ownPixels;
    std::vector<uint8_t>& buffer = scratch != nullptr ? *scratch : ownPixels;
    uint8_t* bits = stackPixels;
    if (bytes > sizeof stackPixels) {
      try {
        if (buffer.size() < bytes) buffer.resize(bytes);
        bits = buffer.data();
      } catch (...) {
        bits = nullptr;
      }
    }
    if (bits != nullptr) {
      Bitmap part;
      part.Attach(bits, width, height, width * 4);
      if (PremultiplyWindow(image, originX, originY, window_, pass, part, kPremultipliedBorder)) {
        DrawFrom(target, part, window_.x - kPremultipliedBorder, window_.y - kPremultipliedBorder,
                 pixels::Source::kPremultiplied, samples, blend, alpha);
        return;
      }
    }
  }
  if (pass.Identity()) {
    DrawFrom(target, image, originX, originY, pixels::Source::kStraight, samples, blend, alpha);
  } else {
    DrawFrom(target, image, originX, originY, pixels::Source::kTinted, pass, blend, alpha);
  }
}

bool SpriteBlit::PremultipliesFirst() const {
  if (!Bilinear()) return false;
  const int64_t pixels = static_cast<int64_t>(window_.width) * window_.height;
  return pixels <= kMaxPremultipliedWindow && pixels <= 2 * footprint_;
}

void SpriteBlit::DrawPremultiplied(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, int32_t blend,
                                   uint8_t alpha, const pixels::PixelTint& scale) const {
  DrawFrom(target, image, originX, originY, pixels::Source::kPremultiplied, scale, blend, alpha);
}

void SpriteBlit::DrawFrom(Bitmap& target, const Bitmap& image, int32_t originX, int32_t originY, pixels::Source kind,
                          const pixels::PixelTint& tint, int32_t blend, uint8_t alpha) const {
  if (kind_ == Kind::kNone || alpha == 0 || image.GetBits() == nullptr) return;
  if (target.GetBits() == nullptr || target.GetWidth() != targetWidth_ || target.GetHeight() != targetHeight_) {
    return;
  }
  // The pixels must hold every source pixel the blit can read.
  if (originX > window_.x || originY > window_.y ||
      int64_t{originX} + image.GetWidth() < int64_t{window_.x} + window_.width ||
      int64_t{originY} + image.GetHeight() < int64_t{window_.y} + window_.height) {
    return;
  }
  const SourceImage source = SourceImage::Of(image);
  const Op op = pixels::OpFromBlendCode(blend);
  if (kind_ == Kind::kWhole) {
    DrawWhole(target, source, originX, originY, kind, tint, op, alpha);
  } else {
    DrawSampled(target, source, originX, originY, kind, tint, op, alpha);
  }
}

void SpriteBlit::DrawWhole(Bitmap& target, const SourceImage& source, int32_t originX, int32_t originY,
                           pixels::Source kind, const pixels::PixelTint& tint, Op op, uint8_t alpha) const {
  const int t = static_cast<int>(kind);
  const KernelTable& kernels = tint.dither != 0 ? pixels::DitheredKernels() : pixels::ActiveKernels();
  const pixels::NearestSpanFn span = kernels.nearest[t][static_cast<int>(op)][extentW_ == sourceWidth_ ? 0 : 1];
  // A dithered span learns where its first pixel lies.
  pixels::PixelTint placed = tint;
  // The source columns are the same for every row: found once per chunk of
  // target columns (by the remainder of the exact column arithmetic), then
  // drawn row by row. The chunks keep the table on the stack.
  constexpr int32_t kChunk = 1024;
  int32_t columns[kChunk];
  const int64_t d = 2 * extentW_;
  for (int32_t cx = x0_; cx < x1_; cx += kChunk) {
    const int32_t count = std::min(kChunk, x1_ - cx);
    for (int32_t y = y0_; y < y1_ && y < y0_ + kPrefetchRows; ++y) {
      PrefetchSpan(target.PixelAddress(cx, y), static_cast<std::ptrdiff_t>(count) * 4);
    }
    const int64_t first = firstColumn_ + (cx - x0_);
    // column(i) = floor((2i + 1)·sw / (2·extent)).
    const int64_t step = 2 * static_cast<int64_t>(sourceWidth_);
    const int64_t n = (2 * first + 1) * sourceWidth_;
    int64_t column = n / d - originX, remainder = n % d;
    const int64_t stepColumns = step / d, stepRemainder = step % d;
    for (int32_t i = 0; i < count; ++i) {
      columns[i] = static_cast<int32_t>(column * 4);
      column += stepColumns;
      remainder += stepRemainder;
      if (remainder >= d) {
        remainder -= d;
        ++column;
      }
    }
    for (int32_t y = y0_; y < y1_; ++y) {
      if (y + kPrefetchRows < y1_) {
        PrefetchSpan(target.PixelAddress(cx, y + kPrefetchRows), static_cast<std::ptrdiff_t>(count) * 4);
      }
      const int64_t sy = pixels::NearestColumn(firstRow_ + (y - y0_), sourceHeight_, extentH_);
      placed.ditherX = cx;
      placed.ditherY = y;
      span(target.PixelAddress(cx, y), count, source.Pixel(0, sy - originY), columns, placed, alpha);
    }
  }
}

void SpriteBlit::DrawSampled(Bitmap& target, const SourceImage& source, int32_t originX, int32_t originY,
                             pixels::Source kind, const pixels::PixelTint& tint, Op op, uint8_t alpha) const {
  const KernelTable& kernels = tint.dither != 0 ? pixels::DitheredKernels() : pixels::ActiveKernels();
  const int t = static_cast<int>(kind);
  const int f = static_cast<int>(m_.filter);
  // A dithered span learns where its first pixel lies.
  pixels::PixelTint placed = tint;
  const int o = static_cast<int>(op);
  const bool bilinear = m_.filter == Filter::kBilinear;
  // Coordinates that can touch the source at all.
  const double sLow = bilinear ? -1.0 : 0.0, tLow = sLow;
  const double sHigh = sourceWidth_, tHigh = sourceHeight_;
  // Taps are relative to the origin of the pixels given.
  const int64_t uOrigin = static_cast<int64_t>(originX) * 65536;
  const int64_t vOrigin = static_cast<int64_t>(originY) * 65536;
  const int64_t du = ToFixed(m_.sx), dv = ToFixed(m_.tx);
  const double inverseSx = m_.sx == 0.0 ? 0.0 : 1.0 / m_.sx;
  const double inverseTx = m_.tx == 0.0 ? 0.0 : 1.0 / m_.tx;
  const std::ptrdiff_t stride = target.GetStride();
  // The part of row y that can reach the source, within the planned box
  // (pixels outside it reach no source pixel, and the source window covers
  // the taps of the pixels inside); false when none.
  auto span = [&](int32_t y, int64_t& x0, int64_t& x1, int64_t& u, int64_t& v) {
    const double sRow = m_.s0 + m_.sy * y, tRow = m_.t0 + m_.ty * y;
    int64_t aLo, aHi, bLo, bHi;
    SolveInterval(sRow, m_.sx, inverseSx, sLow, sHigh, x0_, x1_, aLo, aHi);
    SolveInterval(tRow, m_.tx, inverseTx, tLow, tHigh, x0_, x1_, bLo, bHi);
    x0 = std::max(aLo, bLo);
    x1 = std::min(aHi, bHi);
    if (x1 <= x0) return false;
    u = ToFixed(sRow + m_.sx * static_cast<double>(x0)) - uOrigin;
    v = ToFixed(tRow + m_.tx * static_cast<double>(x0)) - vOrigin;
    return true;
  };
  auto prefetch = [&](uint8_t* row, int32_t y, int64_t x0, int64_t x1) {
    if (y + kPrefetchRows >= y1_) return;
    // The span some rows down is about this one, give or take its slope.
    const int64_t slope = kPrefetchRows + 2;
    const int64_t px0 = std::max<int64_t>(x0_, x0 - slope), px1 = std::min<int64_t>(x1_, x1 + slope);
    PrefetchSpan(row + kPrefetchRows * stride + px0 * 4, static_cast<std::ptrdiff_t>((px1 - px0) * 4));
  };
  if (m_.sy != 0.0 || m_.tx != 0.0) {
    // Rotated: the kernel finds where the taps lie inside itself. A span's
    // ends move by up to the row's slope each row (far more than a cache
    // line near 0° and 90°), so the rows ahead are prefetched at their own
    // spans: each row is prefetched kPrefetchRows rows before it is drawn.
    // The spans are found a block of rows at a time before any of them is
    // drawn, so that a family with a rows kernel draws the block in one
    // call and makes the constants of its spans once, not once a row.
    const pixels::SampledSpanFn rotated = kernels.sampledRotated[t][f][o];
    const pixels::SampledRowsFn rotatedRows = kernels.sampledRotatedRows[t][f][o];
    constexpr int32_t kBlockRows = 128;
    pixels::SpanRow spans[kBlockRows + kPrefetchRows];
    auto prefetchRow = [&](int32_t y, const pixels::SpanRow& s) {
      if (s.any) PrefetchSpan(target.PixelAddress(0, y) + s.x0 * 4, static_cast<std::ptrdiff_t>(s.x1 - s.x0) * 4);
    };
    for (int32_t block = y0_; block < y1_; block += kBlockRows) {
      // This block's rows and the rows its last ones prefetch.
      const int32_t found = std::min(y1_ - block, kBlockRows + kPrefetchRows);
      auto find = [&](int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) {
          pixels::SpanRow& s = spans[i];
          s.any = span(block + i, s.x0, s.x1, s.u, s.v);
        }
      };
      // The first rows of the box are asked for before the others are
      // found; a later block's were prefetched by the block before.
      const int32_t first = std::min(found, kPrefetchRows);
      find(0, first);
      if (block == y0_) {
        for (int32_t i = 0; i < first; ++i) prefetchRow(block + i, spans[i]);
      }
      find(first, found);
      const int32_t rows = std::min(y1_ - block, kBlockRows);
      if (rotatedRows != nullptr) {
        rotatedRows(target.PixelAddress(0, 0), stride, block, spans, rows, found, source, du, dv, placed, alpha);
        continue;
      }
      for (int32_t i = 0; i < rows; ++i) {
        if (i + kPrefetchRows < found) prefetchRow(block + i + kPrefetchRows, spans[i + kPrefetchRows]);
        const pixels::SpanRow& s = spans[i];
        if (!s.any) continue;
        const int32_t y = block + i;
        placed.ditherX = static_cast<int32_t>(s.x0);
        placed.ditherY = y;
        rotated(target.PixelAddress(0, y) + s.x0 * 4, static_cast<int32_t>(s.x1 - s.x0), source, s.u, s.v, du, dv,
                placed, alpha);
      }
    }
    return;
  }

  // The first rows before anything is drawn: the whole box, which holds
  // their spans.
  for (int32_t y = y0_; y < y1_ && y < y0_ + kPrefetchRows; ++y) {
    PrefetchSpan(target.PixelAddress(x0_, y), static_cast<std::ptrdiff_t>(x1_ - x0_) * 4);
  }

  // Axis-aligned (sy = 0, tx = 0): the columns, their source coordinates
  // and the part of them whose taps lie inside the pixels given are the
  // same in every row (found once, as each row would find them); a row's
  // taps lie inside, or not, as a whole.
  const pixels::SampledSpanFn anywhere = kernels.sampledAnywhere[t][f][o];
  const pixels::SampledSpanFn inside = kernels.sampledInside[t][f][o];
  const int64_t uInsideHi = (static_cast<int64_t>(source.width) - (bilinear ? 1 : 0)) * 65536 - 1;
  const int64_t vInsideHi = (static_cast<int64_t>(source.height) - (bilinear ? 1 : 0)) * 65536 - 1;
  int64_t x0, x1;
  SolveInterval(m_.s0, m_.sx, inverseSx, sLow, sHigh, x0_, x1_, x0, x1);
  if (x1 <= x0) return;
  const int64_t u = ToFixed(m_.s0 + m_.sx * static_cast<double>(x0)) - uOrigin;
  int64_t first = 0, last = x1 - x0;
  RestrictToRange(u, du, 0, uInsideHi, first, last);
  if (uInsideHi < 0) last = first = 0;
  // A transparent border: pixels whose taps leave premultiplied pixels draw
  // nothing (every kernel would find so), and need not be visited.
  const bool bordered = kind == pixels::Source::kPremultiplied;
  for (int32_t y = y0_; y < y1_; ++y) {
    const double tRow = m_.t0 + m_.ty * y;
    if (!(tRow >= tLow && tRow < tHigh)) continue;
    const int64_t v = ToFixed(tRow) - vOrigin;
    uint8_t* row = target.PixelAddress(0, y);
    prefetch(row, y, x0, x1);
    auto run = [&](pixels::SampledSpanFn fn, int64_t from, int64_t to) {
      if (to <= from) return;
      placed.ditherX = static_cast<int32_t>(x0 + from);
      placed.ditherY = y;
      fn(row + (x0 + from) * 4, static_cast<int32_t>(to - from), source, u + from * du, v, du, 0, placed, alpha);
    };
    const bool rowInside = last > first && v >= 0 && v <= vInsideHi;
    if (bordered) {
      if (rowInside) run(inside, first, last);
    } else if (rowInside) {
      run(anywhere, 0, first);
      run(inside, first, last);
      run(anywhere, last, x1 - x0);
    } else {
      run(anywhere, 0, x1 - x0);
    }
  }
}

}  // namespace motes
