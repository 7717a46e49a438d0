// A frame for the vector drawing tests: random or plain pixels in a buffer
// with padded rows (or bottom-up rows) and guard bytes all round, so that a
// write outside the frame is seen.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

#include "raster/raster_target.h"
#include "tests/support/test_rng.h"

namespace motes::raster::test {

using motes::testing::Rng;

// Pixels are four bytes, blue, green, red, alpha. Positions are computed from the buffer on
// demand, so a copied frame is independent of its source; a RasterTarget points into the buffer
// and must not outlive the frame.
class TestFrame {
 public:
  static constexpr int32_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;

  // `pad` extra bytes per row; bottom-up rows (negative stride) when asked.
  TestFrame(int32_t width, int32_t height, int32_t pad = 0, bool bottomUp = false)
      : width_(width),
        height_(height),
        rowBytes_(width * 4 + pad),
        buffer_(static_cast<std::size_t>(rowBytes_) * height + 2 * kGuard, kGuardByte),
        bottomUp_(bottomUp) {
    // The buffer starts full of kGuardByte; writing just the pixels, opaque black, leaves guards
    // and padding marked.
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = Pixel(x, y);
        p[0] = p[1] = p[2] = 0;
        p[3] = 255;
      }
    }
  }

  // Goes through Pixel in picture order, so the same seed gives the same picture whatever the
  // padding or row direction.
  void Randomise(Rng& rng, bool opaque) {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        uint8_t* p = Pixel(x, y);
        p[0] = rng.Byte();
        p[1] = rng.Byte();
        p[2] = rng.Byte();
        p[3] = opaque ? 255 : rng.Alpha();
      }
    }
  }

  void Fill(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
    for (int32_t y = 0; y < height_; ++y) {
      for (int32_t x = 0; x < width_; ++x) {
        uint8_t* p = Pixel(x, y);
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = a;
      }
    }
  }

  // For bottom-up frames, bits is the last stored row and the negative stride steps back towards
  // the buffer's start.
  RasterTarget Target(int32_t blend = 0, uint8_t alpha = 255) {
    RasterTarget t;
    t.bits = Row(0);
    t.width = width_;
    t.height = height_;
    t.stride = bottomUp_ ? -rowBytes_ : rowBytes_;
    t.blend = blend;
    t.alpha = alpha;
    return t;
  }

  // y counts from the top of the picture. In a bottom-up frame 48 rows high, y = 0 is stored row
  // 47.
  uint8_t* Row(int32_t y) {
    const int32_t stored = bottomUp_ ? height_ - 1 - y : y;
    return buffer_.data() + kGuard + static_cast<std::size_t>(stored) * rowBytes_;
  }
  uint8_t* Pixel(int32_t x, int32_t y) { return Row(y) + static_cast<std::size_t>(x) * 4; }
  const uint8_t* Pixel(int32_t x, int32_t y) const { return const_cast<TestFrame*>(this)->Pixel(x, y); }

  // Guards and row padding untouched.
  void ExpectGuardsIntact() const {
    for (int32_t i = 0; i < kGuard; ++i) {
      ASSERT_EQ(buffer_[i], kGuardByte) << "before the frame";
      ASSERT_EQ(buffer_[buffer_.size() - 1 - i], kGuardByte) << "after the frame";
    }
    // Walks rows as stored, since padding follows each one in either direction.
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = buffer_.data() + kGuard + static_cast<std::size_t>(y) * rowBytes_;
      for (int32_t i = width_ * 4; i < rowBytes_; ++i) ASSERT_EQ(row[i], kGuardByte) << "row padding";
    }
  }

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Rows from the top, without padding, so frames of different layout compare equal when their
  // pictures match.
  std::vector<uint8_t> Pixels() const {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < height_; ++y) {
      const uint8_t* row = Pixel(0, y);
      out.insert(out.end(), row, row + static_cast<std::size_t>(width_) * 4);
    }
    return out;
  }

 private:
  // Declaration order matters: buffer_ is sized from rowBytes_, so it must come after it.
  int32_t width_, height_, rowBytes_;
  std::vector<uint8_t> buffer_;
  bool bottomUp_;
};

}  // namespace motes::raster::test
