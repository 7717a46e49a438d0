/*
 * Checks the built-in images through Make and Knows: each named form is drawn as white with its
 * shape in the alpha, the id chooses the side length, and a name outside the set is refused.
 */
#include "host/scene/resource_images.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(ResourceImagesTest, EveryNameDrawsAWhiteFormInItsAlpha) {
  for (const char* name : {"dot", "star", "flake", "streak"}) {
    Bitmap image;
    ASSERT_TRUE(ResourceImages::Make(name, 0, &image)) << name;
    const int32_t side = ResourceImages::kDefaultSide;
    ASSERT_EQ(image.GetWidth(), side);
    ASSERT_EQ(image.GetHeight(), side);
    const uint8_t* centre = image.PixelAddress(side / 2, side / 2);
    EXPECT_GT(centre[3], 200) << name;
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(image.PixelAddress(0, 0)[3], 0) << name << ": corners are clear";
    // Counting pixels above half alpha catches a blank or a nearly solid image: at a side of 64
    // the count must lie between 102 and 3072.
    int lit = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) lit += image.PixelAddress(x, y)[3] > 128;
    }
    EXPECT_GT(lit, side * side / 40) << name;
    EXPECT_LT(lit, side * side * 3 / 4) << name;
  }
}

TEST(ResourceImagesTest, IdPicksTheSizeWithinLimits) {
  Bitmap image;
  ASSERT_TRUE(ResourceImages::Make("dot", 16, &image));
  EXPECT_EQ(image.GetWidth(), 16);
  // Ids outside the limits fall back to the default side and are not clamped: 513 does not give
  // 512.
  for (int32_t id : {-5, 1, 7, 513, 100000}) {
    ASSERT_TRUE(ResourceImages::Make("dot", id, &image));
    EXPECT_EQ(image.GetWidth(), ResourceImages::kDefaultSide) << id;
  }
}

TEST(ResourceImagesTest, UnknownNamesGiveNothing) {
  Bitmap image;
  EXPECT_FALSE(ResourceImages::Make("Dot", 0, &image));
  EXPECT_FALSE(ResourceImages::Make("", 0, &image));
  EXPECT_FALSE(ResourceImages::Make(nullptr, 0, &image));
  // Three refusals in a row leave the bitmap without pixels.
  EXPECT_EQ(image.GetBits(), nullptr);
  EXPECT_TRUE(ResourceImages::Knows("flake"));
  EXPECT_FALSE(ResourceImages::Knows("snow"));
}

}  // namespace
}  // namespace motes::host
