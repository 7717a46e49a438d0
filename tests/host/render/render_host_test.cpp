/*
 * Checks the host that effects load images from and ask about the frame, timing and random
 * numbers. Names are resolved against the media folder, each successful load is counted as handed
 * out and each accepted release as given back, and CheckBalance compares the two. The fixture
 * points a new host at an empty temporary folder for each test.
 */
#include "host/render/render_host.h"

#include <gtest/gtest.h>

#include "host/io/png_io.h"
#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::TempFolder;

// Returns void because the ASSERT macros return from the function they stand in. A failure here
// ends the helper only; the calling test goes on.
void WriteImage(const std::string& path, int32_t width, int32_t height) {
  Bitmap image;
  ASSERT_TRUE(image.Create(width, height));
  // A single marked channel value, which lets a test see that the pixels were really read from the
  // file.
  image.PixelAddress(0, 0)[2] = 200;
  std::string why;
  ASSERT_TRUE(PngIo::Write(path, image, &why)) << why;
}

// The folder is declared before the host, so it is destroyed after it and outlives the host's use
// of it.
class RenderHostTest : public ::testing::Test {
 protected:
  void SetUp() override { host.SetMediaFolder(dir.Path().string()); }
  TempFolder dir;
  RenderHost host;
};

TEST_F(RenderHostTest, MediaFolderEndsInASeparatorAndResolvesRelativeNames) {
  EXPECT_EQ(WideToUtf8(host.GetMediaFolder()), dir.Path().string() + "/");
  EXPECT_EQ(host.Resolve("a.png"), dir / "a.png");
  // A backslash in a scene's name counts as a folder separator, and an absolute path below
  // bypasses the media folder.
  EXPECT_EQ(host.Resolve("sub\\a.png"), dir / "sub/a.png");
  EXPECT_EQ(host.Resolve("/abs/a.png"), "/abs/a.png");
}

TEST_F(RenderHostTest, EveryLoadFormFindsTheFileAndHandsOutItsOwnCopy) {
  WriteImage(dir / "a.png", 3, 2);
  // Windows-1252 0xE9 is U+00E9; the file name on disk is UTF-8.
  WriteImage(dir / "caf\xc3\xa9.png", 4, 4);
  Bitmap* wide = host.LoadImageWide(u"a.png");
  Bitmap* narrow = host.LoadImageNarrow("caf\xe9.png");
  Bitmap* plain = host.LoadImage((dir / "a.png").c_str());
  Bitmap* again = host.LoadImageWide(u"a.png");
  ASSERT_NE(wide, nullptr);
  ASSERT_NE(narrow, nullptr);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(wide->GetWidth(), 3);
  EXPECT_EQ(narrow->GetWidth(), 4);
  EXPECT_EQ(wide->PixelAddress(0, 0)[2], 200);
  EXPECT_NE(wide, again);
  // Distinct Bitmap objects could still share one pixel buffer, so the buffers are compared as
  // well.
  EXPECT_NE(wide->GetBits(), again->GetBits()) << "no image is shared between objects";
  EXPECT_EQ(host.HandedOut(), 4);
  std::string message;
  EXPECT_FALSE(host.CheckBalance(&message));
  host.ReleaseImageWide(wide);
  host.ReleaseImageWide(narrow);
  host.ReleaseImage(plain);
  host.ReleaseImageWide(again);
  // Releasing null is accepted and not counted: five release calls, four images given back.
  host.ReleaseImageWide(nullptr);
  EXPECT_EQ(host.GivenBack(), 4);
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

TEST_F(RenderHostTest, ResourceImagesCountLikeFiles) {
  Bitmap* dot = host.LoadImageResource("dot", 20);
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->GetWidth(), 20);
  // A failed load hands nothing out, so the single release of `dot` is enough to balance.
  EXPECT_EQ(host.LoadImageResource("nothing", 0), nullptr);
  ASSERT_EQ(host.FailedLoadCount(), 1u);
  EXPECT_EQ(host.FailedLoads()[0].name, "nothing");
  host.ReleaseImageWide(dot);
  std::string message;
  EXPECT_TRUE(host.CheckBalance(&message)) << message;
}

TEST_F(RenderHostTest, FailedLoadsAreRecordedWithTheFileAndReason) {
  EXPECT_EQ(host.LoadImageWide(u"missing.png"), nullptr);
  EXPECT_EQ(host.LoadImage("also-missing.png"), nullptr);
  ASSERT_EQ(host.FailedLoadCount(), 2u);
  // The record holds the resolved path, not the bare name the caller passed.
  EXPECT_EQ(host.FailedLoads()[0].path, dir / "missing.png");
  EXPECT_NE(host.FailedLoads()[0].reason.find("cannot open"), std::string::npos);
  EXPECT_EQ(host.HandedOut(), 0);
}

TEST_F(RenderHostTest, TheBalanceCatchesLostDoubleAndCrossedReleases) {
  WriteImage(dir / "a.png", 1, 1);
  Bitmap* lost = host.LoadImageWide(u"a.png");
  ASSERT_NE(lost, nullptr);
  std::string message;
  ASSERT_FALSE(host.CheckBalance(&message));
  EXPECT_NE(message.find("1 never given back"), std::string::npos) << message;

  // Given back through the other family's release: refused, not deleted.
  Bitmap* plain = host.LoadImage("a.png");
  // The refused image stays handed out, so the right release can still take it on the next line
  // but one.
  host.ReleaseImageWide(plain);
  EXPECT_EQ(host.ForeignReleases(), 1);
  host.ReleaseImage(plain);
  // Twice.
  host.ReleaseImage(plain);
  EXPECT_EQ(host.ForeignReleases(), 2);
  Bitmap stranger;
  host.ReleaseImageWide(&stranger);
  EXPECT_EQ(host.ForeignReleases(), 3);
  // Now each image is back, yet the balance still fails: the three refused releases count against
  // it by themselves.
  host.ReleaseImageWide(lost);
  EXPECT_FALSE(host.CheckBalance(&message));
  EXPECT_NE(message.find("3 releases of images not handed out"), std::string::npos) << message;
}

TEST_F(RenderHostTest, FrameAndFixedAnswers) {
  ASSERT_TRUE(host.SetFrameSize(64, 32));
  host.SetFrameRate(30);
  host.SetTimeBase(60);
  host.SetRenderMode(1);
  uint8_t* bits = nullptr;
  int32_t w = 0, h = 0, stride = 0;
  host.GetFrameBuffer(&bits, &w, &h, &stride);
  EXPECT_EQ(bits, host.Frame().GetBits());
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 32);
  // 64 pixels of 4 bytes each make 256 bytes a row.
  EXPECT_EQ(stride, 256);
  EXPECT_EQ(host.GetFrameRate(), 30);
  EXPECT_EQ(host.GetTimeBase(), 60);
  // Setting the time base to 60 leaves the default at 30.
  EXPECT_EQ(host.GetDefaultTimeBase(), 30);
  EXPECT_EQ(host.GetRenderMode(), 1);
  int32_t a = 0, b = 0;
  // Only the ratio matters: equal terms mean square pixels.
  host.GetPixelAspect(&a, &b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(host.GetScaleFactor(0), 1.0f);
  EXPECT_EQ(host.GetScaleFactor(2), 1.0f);
  EXPECT_EQ(host.GetOpacity(), 256);
  EXPECT_EQ(host.GetQuality(), 3);
  EXPECT_EQ(host.GetFrameStep(), 1.0f);
  EXPECT_TRUE(host.IsAnalysisEnabled());
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  // Level 3 or more must be reported exactly when the processor has SSSE3, so the check holds on
  // machines with and without it.
  EXPECT_EQ(host.GetSimdLevel() >= 3, __builtin_cpu_supports("ssse3") != 0);
#endif
}

TEST_F(RenderHostTest, ResetRandomReplaysTheSeededStream) {
  host.SetSeed(42);
  const float a = host.Random(), b = host.RandomBelowOne();
  host.ResetRandom();
  // The two draws are repeated in their first order, since both advance the host's random stream.
  EXPECT_EQ(host.Random(), a);
  EXPECT_EQ(host.RandomBelowOne(), b);
}

}  // namespace
}  // namespace motes::host
