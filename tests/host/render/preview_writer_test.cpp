#include "host/render/preview_writer.h"

#include <gtest/gtest.h>
#include <webp/demux.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::ReadFile;
using testing::TempFolder;

// Bitmap keeps its bytes in BGRA order, so blue goes first and red third.
Bitmap Solid(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue) {
  Bitmap image;
  image.Create(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      p[0] = blue;
      p[1] = green;
      p[2] = red;
      p[3] = 255;
    }
  }
  return image;
}

// Every frame of an animated WebP: its RGBA pixels' centre and its end time.
struct DecodedFrame {
  uint8_t centre[4];
  int endMs;
};

// Returns the frames decoded so far, or none, when the decoder cannot start or a step fails, so
// callers must check the count. info is filled only once a decoder exists. The pixels from GetNext
// belong to the decoder and last until its next step, hence the copy of the centre.
std::vector<DecodedFrame> DecodeAll(const std::string& bytes, WebPAnimInfo* info) {
  std::vector<DecodedFrame> frames;
  WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return frames;
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  if (decoder == nullptr) return frames;
  WebPAnimDecoderGetInfo(decoder, info);
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) break;
    DecodedFrame f;
    // Offset of the middle pixel's first byte: on a 960 by 100 canvas, (50 * 960 + 480) * 4 =
    // 193,920.
    const std::size_t centre = (std::size_t{info->canvas_height} / 2 * info->canvas_width + info->canvas_width / 2) * 4;
    std::copy(rgba + centre, rgba + centre + 4, f.centre);
    f.endMs = timestamp;
    frames.push_back(f);
  }
  WebPAnimDecoderDelete(decoder);
  return frames;
}

TEST(PreviewWriterTest, DecodesAsALoopingAnimationAtTheFrameRate) {
  TempFolder dir;
  PreviewWriter preview;
  std::string why;
  // Wider than the preview's limit: scaled down, the aspect kept.
  ASSERT_TRUE(preview.Begin(dir / "p.webp", 1920, 200, 25, 3, &why)) << why;
  EXPECT_EQ(preview.Width(), PreviewWriter::kMaxLongSide);
  EXPECT_EQ(preview.Height(), 100);
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (const auto& c : colours) ASSERT_TRUE(preview.Add(Solid(1920, 200, c[0], c[1], c[2]), &why)) << why;
  EXPECT_FALSE(preview.Add(Solid(10, 10, 0, 0, 0), &why)) << "a frame of another size";
  ASSERT_TRUE(preview.Finish(&why)) << why;
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"p.webp"});

  WebPAnimInfo info{};
  const std::vector<DecodedFrame> frames = DecodeAll(ReadFile(dir / "p.webp"), &info);
  EXPECT_EQ(info.canvas_width, 960u);
  EXPECT_EQ(info.canvas_height, 100u);
  EXPECT_EQ(info.loop_count, 0u) << "loops forever";
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].endMs, 40 * static_cast<int>(i + 1)) << "each frame shows for 1/25 s";
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(frames[i].centre[c], colours[i][c], 12) << "frame " << i << " channel " << c;
  }
}

TEST(PreviewWriterTest, ALongRenderIsSampledEvenlyAndStillPlaysInRealTime) {
  TempFolder dir;
  PreviewWriter preview;
  std::string why;
  // A tall frame: its long side is the height.
  constexpr int64_t kCount = 100000;
  ASSERT_TRUE(preview.Begin(dir / "p.webp", 40, 4000, 25, kCount, &why)) << why;
  EXPECT_EQ(preview.Width(), 9);
  EXPECT_EQ(preview.Height(), PreviewWriter::kMaxLongSide);
  std::vector<int64_t> taken;
  Bitmap frame;
  for (int64_t i = 0; i < kCount; ++i) {
    const bool wanted = preview.WantsNext();
    // Workers ask by index, in any order, which frames to encode.
    ASSERT_EQ(preview.Samples(i), wanted) << i;
    if (wanted) taken.push_back(i);
    // Neighbours differ, so the encoder merges none of them.
    if (wanted || i == 0)
      frame = Solid(40, 4000, static_cast<uint8_t>(i / 400), static_cast<uint8_t>(taken.size() % 2 * 200), 0);
    ASSERT_TRUE(preview.Add(frame, &why)) << why;
  }
  EXPECT_EQ(preview.EncodedFrames(), PreviewWriter::kMaxFrames);
  ASSERT_EQ(taken.size(), static_cast<std::size_t>(PreviewWriter::kMaxFrames));
  EXPECT_EQ(taken.front(), 0);
  for (std::size_t k = 1; k < taken.size(); ++k) {
    const int64_t step = taken[k] - taken[k - 1];
    EXPECT_TRUE(step == kCount / PreviewWriter::kMaxFrames || step == kCount / PreviewWriter::kMaxFrames + 1) << k;
  }
  ASSERT_TRUE(preview.Finish(&why)) << why;
  WebPAnimInfo info{};
  const std::vector<DecodedFrame> frames = DecodeAll(ReadFile(dir / "p.webp"), &info);
  ASSERT_EQ(frames.size(), static_cast<std::size_t>(PreviewWriter::kMaxFrames));
  // Each sampled frame lasts until the next one is due: the whole preview
  // takes as long as the render plays, 100,000 frames at 25 per second.
  EXPECT_EQ(frames.back().endMs, kCount * 40);
  for (std::size_t k = 0; k + 1 < taken.size(); ++k) EXPECT_EQ(frames[k].endMs, taken[k + 1] * 40) << k;
}

TEST(PreviewWriterTest, AFailedOrUnfinishedWriteLeavesNothing) {
  TempFolder dir;
  PreviewWriter preview;
  std::string why;
  EXPECT_FALSE(preview.Begin(dir / "missing/p.webp", 8, 8, 25, 1, &why));
  EXPECT_NE(why.find("missing: no such file"), std::string::npos) << why;
  EXPECT_FALSE(preview.Finish(&why));
  {
    // Written as the frames come, but under the name only once finished:
    // a render that stops half way leaves no preview.
    PreviewWriter half;
    ASSERT_TRUE(half.Begin(dir / "half.webp", 8, 8, 25, 3, &why)) << why;
    ASSERT_TRUE(half.Add(Solid(8, 8, 1, 2, 3), &why)) << why;
    EXPECT_FALSE(half.Finish(&why));
    EXPECT_NE(why.find("2 frames never came"), std::string::npos) << why;
  }
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace motes::host
