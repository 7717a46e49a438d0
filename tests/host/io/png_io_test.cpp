#include "host/io/png_io.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/host/host_test_support.h"

namespace motes::host {
namespace {

using testing::FilesIn;
using testing::TempFolder;
using testing::WriteFile;

TEST(PngIoTest, RoundTripKeepsEveryByteIncludingAlpha) {
  TempFolder dir;
  Bitmap image;
  ASSERT_TRUE(image.Create(5, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      p[0] = static_cast<uint8_t>(x * 50);
      p[1] = static_cast<uint8_t>(y * 90);
      p[2] = static_cast<uint8_t>(x * y * 17);
      p[3] = static_cast<uint8_t>(255 - x * 40);
    }
  }
  std::string why;
  ASSERT_TRUE(PngIo::Write(dir / "a.png", image, &why)) << why;
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"a.png"});  // no temporary left
  Bitmap back;
  ASSERT_TRUE(PngIo::Read(dir / "a.png", &back, &why)) << why;
  ASSERT_EQ(back.GetWidth(), 5);
  ASSERT_EQ(back.GetHeight(), 3);
  for (int y = 0; y < 3; ++y) {
    EXPECT_EQ(std::memcmp(back.PixelAddress(0, y), image.PixelAddress(0, y), 20), 0) << "row " << y;
  }
}

TEST(PngIoTest, ReadFailuresSayWhy) {
  TempFolder dir;
  WriteFile(dir / "text.png", "not a png at all");
  // A PNG signature followed by garbage.
  WriteFile(dir / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  struct Case {
    std::string file;
    std::string expect;
  } cases[] = {
      {dir / "missing.png", "cannot open"},
      {dir / "text.png", "not a readable PNG"},
      {dir / "cut.png", "PNG"},
  };
  for (const Case& c : cases) {
    Bitmap image;
    std::string why;
    EXPECT_FALSE(PngIo::Read(c.file, &image, &why)) << c.file;
    EXPECT_NE(why.find(c.expect), std::string::npos) << c.file << ": " << why;
    EXPECT_EQ(image.GetBits(), nullptr);
  }
}

TEST(PngIoTest, AChunkLongerThanTheFileIsRefusedBeforeLibpngAllocatesIt) {
  TempFolder dir;
  Bitmap image;
  ASSERT_TRUE(image.Create(4, 4));
  std::string why;
  ASSERT_TRUE(PngIo::Write(dir / "good.png", image, &why)) << why;
  const std::string good = testing::ReadFile(dir / "good.png");
  // After the signature and IHDR (8 + 25 bytes): a text chunk that says it
  // holds 1.5 GiB, in a file of a few dozen bytes.
  std::string bad = good.substr(0, 33) + std::string("\x60\x00\x00\x00tEXt", 8) + "only a few bytes";
  WriteFile(dir / "bad.png", bad);
  Bitmap out;
  EXPECT_FALSE(PngIo::Read(dir / "bad.png", &out, &why));
  EXPECT_NE(why.find("a chunk runs past the end of the file"), std::string::npos) << why;
  EXPECT_FALSE(PngIo::Decode(bad.data(), bad.size(), &out, &why));
  EXPECT_NE(why.find("a chunk runs past the end of the file"), std::string::npos) << why;
  // The whole file still decodes both ways.
  EXPECT_TRUE(PngIo::Read(dir / "good.png", &out, &why)) << why;
  EXPECT_TRUE(PngIo::Decode(good.data(), good.size(), &out, &why)) << why;
  EXPECT_EQ(out.GetWidth(), 4);
}

TEST(PngIoTest, WriteFailureLeavesNothingBehind) {
  TempFolder dir;
  Bitmap image;
  image.Create(2, 2);
  std::string why;
  EXPECT_FALSE(PngIo::Write(dir / "no/such/folder/a.png", image, &why));
  EXPECT_NE(why.find("cannot create"), std::string::npos) << why;
  Bitmap empty;
  EXPECT_FALSE(PngIo::Write(dir / "empty.png", empty, &why));
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace motes::host
