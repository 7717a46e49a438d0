#include "host/serve/frame_encoder.h"

#include <gtest/gtest.h>

#include "tests/host/serve/serve_test_support.h"

namespace motes::host {
namespace {

// The page must show exactly what a render writes: every byte survives,
// alpha included where the frame has any, and a stride wider than the row.
TEST(FrameEncoderTest, EveryPixelSurvivesOpaqueOrNot) {
  for (const bool transparent : {false, true}) {
    Bitmap frame;
    ASSERT_TRUE(frame.Create(37, 11));
    for (int32_t y = 0; y < 11; ++y) {
      for (int32_t x = 0; x < 37; ++x) {
        uint8_t* p = frame.PixelAddress(x, y);
        p[0] = static_cast<uint8_t>(x * 7);
        p[1] = static_cast<uint8_t>(y * 23);
        p[2] = static_cast<uint8_t>(x * y);
        // Straight alpha: colour under a transparent pixel is kept too.
        p[3] = transparent ? static_cast<uint8_t>((x + y) * 9) : 255;
      }
    }
    std::string png, why;
    ASSERT_TRUE(FrameEncoder::Encode(frame, &png, &why)) << why;
    EXPECT_EQ(testing::Pixels(png), testing::Pixels(frame)) << "transparent " << transparent;
    // Opaque frames are written without alpha (colour type 2 at byte 25).
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25], transparent ? 6 : 2);
  }
  Bitmap empty;
  std::string png, why;
  EXPECT_FALSE(FrameEncoder::Encode(empty, &png, &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace motes::host
