#include "host/render/background.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(BackgroundTest, ColourFillsTheFrameInFrameByteOrder) {
  Background background;
  const uint8_t rgba[4] = {10, 20, 30, 40};
  ASSERT_TRUE(background.Build(3, 2, rgba, Bitmap()));
  Bitmap frame;
  frame.Create(3, 2);
  background.Fill(frame);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = frame.PixelAddress(x, y);
      EXPECT_EQ(p[0], 30);
      EXPECT_EQ(p[1], 20);
      EXPECT_EQ(p[2], 10);
      EXPECT_EQ(p[3], 40);
    }
  }
}

TEST(BackgroundTest, ImageIsStretchedOverTheColour) {
  // 2 x 1: an opaque white pixel and a clear one, stretched to 8 x 4 over
  // opaque blue.
  Bitmap image;
  image.Create(2, 1);
  uint8_t* white = image.PixelAddress(0, 0);
  white[0] = white[1] = white[2] = white[3] = 255;
  Background background;
  const uint8_t blue[4] = {0, 0, 255, 255};
  ASSERT_TRUE(background.Build(8, 4, blue, image));
  const Bitmap& p = background.Picture();
  const uint8_t* left = p.PixelAddress(0, 2);
  const uint8_t* right = p.PixelAddress(7, 2);
  EXPECT_EQ(left[2], 255) << "white on the left";
  EXPECT_EQ(left[0], 255);
  EXPECT_EQ(right[2], 0) << "the clear half shows the blue";
  EXPECT_EQ(right[0], 255);
  EXPECT_EQ(right[3], 255);
  // In between, a blend: red rises from right to left.
  EXPECT_GT(p.PixelAddress(3, 2)[2], p.PixelAddress(5, 2)[2]);
}

}  // namespace
}  // namespace motes::host
