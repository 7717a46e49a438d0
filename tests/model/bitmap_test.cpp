// Storage of images: creation, attaching, copying. The pixel operations
// have tests of their own.
#include "model/bitmap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace motes {
namespace {

void Fill(Bitmap& b, uint8_t seed) {
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    for (int32_t x = 0; x < b.GetWidth(); ++x) {
      uint8_t* p = b.PixelAddress(x, y);
      for (int c = 0; c < 4; ++c) p[c] = static_cast<uint8_t>(seed + x * 7 + y * 13 + c);
    }
  }
}

bool SamePixels(const Bitmap& a, const Bitmap& b) {
  if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight()) return false;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    if (std::memcmp(a.PixelAddress(0, y), b.PixelAddress(0, y), static_cast<std::size_t>(a.GetWidth()) * 4) != 0) {
      return false;
    }
  }
  return true;
}

TEST(BitmapTest, CreateGivesZeroedPackedPixelsOrAnEmptyImage) {
  Bitmap b;
  EXPECT_EQ(b.GetBits(), nullptr);
  ASSERT_TRUE(b.Create(3, 2));
  EXPECT_EQ(b.GetWidth(), 3);
  EXPECT_EQ(b.GetHeight(), 2);
  EXPECT_EQ(b.GetStride(), 12);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(b.GetBits()[i], 0);
  EXPECT_EQ(b.PixelAddress(2, 1), b.GetBits() + 12 + 8);
  for (const auto& [w, h] :
       {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 5}, std::pair{1 << 30, 1}, std::pair{1 << 20, 1 << 20}}) {
    EXPECT_FALSE(b.Create(w, h)) << w << " x " << h;
    EXPECT_EQ(b.GetBits(), nullptr);
    EXPECT_EQ(b.GetWidth(), 0);
    EXPECT_EQ(b.GetStride(), 0);
  }
}

TEST(BitmapTest, AttachRefersToForeignPixels) {
  std::vector<uint8_t> pixels(4 * 16 * 3, 9);
  Bitmap b;
  b.Attach(pixels.data(), 3, 4, 16);
  EXPECT_EQ(b.GetBits(), pixels.data());
  EXPECT_EQ(b.GetStride(), 16);
  b.PixelAddress(1, 2)[0] = 77;
  EXPECT_EQ(pixels[2 * 16 + 4], 77);
  // An attached copy refers to the same pixels.
  Bitmap shared(b);
  EXPECT_EQ(shared.GetBits(), pixels.data());
  b.Attach(nullptr, 3, 4, 16);
  EXPECT_EQ(b.GetBits(), nullptr);
  EXPECT_EQ(b.GetWidth(), 0);
  b.Attach(pixels.data(), 0, 4, 16);
  EXPECT_EQ(b.GetBits(), nullptr);
}

TEST(BitmapTest, CopiesOwnTheirPixels) {
  std::vector<uint8_t> pixels(5 * 20, 0);
  Bitmap attached;
  attached.Attach(pixels.data(), 4, 5, 20);
  Fill(attached, 3);
  Bitmap copy;
  ASSERT_TRUE(copy.CopyFrom(attached));
  EXPECT_NE(copy.GetBits(), pixels.data());
  EXPECT_EQ(copy.GetStride(), 16);
  EXPECT_TRUE(SamePixels(copy, attached));
  pixels[0] ^= 0xFF;
  EXPECT_FALSE(SamePixels(copy, attached));

  Bitmap owned;
  ASSERT_TRUE(owned.Create(6, 2));
  Fill(owned, 50);
  owned.SetSmoothing(true);
  Bitmap second(owned);
  EXPECT_NE(second.GetBits(), owned.GetBits());
  EXPECT_TRUE(SamePixels(second, owned));
  EXPECT_TRUE(second.GetSmoothing());
  Bitmap assigned;
  assigned = owned;
  EXPECT_TRUE(SamePixels(assigned, owned));
  // Copying into an image of the same size reuses it; of another size
  // replaces it; from an empty image empties it.
  Fill(owned, 90);
  ASSERT_TRUE(assigned.CopyFrom(owned));
  EXPECT_TRUE(SamePixels(assigned, owned));
  ASSERT_TRUE(assigned.CopyFrom(copy));
  EXPECT_TRUE(SamePixels(assigned, copy));
  EXPECT_FALSE(assigned.CopyFrom(Bitmap()));
  EXPECT_EQ(assigned.GetBits(), nullptr);
  EXPECT_TRUE(owned.CopyFrom(owned));
}

TEST(BitmapTest, CopyFromAViewOfItsOwnPixels) {
  Bitmap owned;
  ASSERT_TRUE(owned.Create(8, 8));
  Fill(owned, 1);
  Bitmap expected;
  ASSERT_TRUE(expected.Create(4, 3));
  for (int32_t y = 0; y < 3; ++y) {
    std::memcpy(expected.PixelAddress(0, y), owned.PixelAddress(2, y + 1), 16);
  }
  // A view of a part of the image's own storage, copied into the image.
  Bitmap view;
  view.Attach(owned.PixelAddress(2, 1), 4, 3, owned.GetStride());
  ASSERT_TRUE(owned.CopyFrom(view));
  EXPECT_EQ(owned.GetWidth(), 4);
  EXPECT_TRUE(SamePixels(owned, expected));
}

// What a host hands over is the bare record, made by a program that knows
// nothing of Bitmap: every operation the module runs on it reads and writes
// the record's fields and nothing past them.
TEST(BitmapTest, AHostsRecordIsUsedInPlace) {
  struct HostImage {
    BitmapData record;
    uint8_t guard[32];
  };
  std::vector<uint8_t> pixels(3 * 2 * 4 + 8, 0);
  HostImage host{{pixels.data(), 3, 2, 16, 0}, {}};
  std::memset(host.guard, 0xA5, sizeof host.guard);
  auto* image = reinterpret_cast<Bitmap*>(&host.record);
  Fill(*image, 20);
  EXPECT_EQ(image->GetBits(), pixels.data());
  EXPECT_EQ(image->GetWidth(), 3);
  EXPECT_EQ(image->GetHeight(), 2);
  EXPECT_EQ(image->GetStride(), 16);
  EXPECT_FALSE(image->OwnsPixels());
  image->SetSmoothing(true);
  EXPECT_EQ(host.record.flags, kBitmapSmoothing);
  image->SetSmoothing(false);
  EXPECT_EQ(host.record.flags, 0u);

  Bitmap scaled;
  ASSERT_TRUE(image->Resample(scaled, 3, 2, kResampleDefault));
  EXPECT_TRUE(SamePixels(scaled, *image));
  Bitmap frame;
  ASSERT_TRUE(frame.Create(3, 2));
  frame.Blit(*image, kBlendNormalKeepAlpha, 0, 0, 3, 2, 255);
  EXPECT_EQ(frame.PixelAddress(1, 1)[3], image->PixelAddress(1, 1)[3]);
  // A copy of a host's image refers to the host's pixels; ending it frees
  // nothing.
  {
    Bitmap copy(*image);
    EXPECT_EQ(copy.GetBits(), pixels.data());
    EXPECT_FALSE(copy.OwnsPixels());
  }
  for (uint8_t byte : host.guard) ASSERT_EQ(byte, 0xA5);
  EXPECT_EQ(host.record.bits, pixels.data());
  EXPECT_EQ(host.record.width, 3);
}

TEST(BitmapTest, MovesTakeThePixels) {
  Bitmap owned;
  ASSERT_TRUE(owned.Create(4, 4));
  owned.SetSmoothing(true);
  uint8_t* bits = owned.GetBits();
  Bitmap moved(std::move(owned));
  EXPECT_EQ(moved.GetBits(), bits);
  EXPECT_TRUE(moved.OwnsPixels());
  EXPECT_TRUE(moved.GetSmoothing());
  EXPECT_EQ(owned.GetBits(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_FALSE(owned.OwnsPixels());
  Bitmap assigned;
  ASSERT_TRUE(assigned.Create(2, 2));
  assigned = std::move(moved);
  EXPECT_EQ(assigned.GetBits(), bits);
  EXPECT_EQ(assigned.GetWidth(), 4);
  // Resampling an image into itself replaces its pixels and keeps its
  // smoothing.
  ASSERT_TRUE(assigned.Resample(assigned, 2, 3, kResampleDefault));
  EXPECT_EQ(assigned.GetWidth(), 2);
  EXPECT_EQ(assigned.GetStride(), 8);
  EXPECT_TRUE(assigned.GetSmoothing());
  EXPECT_TRUE(assigned.OwnsPixels());
}

}  // namespace
}  // namespace motes
