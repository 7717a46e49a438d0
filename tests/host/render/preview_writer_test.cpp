#include "host/render/preview_writer.h"

#include <gtest/gtest.h>
#include <webp/demux.h>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::ReadFile;
using testing::TempFolder;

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

TEST(PreviewWriterTest, DecodesAsALoopingAnimationAtTheFrameRate) {
  TempFolder dir;
  PreviewWriter preview;
  std::string why;
  // Wider than the preview's limit: scaled down, the aspect kept.
  ASSERT_TRUE(preview.Begin(600, 100, 25, &why)) << why;
  EXPECT_EQ(preview.Width(), PreviewWriter::kMaxWidth);
  EXPECT_EQ(preview.Height(), 80);
  const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  for (const auto& c : colours) ASSERT_TRUE(preview.Add(Solid(600, 100, c[0], c[1], c[2]), &why)) << why;
  EXPECT_FALSE(preview.Add(Solid(10, 10, 0, 0, 0), &why)) << "a frame of another size";
  ASSERT_TRUE(preview.Finish(dir / "p.webp", &why)) << why;
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"p.webp"});

  const std::string bytes = ReadFile(dir / "p.webp");
  WebPData data = {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
  WebPAnimDecoderOptions options;
  ASSERT_TRUE(WebPAnimDecoderOptionsInit(&options));
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  ASSERT_NE(decoder, nullptr);
  WebPAnimInfo info;
  ASSERT_TRUE(WebPAnimDecoderGetInfo(decoder, &info));
  EXPECT_EQ(info.canvas_width, 480u);
  EXPECT_EQ(info.canvas_height, 80u);
  EXPECT_EQ(info.frame_count, 3u);
  EXPECT_EQ(info.loop_count, 0u) << "loops forever";
  int frame = 0;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    ASSERT_TRUE(WebPAnimDecoderGetNext(decoder, &rgba, &timestamp));
    EXPECT_EQ(timestamp, 40 * (frame + 1)) << "each frame shows for 1/25 s";
    const uint8_t* centre = rgba + (40 * 480 + 240) * 4;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], colours[frame][c], 12) << "frame " << frame << " channel " << c;
    ++frame;
  }
  EXPECT_EQ(frame, 3);
  WebPAnimDecoderDelete(decoder);
}

TEST(PreviewWriterTest, AFailedWriteLeavesNothing) {
  TempFolder dir;
  PreviewWriter preview;
  std::string why;
  ASSERT_TRUE(preview.Begin(8, 8, 25, &why));
  ASSERT_TRUE(preview.Add(Solid(8, 8, 1, 2, 3), &why));
  EXPECT_FALSE(preview.Finish(dir / "missing/p.webp", &why));
  EXPECT_NE(why.find("missing/p.webp"), std::string::npos) << why;
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
  PreviewWriter unstarted;
  EXPECT_FALSE(unstarted.Finish(dir / "q.webp", &why));
}

}  // namespace
}  // namespace motes::host
