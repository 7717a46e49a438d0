#include "host/render/contact_sheet.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(ContactSheetTest, PicksEvenlySpacedFramesIncludingBothEnds) {
  EXPECT_EQ(ContactSheet(0, 99, 72, 48).Frames(), (std::vector<int32_t>{0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90, 99}));
  EXPECT_EQ(ContactSheet(10, 12, 72, 48).Frames(), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(ContactSheet(30, 30, 72, 48).Frames(), (std::vector<int32_t>{30}));
  EXPECT_TRUE(ContactSheet(5, 4, 72, 48).Frames().empty());
}

TEST(ContactSheetTest, ThumbnailsAreScaledFramesWithLabels) {
  ContactSheet sheet(0, 1, 400, 200);
  const Bitmap& s = sheet.Sheet();
  ASSERT_NE(s.GetBits(), nullptr);
  const int32_t tw = ContactSheet::kThumbnailWidth, th = tw / 2, gap = ContactSheet::kGap;
  EXPECT_EQ(s.GetWidth(), gap + 2 * (tw + gap));
  EXPECT_EQ(s.GetHeight(), gap + th + ContactSheet::kLabelHeight + gap);
  Bitmap frame;
  frame.Create(400, 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 400; ++x) {
      uint8_t* p = frame.PixelAddress(x, y);
      p[2] = x < 200 ? 255 : 0;  // left half red, opaque
      p[3] = 255;
    }
  }
  EXPECT_FALSE(sheet.Wants(2));
  EXPECT_TRUE(sheet.Wants(1));
  sheet.Add(1, frame);
  // Frame 1 is the second cell: red on its left, black on its right.
  const int32_t left = gap + tw + gap;
  EXPECT_EQ(s.PixelAddress(left + 10, gap + 10)[2], 255);
  EXPECT_EQ(s.PixelAddress(left + tw - 10, gap + 10)[2], 0);
  // The first cell is still the sheet's grey.
  EXPECT_EQ(s.PixelAddress(gap + 10, gap + 10)[2], s.PixelAddress(0, 0)[2]);
  // The label "1" leaves light pixels under the cell.
  int light = 0;
  for (int y = gap + th; y < gap + th + ContactSheet::kLabelHeight; ++y) {
    for (int x = left; x < left + 20; ++x) light += s.PixelAddress(x, y)[1] > 0x80;
  }
  EXPECT_GT(light, 5);
}

}  // namespace
}  // namespace motes::host
