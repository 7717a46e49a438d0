/*
 * Pins down the recording host's behaviour: draws that replay after a reset, image copies counted
 * from load to release, and a frame buffer that can report nothing. Each test builds its own
 * hosts, so no state passes between them.
 */
#include "tests/support/recording_host.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace motes::testing {
namespace {

TEST(RecordingHostTest, ScriptedThenSeededRandomNumbersRestartOnReset) {
  RecordingHost host;
  host.Seed(42);
  host.ScriptRandom({0.25f, 1.0f});
  EXPECT_EQ(host.Random(), 0.25f);
  EXPECT_EQ(host.RandomBelowOne(), 1.0f);  // scripts are handed out as given
  std::vector<float> drawn;
  for (int i = 0; i < 1000; ++i) {
    const float r = host.Random();
    const float b = host.RandomBelowOne();
    ASSERT_GE(r, 0.0f);
    ASSERT_LE(r, 1.0f);
    ASSERT_GE(b, 0.0f);
    ASSERT_LT(b, 1.0f);
    drawn.push_back(r);
    drawn.push_back(b);
  }
  // Two scripted draws plus 1000 rounds of two make 2002; scripted draws count as well.
  EXPECT_EQ(host.randomCount, 2002);
  host.ResetRandom();
  EXPECT_EQ(host.Random(), 0.25f);
  EXPECT_EQ(host.Random(), 1.0f);
  for (std::size_t i = 0; i < 10; ++i) {
    // drawn holds Random and RandomBelowOne results in turn, so the replay has to call them in the
    // same turn to match.
    EXPECT_EQ(i % 2 == 0 ? host.Random() : host.RandomBelowOne(), drawn[i]);
  }
  RecordingHost other;
  other.Seed(43);
  RecordingHost same;
  same.Seed(42);
  EXPECT_NE(other.Random(), same.Random());
}

TEST(RecordingHostTest, ImagesAreFreshCopiesCountedUntilGivenBack) {
  RecordingHost host;
  host.AddImage("spark.png", 2, 3, 0x80FF0000u);
  host.mediaFolder = u"/media/";
  Bitmap* a = host.LoadImageWide(u"spark.png");
  Bitmap* b = host.LoadImageNarrow("spark.png");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GetWidth(), 2);
  uint32_t pixel = 0;
  // Column 1, row 2 is the last pixel of the 2 by 3 image, so this shows that the fill reached the
  // far corner.
  std::memcpy(&pixel, a->PixelAddress(1, 2), 4);
  EXPECT_EQ(pixel, 0x80FF0000u);
  EXPECT_EQ(host.LoadImage("missing.png"), nullptr);
  EXPECT_EQ(host.LoadImageResource("none", 3), nullptr);
  EXPECT_EQ(host.loadCount, 2);
  EXPECT_EQ(host.failedLoadCount, 2);
  EXPECT_EQ(host.loadLog, (std::vector<std::string>{"spark.png", "spark.png", "missing.png", "resource:none:3"}));
  EXPECT_EQ(host.Outstanding(), 2);
  host.ReleaseImageWide(a);
  host.ReleaseImageWide(nullptr);
  EXPECT_EQ(host.Outstanding(), 1);
  EXPECT_EQ(host.releaseCount, 1);
  EXPECT_FALSE(host.badRelease);
  // The second release only looks the pointer up, so the image is not deleted again and
  // releaseCount stays at 1.
  host.ReleaseImage(a);  // twice
  EXPECT_TRUE(host.badRelease);
  EXPECT_EQ(host.releaseCount, 1);
  EXPECT_EQ(WideString(host.GetMediaFolder()), u"/media/");
  // b is still out; the host frees it at its end.
}

TEST(RecordingHostTest, FrameBufferAndNotifications) {
  RecordingHost host;
  host.SetFrameSize(16, 8);
  uint8_t* bits = nullptr;
  int32_t w = 0, h = 0, stride = 0;
  host.GetFrameBuffer(&bits, &w, &h, &stride);
  EXPECT_EQ(bits, host.Frame().GetBits());
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 8);
  // Sixteen pixels of 4 bytes each.
  EXPECT_EQ(stride, 64);
  host.ClearFrameBuffer();
  host.GetFrameBuffer(&bits, &w, &h, &stride);
  EXPECT_EQ(bits, nullptr);
  EXPECT_EQ(w, 0);
  host.GetFrameSize(&w, &h);
  EXPECT_EQ(h, 0);
  host.SetModified(1);
  host.SetModified(1);
  host.SetHostFlag(1);
  host.RequestHostFeature(3);
  EXPECT_EQ(host.modifiedCount, 2);
  EXPECT_EQ(host.hostFlags, (std::vector<int32_t>{1}));
  EXPECT_EQ(host.featureRequests, (std::vector<int32_t>{3}));
  // Index 7 lies outside 0 to 2, which answers 1.0.
  EXPECT_EQ(host.GetScaleFactor(7), 1.0f);
  EXPECT_NE(TestOwner(), nullptr);
}

}  // namespace
}  // namespace motes::testing
