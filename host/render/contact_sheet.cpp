/*
 * Builds one overview image of numbered thumbnails spread over a range of frames. The constructor
 * picks the frames, sizes the grid and paints it grey; a caller asks Wants about a frame and
 * passes its image to Add, which shrinks it into its cell and draws the number below. A frame's
 * place in frames_ decides its cell, so frames may be added in any order.
 */
#include "host/render/contact_sheet.h"

#include <algorithm>
#include <string>

namespace motes::host {
namespace {

constexpr uint8_t kSheetGrey = 0x20;
constexpr uint8_t kLabelGrey = 0xd8;
constexpr int32_t kDigitScale = 2;

// 3 x 5 digits, one row per byte, bit 2 the left column.
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

}  // namespace

ContactSheet::ContactSheet(int32_t first, int32_t last, int32_t width, int32_t height) {
  const int64_t count = int64_t{last} - first + 1;
  // An empty range or size leaves frames_ empty, so Wants is false for every frame and Add does
  // nothing.
  if (count < 1 || width < 1 || height < 1) return;
  const auto n = static_cast<int32_t>(std::min<int64_t>(count, kMaxThumbnails));
  for (int32_t i = 0; i < n; ++i) {
    // Spreads the picks evenly with both ends included: 10 frames and n = 4 give offsets 0, 3, 6
    // and 9. As n is at most count, no frame is picked twice; n == 1 is apart to avoid dividing by
    // zero.
    const int64_t offset = n == 1 ? 0 : (count - 1) * i / (n - 1);
    frames_.push_back(static_cast<int32_t>(first + offset));
  }
  thumbWidth_ = std::min(width, kThumbnailWidth);
  // Keeps the frame's proportions; a very wide frame could round down to height 0, hence the
  // minimum of 1.
  thumbHeight_ = std::max<int32_t>(1, static_cast<int32_t>(int64_t{height} * thumbWidth_ / width));
  const int32_t columns = std::min(n, kColumns);
  // Rounds up, so a partly filled last row gets its space.
  const int32_t rows = (n + columns - 1) / columns;
  const int32_t sheetWidth = kGap + columns * (thumbWidth_ + kGap);
  const int32_t sheetHeight = kGap + rows * (thumbHeight_ + kLabelHeight + kGap);
  if (!sheet_.Create(sheetWidth, sheetHeight)) return;
  for (int32_t y = 0; y < sheetHeight; ++y) {
    for (int32_t x = 0; x < sheetWidth; ++x) {
      uint8_t* p = sheet_.PixelAddress(x, y);
      p[0] = p[1] = p[2] = kSheetGrey;
      p[3] = 255;
    }
  }
}

bool ContactSheet::Wants(int32_t frame) const {
  return std::find(frames_.begin(), frames_.end(), frame) != frames_.end();
}

void ContactSheet::Add(int32_t frame, const Bitmap& image) {
  const auto it = std::find(frames_.begin(), frames_.end(), frame);
  if (it == frames_.end() || sheet_.GetBits() == nullptr || image.GetBits() == nullptr) return;
  const auto index = static_cast<int32_t>(it - frames_.begin());
  const int32_t columns = std::min<int32_t>(static_cast<int32_t>(frames_.size()), kColumns);
  const int32_t left = kGap + (index % columns) * (thumbWidth_ + kGap);
  const int32_t top = kGap + (index / columns) * (thumbHeight_ + kLabelHeight + kGap);
  const int32_t sw = image.GetWidth(), sh = image.GetHeight();
  for (int32_t ty = 0; ty < thumbHeight_; ++ty) {
    const int32_t y0 = static_cast<int32_t>(int64_t{ty} * sh / thumbHeight_);
    // Neighbouring ranges meet without gap or overlap: 10 source rows over 4 thumbnail rows give
    // 0-2, 2-5, 5-7 and 7-10, ends excluded. An image smaller than the thumbnail would give empty
    // ranges, so at least one row is taken.
    const int32_t y1 = std::max(y0 + 1, static_cast<int32_t>(int64_t{ty + 1} * sh / thumbHeight_));
    for (int32_t tx = 0; tx < thumbWidth_; ++tx) {
      const int32_t x0 = static_cast<int32_t>(int64_t{tx} * sw / thumbWidth_);
      const int32_t x1 = std::max(x0 + 1, static_cast<int32_t>(int64_t{tx + 1} * sw / thumbWidth_));
      // Area average of premultiplied colour, then over the sheet's grey.
      uint64_t sum[4] = {0, 0, 0, 0};
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          const uint8_t* p = image.PixelAddress(x, y);
          for (int c = 0; c < 3; ++c) sum[c] += uint64_t{p[c]} * p[3];
          sum[3] += p[3];
        }
      }
      const uint64_t area = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
      uint8_t* d = sheet_.PixelAddress(left + tx, top + ty);
      for (int c = 0; c < 3; ++c) {
        // Grey fills in for the missing alpha, and half the divisor rounds to nearest: one pixel
        // of 200 at alpha 128 gives (25600 + 127 * 32 + 127) / 255 = 116.
        const uint64_t v = (sum[c] + (area * 255 - sum[3]) * kSheetGrey + area * 255 / 2) / (area * 255);
        d[c] = static_cast<uint8_t>(std::min<uint64_t>(v, 255));
      }
      d[3] = 255;
    }
  }
  // Centres the digits vertically in the label strip.
  DrawNumber(frame, left, top + thumbHeight_ + (kLabelHeight - 5 * kDigitScale) / 2);
}

void ContactSheet::DrawNumber(int32_t value, int32_t left, int32_t top) {
  const std::string text = std::to_string(value);
  int32_t x = left;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    const uint8_t* glyph = kDigits[ch - '0'];
    for (int32_t row = 0; row < 5; ++row) {
      for (int32_t col = 0; col < 3; ++col) {
        // Bits are tested from the left column on: 6 (binary 110) lights the left and middle dots.
        if ((glyph[row] & (4 >> col)) == 0) continue;
        for (int32_t dy = 0; dy < kDigitScale; ++dy) {
          for (int32_t dx = 0; dx < kDigitScale; ++dx) {
            const int32_t px = x + col * kDigitScale + dx, py = top + row * kDigitScale + dy;
            // Clips at the edge of the sheet, so a long number cannot write outside it.
            if (px < 0 || py < 0 || px >= sheet_.GetWidth() || py >= sheet_.GetHeight()) continue;
            uint8_t* p = sheet_.PixelAddress(px, py);
            p[0] = p[1] = p[2] = kLabelGrey;
          }
        }
      }
    }
    // Three columns of dots and a blank one, 8 pixels a digit.
    x += 4 * kDigitScale;
  }
}

}  // namespace motes::host
