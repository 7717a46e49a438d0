// The video encoder: what it writes decodes again (with the same libraries)
// to the frames it was given, in their number, size, rate, pixel aspect,
// codec and pixel format, within each codec's loss (the least PSNR stated
// per case); it refuses what it cannot write, and a file it could not
// finish leaves nothing under the target's name.
#include "host/render/video_encoder.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "tests/host/host_test_support.h"
#include "tests/host/video_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::TempFolder;

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr int kFrames = 12;

// Frame k of a small animation: a soft gradient with a bright disc moving
// across it; when transparent, clear at the left, opaque at the right,
// with the disc opaque wherever it is.
Bitmap Frame(int k, bool transparent) {
  Bitmap image;
  image.Create(kWidth, kHeight);
  const double cx = 10.0 + 3.5 * k, cy = 24.0;
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      const double d = std::hypot(x - cx, y - cy);
      const double disc = std::clamp(8.0 - d, 0.0, 1.0);
      p[0] = static_cast<uint8_t>(60 + 2 * y + disc * 120);
      p[1] = static_cast<uint8_t>(40 + 2 * x * disc + 30);
      p[2] = static_cast<uint8_t>(30 + 3 * x + disc * 60);
      const int alpha = transparent ? std::clamp((x - 16) * 8, 0, 255) : 255;
      p[3] = static_cast<uint8_t>(std::max(alpha, static_cast<int>(disc * 255)));
    }
  }
  return image;
}

TEST(VideoEncoderTest, EveryFormatDecodesToItsFramesWithinTheCodecsLoss) {
  TempFolder dir;
  struct Case {
    std::string name;
    bool transparent;
    std::string codec;
    std::string pixelFormat;
    double colourPsnr;  // the least over frames and channels, in dB
    double alphaPsnr;   // 0: no alpha kept
  } cases[] = {
      {"a.mp4", false, "h264", "yuv420p", 33, 0},
      {"a.webm", false, "vp9", "yuv420p", 32, 0},
      {"t.webm", true, "vp9", "yuva420p", 32, 38},
      // ProRes is written at 10 bits and decoded at 12.
      {"a.mov", false, "prores", "yuv444p12le", 50, 0},
      {"t.mov", true, "prores", "yuva444p12le", 50, 48},
      {"a.gif", false, "gif", "bgra", 34, 0},
      {"t.gif", true, "gif", "bgra", 34, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VideoEncoder encoder;
    VideoEncoder::Settings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = 30;
    settings.pixelAspect = 0.9;
    settings.transparent = c.transparent;
    std::string why;
    const std::string path = dir / c.name;
    ASSERT_TRUE(encoder.Open(path, settings, &why)) << why;
    for (int k = 0; k < kFrames; ++k) {
      VideoPicture picture;
      ASSERT_TRUE(encoder.Convert(Frame(k, c.transparent), &picture, &why)) << why;
      ASSERT_TRUE(encoder.Add(std::move(picture), &why)) << why;
    }
    EXPECT_FALSE(std::filesystem::exists(path)) << "nothing under the name before Finish";
    ASSERT_TRUE(encoder.Finish(&why)) << why;
    const testing::DecodedVideo video = testing::DecodeVideo(path);
    ASSERT_TRUE(video.ok) << video.error;
    EXPECT_EQ(video.codec, c.codec);
    EXPECT_EQ(video.pixelFormat, c.pixelFormat);
    EXPECT_EQ(video.width, kWidth);
    EXPECT_EQ(video.height, kHeight);
    ASSERT_EQ(video.frames.size(), static_cast<std::size_t>(kFrames));
    if (c.codec != "gif") {
      EXPECT_EQ(av_q2d(video.frameRate), 30.0);
    }
    // 9:10 as near as the container says it: GIF in 64ths, WebM and MP4
    // as a display width in whole pixels; H.264 exactly in its bitstream.
    EXPECT_NEAR(av_q2d(video.sampleAspect), 0.9, c.codec == "gif" ? 1.0 / 64 : 0.5 / kWidth)
        << video.sampleAspect.num << ":" << video.sampleAspect.den;
    if (c.codec == "h264" || c.codec == "prores") {
      EXPECT_EQ(av_q2d(c.codec == "h264" ? video.frameAspect : video.sampleAspect), 0.9);
    }
    double colour = 99, alpha = 99;
    for (int k = 0; k < kFrames; ++k) {
      const Bitmap source = Frame(k, c.transparent);
      colour = std::min(colour, testing::ColourPsnr(video.frames[k], source));
      alpha = std::min(alpha, testing::Psnr(video.frames[k], source, 3));
      if (c.codec == "gif" && c.transparent) {
        // One bit: clear below half, opaque from there.
        int wrong = 0;
        for (int32_t y = 0; y < kHeight; ++y) {
          for (int32_t x = 0; x < kWidth; ++x) {
            const uint8_t want = source.PixelAddress(x, y)[3] < 128 ? 0 : 255;
            wrong += video.frames[k][(static_cast<std::size_t>(y) * kWidth + x) * 4 + 3] != want;
          }
        }
        EXPECT_EQ(wrong, 0) << "frame " << k;
      }
    }
    std::printf("%s: colour %.1f dB, alpha %.1f dB\n", c.name.c_str(), colour, alpha);
    EXPECT_GE(colour, c.colourPsnr);
    if (c.alphaPsnr > 0) {
      EXPECT_GE(alpha, c.alphaPsnr);
    }
  }
  EXPECT_EQ(FilesIn(dir.Path()).size(), std::size(cases)) << "no temporaries left";
}

}  // namespace
}  // namespace motes::host
