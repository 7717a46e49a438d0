/*
 * Checks how a printf-style pattern turns frame numbers into PNG names and back, and which
 * patterns Set refuses.
 */
#include "host/render/frame_pattern.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(FramePatternTest, NamesAndRecognisesFrames) {
  FramePattern pattern;
  EXPECT_EQ(pattern.Name(7), "frame_00007.png");
  std::string error;
  ASSERT_TRUE(pattern.Set("shot%%_%04d.png", &error)) << error;
  EXPECT_EQ(pattern.Name(12), "shot%_0012.png");
  // Four digits are a minimum width: 123456 needs six and is written whole.
  EXPECT_EQ(pattern.Name(123456), "shot%_123456.png");
  int32_t n = -1;
  EXPECT_TRUE(pattern.Match("shot%_0012.png", &n));
  EXPECT_EQ(n, 12);
  // Match wants the full padding, so 12 without its zeros fails.
  for (const char* other : {"shot%_12.png", "shot%_0012.png.part", "shot%_00a2.png", "frame_00012.png"}) {
    EXPECT_FALSE(pattern.Match(other, &n)) << other;
  }
  for (const char* bad : {"frame.png", "a%d_%d.png", "sub/%05d.png", "frame_%05d.jpg", "frame_%s.png"}) {
    EXPECT_FALSE(pattern.Set(bad, &error)) << bad;
  }
  EXPECT_EQ(pattern.Text(), "shot%%_%04d.png") << "a refused pattern changes nothing";
}

}  // namespace
}  // namespace motes::host
