#include "imaging/edge_filter.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "model/bitmap.h"

namespace motes {
namespace {

using Paint = std::function<uint32_t(int32_t x, int32_t y)>;

uint32_t Grey(uint32_t level, uint32_t alpha = 255) { return level | level << 8 | level << 16 | alpha << 24; }

Bitmap MakeImage(int32_t width, int32_t height, const Paint& paint) {
  Bitmap image;
  EXPECT_TRUE(image.Create(width, height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t bgra = paint(x, y);
      std::memcpy(image.PixelAddress(x, y), &bgra, 4);
    }
  }
  return image;
}

uint32_t PixelAt(const Bitmap& image, int32_t x, int32_t y) {
  uint32_t bgra;
  std::memcpy(&bgra, image.PixelAddress(x, y), 4);
  return bgra;
}

// Every pixel is white (0x00ffffff) where `white` says so and 0 elsewhere.
void ExpectMap(const Bitmap& image, const std::function<bool(int32_t, int32_t)>& white) {
  int failures = 0;
  for (int32_t y = 0; y < image.GetHeight(); ++y) {
    for (int32_t x = 0; x < image.GetWidth(); ++x) {
      const uint32_t want = white(x, y) ? 0x00ffffffu : 0u;
      if (PixelAt(image, x, y) != want && ++failures <= 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << PixelAt(image, x, y) << ", want "
                      << want;
      }
    }
  }
}

void RunBothPaths(const Bitmap& source, int32_t orientation, const std::function<bool(int32_t, int32_t)>& white) {
  for (int32_t simd : {0, 3}) {
    SCOPED_TRACE("simd level " + std::to_string(simd));
    Bitmap image;
    image.CopyFrom(source);
    EdgeFilter(image, orientation, simd);
    ExpectMap(image, white);
  }
}

// An 8 x 8 picture whose rows 0 and 1 hold `top` and the rest `bottom`: the
// only window across the step is the block row at y = 2 (rows 0..3), which
// covers columns 1 to 4 (blocks at x = 1 and 3).
struct StepCase {
  const char* name;
  uint32_t top;
  uint32_t bottom;
  bool white;
};

TEST(EdgeFilterTest, StepAcrossRowsMarksTheBlockRowByBrightness) {
  const StepCase cases[] = {
      {"step of 17 gives v 204, brightness 203", Grey(100), Grey(117), true},
      {"step of 16 gives v 192, brightness 191", Grey(100), Grey(116), false},
      {"downward step of 17, magnitude counts", Grey(117), Grey(100), true},
      {"full step, brightness 254", Grey(0), Grey(255), true},
      {"red only, brightness 76", 0xff000000u, 0xffff0000u, false},
      {"green only, brightness 149", 0xff000000u, 0xff00ff00u, false},
      {"blue only, brightness 29", 0xff000000u, 0xff0000ffu, false},
      {"green and blue, brightness 178", 0xff000000u, 0xff00ffffu, false},
      {"red and green, brightness 225", 0xff000000u, 0xffffff00u, true},
      {"alpha only", 0x00000000u, 0xff000000u, false},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Bitmap source = MakeImage(8, 8, [&](int32_t, int32_t y) { return y < 2 ? c.top : c.bottom; });
    RunBothPaths(source, 0, [&](int32_t x, int32_t y) { return c.white && (y == 2 || y == 3) && x >= 1 && x <= 4; });
  }
}

TEST(EdgeFilterTest, HorizontalKernelSeesStepsAcrossColumnsOnly) {
  const Bitmap rowStep = MakeImage(8, 8, [](int32_t, int32_t y) { return y < 2 ? Grey(0) : Grey(255); });
  RunBothPaths(rowStep, 1, [](int32_t, int32_t) { return false; });

  // Columns 0 and 1 black, the rest white: only the window at x = 1
  // (columns 0..3) straddles the step; every scanned block row sees it.
  const Bitmap columnStep = MakeImage(8, 10, [](int32_t x, int32_t) { return x < 2 ? Grey(0) : Grey(255); });
  RunBothPaths(columnStep, 1, [](int32_t x, int32_t y) { return y >= 2 && y <= 7 && (x == 1 || x == 2); });
  RunBothPaths(columnStep, 0, [](int32_t, int32_t) { return false; });
  // Any nonzero orientation is the horizontal kernel.
  RunBothPaths(columnStep, -7, [](int32_t x, int32_t y) { return y >= 2 && y <= 7 && (x == 1 || x == 2); });
}

TEST(EdgeFilterTest, UniformPicturesGiveBlackMapsWithAlphaZero) {
  for (uint32_t colour : {0u, 0xffffffffu, 0x80402010u, 0x00c0c0c0u}) {
    const Bitmap source = MakeImage(23, 17, [&](int32_t, int32_t) { return colour; });
    RunBothPaths(source, 0, [](int32_t, int32_t) { return false; });
    RunBothPaths(source, 1, [](int32_t, int32_t) { return false; });
  }
}

TEST(EdgeFilterTest, RowsAboveTheStartRowStayBlack) {
  EXPECT_EQ(EdgeStartRow(0), 2);
  EXPECT_EQ(EdgeStartRow(8), 2);
  EXPECT_EQ(EdgeStartRow(199), 2);
  EXPECT_EQ(EdgeStartRow(480), 4);
  EXPECT_EQ(EdgeStartRow(1000), 10);
  EXPECT_EQ(EdgeStartRow(1080), 10);

  // Height 1000 starts at row 10. A step at row 4 is seen only by windows
  // above the start row; a step at row 12 is straddled by the window of the
  // block row y = 12 (rows 10..13).
  const Bitmap early = MakeImage(6, 1000, [](int32_t, int32_t y) { return y < 4 ? Grey(0) : Grey(255); });
  RunBothPaths(early, 0, [](int32_t, int32_t) { return false; });
  const Bitmap late = MakeImage(6, 1000, [](int32_t, int32_t y) { return y < 12 ? Grey(0) : Grey(255); });
  RunBothPaths(late, 0, [](int32_t x, int32_t y) { return (y == 12 || y == 13) && (x == 1 || x == 2); });
}

TEST(EdgeFilterTest, PicturesSmallerThanTheWindowBecomeBlack) {
  // Rows 0, 1 black and the rest white: every block row at y = 2 sees a
  // full step, when the picture has one.
  struct Size {
    int32_t width, height;
    bool hasBlock;
  };
  for (const Size s : {Size{1, 1, false}, Size{4, 8, false}, Size{5, 5, false}, Size{8, 5, false}, Size{5, 6, true},
                       Size{2, 30, false}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    const Bitmap source = MakeImage(s.width, s.height, [](int32_t, int32_t y) { return y < 2 ? Grey(0) : Grey(255); });
    RunBothPaths(source, 0,
                 [&](int32_t x, int32_t y) { return s.hasBlock && (y == 2 || y == 3) && (x == 1 || x == 2); });
  }
}

// Stripes two rows high (black first) put a full step in every block's
// window, so every block the filter writes is white: the white pixels are
// exactly the scanned area the helpers name.
TEST(EdgeFilterTest, TheLastScannedColumnAndRowAreTheLastOnesWritten) {
  struct Size {
    int32_t width, height;
    int32_t lastColumn, lastRow;
  };
  for (const Size s : {Size{8, 8, 4, 5}, Size{5, 6, 2, 3}, Size{9, 7, 6, 3}, Size{320, 240, 316, 237},
                       Size{321, 241, 318, 237}, Size{6, 1000, 2, 997}, Size{4, 5, 0, 1}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    EXPECT_EQ(EdgeLastScannedColumn(s.width), s.lastColumn);
    EXPECT_EQ(EdgeLastScannedRow(s.height), s.lastRow);
    const Bitmap stripes =
        MakeImage(s.width, s.height, [](int32_t, int32_t y) { return y / 2 % 2 == 0 ? Grey(0) : Grey(255); });
    RunBothPaths(stripes, 0, [&](int32_t x, int32_t y) {
      return x >= 1 && x <= s.lastColumn && y >= EdgeStartRow(s.height) && y <= s.lastRow;
    });
  }
}

TEST(EdgeFilterTest, EmptyImagesAreLeftAlone) {
  for (int32_t simd : {0, 3}) {
    Bitmap empty;
    EdgeFilter(empty, 0, simd);
    EXPECT_EQ(empty.GetBits(), nullptr);
  }
}

// An attached picture with padded rows (and one stored bottom-up) gives the
// same map as its packed copy; the padding bytes are not pixels and stay.
TEST(EdgeFilterTest, RowsAreTakenAtTheImageStride) {
  std::mt19937 rng(7);
  const int32_t width = 21, height = 14;
  const Bitmap packed = MakeImage(width, height, [&](int32_t x, int32_t y) {
    return ((x / 3 + y / 2) % 3 == 0) ? Grey(250) : static_cast<uint32_t>(rng()) & 0x1f1f1f1fu;
  });
  for (int32_t orientation : {0, 1}) {
    Bitmap expected;
    expected.CopyFrom(packed);
    EdgeFilterScalar(expected, orientation);
    for (int32_t simd : {0, 3}) {
      for (bool bottomUp : {false, true}) {
        SCOPED_TRACE("orientation " + std::to_string(orientation) + " simd " + std::to_string(simd) +
                     (bottomUp ? " bottom-up" : " padded"));
        const int32_t rowBytes = width * 4;
        const int32_t stride = rowBytes + 12;
        std::vector<uint8_t> storage(static_cast<std::size_t>(stride) * height, 0xab);
        for (int32_t y = 0; y < height; ++y) {
          const int32_t slot = bottomUp ? height - 1 - y : y;
          std::memcpy(storage.data() + slot * stride, packed.PixelAddress(0, y), rowBytes);
        }
        Bitmap attached;
        if (bottomUp) {
          attached.Attach(storage.data() + (height - 1) * stride, width, height, -stride);
        } else {
          attached.Attach(storage.data(), width, height, stride);
        }
        EdgeFilter(attached, orientation, simd);
        for (int32_t y = 0; y < height; ++y) {
          ASSERT_EQ(0, std::memcmp(attached.PixelAddress(0, y), expected.PixelAddress(0, y), rowBytes)) << "row " << y;
        }
        for (int32_t slot = 0; slot < height; ++slot) {
          for (int32_t i = rowBytes; i < stride; ++i) {
            ASSERT_EQ(storage[slot * stride + i], 0xab);
          }
        }
      }
    }
  }
}

TEST(EdgeFilterTest, OverlappingRowsAreRefused) {
  std::vector<uint8_t> storage(64 * 4, 0x77);
  for (int32_t simd : {0, 3}) {
    Bitmap attached;
    attached.Attach(storage.data(), 8, 8, 16);
    EdgeFilter(attached, 0, simd);
    for (uint8_t b : storage) ASSERT_EQ(b, 0x77);
  }
}

// Blocky pictures with noise, so that both white and black blocks occur
// and the step sizes cross the threshold in many ways.
Bitmap RandomPicture(std::mt19937& rng, int32_t width, int32_t height) {
  const int32_t cell = 1 + static_cast<int32_t>(rng() % 4);
  std::vector<uint32_t> cells(static_cast<std::size_t>((width / cell + 2) * (height / cell + 2)));
  for (uint32_t& c : cells) c = static_cast<uint32_t>(rng());
  const uint32_t noise = (rng() % 2) ? 0x0f0f0f0fu : 0x03030303u;
  return MakeImage(width, height, [&](int32_t x, int32_t y) {
    return cells[static_cast<std::size_t>((y / cell) * (width / cell + 2) + x / cell)] ^
           (static_cast<uint32_t>(rng()) & noise);
  });
}

TEST(EdgeFilterTest, VectorPathMatchesScalarPathByteForByte) {
  std::mt19937 rng(2024);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (int32_t w = 1; w <= 26; ++w) {
    for (int32_t h = 1; h <= 9; ++h) sizes.emplace_back(w, h);
  }
  for (auto s : {std::pair{33, 40}, std::pair{64, 17}, std::pair{67, 66}, std::pair{130, 3}, std::pair{255, 201},
                 std::pair{8, 300}}) {
    sizes.push_back(s);
  }
  int whiteBlocks = 0;
  for (auto [w, h] : sizes) {
    const Bitmap source = RandomPicture(rng, w, h);
    for (int32_t orientation : {0, 1}) {
      Bitmap scalar, vector;
      scalar.CopyFrom(source);
      vector.CopyFrom(source);
      EdgeFilterScalar(scalar, orientation);
      EdgeFilterVector(vector, orientation);
      ASSERT_EQ(0, std::memcmp(scalar.GetBits(), vector.GetBits(), static_cast<std::size_t>(w) * 4 * h))
          << w << "x" << h << " orientation " << orientation;
      for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) whiteBlocks += PixelAt(scalar, x, y) != 0;
      }
    }
  }
  // The pictures must exercise white blocks as well as black ones.
  EXPECT_GT(whiteBlocks, 1000);
}

}  // namespace
}  // namespace motes
