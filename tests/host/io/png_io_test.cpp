/*
 * Checks that pixels and metadata survive the trip through PNG, and that bad input is refused with
 * a reason. The usual path is a Bitmap filled with a known pattern, then Encode or Write, then
 * Decode or Read into a second Bitmap, then a comparison row by row. Going through PixelAddress
 * for each row avoids assuming that rows lie back to back in memory. Where the file format itself
 * matters, the tests look at the raw bytes, as ChunkTypes does.
 */
#include "host/io/png_io.h"

#include <cstring>
#include <gtest/gtest.h>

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
      // No value here exceeds 255, and each channel follows its own formula, so swapped channels
      // or rows would show. Alpha runs from 255 down to 95, so colours scaled by alpha on the way
      // would come back changed.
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
    // 20 bytes are one row: 5 pixels of 4 bytes.
    EXPECT_EQ(std::memcmp(back.PixelAddress(0, y), image.PixelAddress(0, y), 20), 0) << "row " << y;
  }
}

TEST(PngIoTest, EveryCompressionLevelKeepsEveryByte) {
  // Smooth gradients with a little noise and varying alpha, as frames are.
  Bitmap image;
  ASSERT_TRUE(image.Create(97, 61));
  uint32_t noise = 1;
  for (int y = 0; y < 61; ++y) {
    for (int x = 0; x < 97; ++x) {
      // The generator wraps at 32 bits and starts from a fixed seed, so the image, and with it the
      // sizes compared below, is the same on each run.
      noise = noise * 1664525u + 1013904223u;
      uint8_t* p = image.PixelAddress(x, y);
      // The top two bits add 0 to 3 here and the top three add 0 to 7 to the third channel. The
      // high bits are used because the low bits of such a generator repeat after short cycles.
      p[0] = static_cast<uint8_t>(x * 2 + (noise >> 30));
      p[1] = static_cast<uint8_t>(y * 4);
      p[2] = static_cast<uint8_t>((x + y) * 3 + (noise >> 29));
      p[3] = static_cast<uint8_t>(x < 40 ? 255 : 255 - y * 3);
    }
  }
  std::vector<std::size_t> sizes;
  // The loop goes one level past each end of the range to see that such levels are accepted and
  // clamped.
  for (int level = PngIo::kMinCompression - 1; level <= PngIo::kMaxCompression + 1; ++level) {
    SCOPED_TRACE(level);
    std::vector<uint8_t> png;
    std::string why;
    ASSERT_TRUE(PngIo::Encode(image, level, &png, &why)) << why;
    // 8-bit RGBA: bit depth and colour type 6 in the header.
    ASSERT_GT(png.size(), 26u);
    // The header's last fields start at byte 24: 8 of signature, 4 of length, 4 of type, then 4
    // each for width and height.
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    Bitmap back;
    ASSERT_TRUE(PngIo::Decode(png.data(), png.size(), &back, &why)) << why;
    for (int y = 0; y < 61; ++y) ASSERT_EQ(std::memcmp(back.PixelAddress(0, y), image.PixelAddress(0, y), 97 * 4), 0);
    sizes.push_back(png.size());
  }
  // Levels outside the range are held to it.
  const std::size_t top = sizes.size() - 2;
  // The first entry belongs to the level below the minimum, so every index is one higher than its
  // level, and sizes[1] is level 0.
  EXPECT_EQ(sizes.front(), sizes[1]);
  EXPECT_EQ(sizes.back(), sizes[top]);
  const std::size_t stored = sizes[1], fast = sizes[1 + PngIo::kDefaultCompression], hardest = sizes[top];
  // The raw pixels take 97 * 61 * 4 = 23668 bytes, and a stored file adds its headers to that.
  EXPECT_GE(stored, 97u * 61 * 4) << "level 0 stores";
  // Both levels must save at least a quarter. Their sizes are not compared with each other, so the
  // test does not depend on a harder level winning on this image.
  EXPECT_LT(fast, stored * 3 / 4);
  EXPECT_LT(hardest, stored * 3 / 4);
}

// The chunks of a file, in order, by type.
std::vector<std::string> ChunkTypes(const std::vector<uint8_t>& png) {
  std::vector<std::string> types;
  // Starts after the 8-byte signature. A chunk has 12 bytes besides its data (length, type and
  // CRC), so the condition keeps the reads of length and type inside the buffer, and an empty
  // chunk such as IEND still counts.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    // Lengths are big-endian. The first byte is widened before its shift, because 24 bits up it
    // could reach the sign bit of an int.
    const std::size_t length = (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
    at += 12 + length;
  }
  return types;
}

TEST(PngIoTest, OpaqueImagesAreRgbUnlessAlphaIsAskedForAndDecodeTheSame) {
  Bitmap image;
  ASSERT_TRUE(image.Create(7, 5));
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      uint8_t* p = image.PixelAddress(x, y);
      p[0] = static_cast<uint8_t>(x * 30);
      p[1] = static_cast<uint8_t>(y * 50);
      p[2] = static_cast<uint8_t>(x ^ y);
      // Every pixel is opaque, which is what lets the encoder drop the alpha channel.
      p[3] = 255;
    }
  }
  struct Case {
    bool keepAlpha;
    // In PNG, colour type 2 is RGB and 6 is RGBA.
    uint8_t colourType;
  } cases[] = {{false, 2}, {true, 6}};
  for (const Case& c : cases) {
    for (int level : {0, 1, PngIo::kDefaultCompression, 6, PngIo::kMaxCompression}) {
      SCOPED_TRACE(std::to_string(c.keepAlpha) + " level " + std::to_string(level));
      PngMetadata metadata;
      metadata.alpha = c.keepAlpha;
      std::vector<uint8_t> png;
      std::string why;
      ASSERT_TRUE(PngIo::Encode(image, level, metadata, &png, &why)) << why;
      EXPECT_EQ(png[25], c.colourType);
      Bitmap back;
      PngMetadata read;
      ASSERT_TRUE(PngIo::Decode(png.data(), png.size(), &back, &why, &read)) << why;
      EXPECT_EQ(read.alpha, c.keepAlpha);
      // 28 bytes are 7 pixels of 4, also for an RGB file: the decoder must fill in alpha as 255
      // for the rows to match.
      for (int y = 0; y < 5; ++y) ASSERT_EQ(std::memcmp(back.PixelAddress(0, y), image.PixelAddress(0, y), 28), 0);
    }
  }
}

TEST(PngIoTest, FilesSayTheyAreSrgbAndCarryTheirAspectAndTexts) {
  TempFolder dir;
  Bitmap image;
  ASSERT_TRUE(image.Create(3, 2));
  PngMetadata metadata;
  metadata.pixelAspect = 0.9;  // NTSC DV: 10 pixels across for every 9 down
  // The last text holds a letter outside ASCII, in UTF-8, and is the one expected as iTXt below;
  // the two plain ones become tEXt.
  metadata.text = {{"Scene", "fireworks.xml"}, {"Frame", "42"}, {"Title", "f\xc3\xa9te"}};
  std::string why;
  ASSERT_TRUE(PngIo::Write(dir / "a.png", image, &why, nullptr, PngIo::kDefaultCompression, metadata)) << why;
  const std::string file = testing::ReadFile(dir / "a.png");
  const std::vector<uint8_t> png(file.begin(), file.end());
  // The order counts: PNG requires the colour chunks and pHYs to come before the image data.
  EXPECT_EQ(ChunkTypes(png),
            (std::vector<std::string>{"IHDR", "sRGB", "gAMA", "cHRM", "pHYs", "tEXt", "tEXt", "iTXt", "IDAT", "IEND"}));
  Bitmap back;
  PngMetadata read;
  ASSERT_TRUE(PngIo::Read(dir / "a.png", &back, &why, &read)) << why;
  EXPECT_DOUBLE_EQ(read.pixelAspect, 0.9);
  EXPECT_EQ(read.text, metadata.text);
  ASSERT_NE(read.Text("Frame"), nullptr);
  EXPECT_EQ(*read.Text("Frame"), "42");
  EXPECT_EQ(read.Text("Nothing"), nullptr);
  // A pHYs chunk stores whole numbers, so the ratio has to become a fraction. Neither 0.9 nor 4/3
  // is exact in binary, so the terms must come from the nearest small fraction: 9 to 10, and 4 to
  // 3.
  EXPECT_EQ(PngIo::AspectTerms(0.9), (std::pair<uint32_t, uint32_t>{9, 10}));
  EXPECT_EQ(PngIo::AspectTerms(4.0 / 3.0), (std::pair<uint32_t, uint32_t>{4, 3}));

  // A damaged text chunk (its CRC no longer matches) is left out; the
  // pixels still decode.
  std::vector<uint8_t> damaged = png;
  // `png` is a byte copy of `file`, so an offset found in one holds in the other. The word can be
  // found because tEXt data is not compressed.
  const std::size_t at = file.find("fireworks");
  damaged[at] = 'F';
  ASSERT_TRUE(PngIo::Decode(damaged.data(), damaged.size(), &back, &why, &read)) << why;
  EXPECT_EQ(read.Text("Scene"), nullptr);
  EXPECT_NE(read.Text("Frame"), nullptr);
  // A keyword the format does not allow is refused.
  metadata.text = {{" padded", "x"}};
  std::vector<uint8_t> refused;
  EXPECT_FALSE(PngIo::Encode(image, 2, metadata, &refused, &why));
  EXPECT_NE(why.find("not a PNG text keyword"), std::string::npos) << why;
}

TEST(PngIoTest, ReadFailuresSayWhy) {
  TempFolder dir;
  WriteFile(dir / "text.png", "not a png at all");
  // A PNG signature followed by garbage.
  WriteFile(dir / "cut.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  // The third file stops right after the IHDR type, so its header has a length but no data.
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
    // A failed read must leave the bitmap without pixels, so a caller cannot take a partial
    // picture for a whole one.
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
  // The same bitmap goes through the failed reads and then the good ones, so a failure must leave
  // it usable.
  Bitmap out;
  EXPECT_FALSE(PngIo::Read(dir / "bad.png", &out, &why));
  EXPECT_NE(why.find("a chunk runs past the end of the file"), std::string::npos) << why;
  // Read and Decode are separate ways in, from a file and from memory, and each must check chunk
  // lengths.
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
  // A bitmap that was never created has no pixels to write.
  Bitmap empty;
  EXPECT_FALSE(PngIo::Write(dir / "empty.png", empty, &why));
  // Covers both failures: neither a target nor a temporary was left, and the missing folders were
  // not created.
  EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

}  // namespace
}  // namespace motes::host
