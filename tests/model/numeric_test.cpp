/*
 * Checks the conversions from double to int32_t at the edges of the range, and the helpers that
 * keep an integer or a byte in the storage of a float. One table feeds both conversions, so each
 * input shows its truncated value beside its count.
 */
#include "model/numeric.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace motes {
namespace {

TEST(NumericTest, TruncationGoesTowardZeroAndSaturates) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    int32_t truncated, count;
  };
  // The count is the truncated value raised to at least 1: 2.9 gives 2 and 2, -2.9 gives -2 and 1,
  // and NaN truncates to 0 and counts as 1.
  for (const Case c :
       {Case{0.0, 0, 1}, Case{-0.0, 0, 1}, Case{0.99, 0, 1}, Case{-0.99, 0, 1}, Case{2.9, 2, 2}, Case{-2.9, -2, 1},
        Case{2147483646.9, 2147483646, 2147483646}, Case{2147483647.0, kMax, kMax}, Case{2147483648.0, kMax, kMax},
        Case{-2147483648.0, kMin, 1}, Case{-2147483649.0, kMin, 1}, Case{1e300, kMax, kMax}, Case{-1e300, kMin, 1},
        Case{inf, kMax, kMax}, Case{-inf, kMin, 1}, Case{std::nan(""), 0, 1}}) {
    EXPECT_EQ(TruncateToInt32(c.value), c.truncated) << c.value;
    EXPECT_EQ(CountFromFloat(c.value), c.count) << c.value;
  }
  // The largest float below 2^31 converts exactly.
  EXPECT_EQ(TruncateToInt32(static_cast<double>(2147483520.0f)), 2147483520);
  static_assert(TruncateToInt32(-7.5) == -7);
}

TEST(NumericTest, SlotsMoveBitsUnchanged) {
  float slot = 0.0f;
  for (const int32_t bits : {0, 1, -1, 0x7FC00001, std::numeric_limits<int32_t>::min()}) {
    SetSlotBits(&slot, bits);
    EXPECT_EQ(SlotBits(&slot), bits);
  }
  SetSlotBits(&slot, 0x11223344);
  // The mask used below clears the low byte, which is the first in memory on a little-endian
  // machine.
  SetSlotByte(&slot, 0xAB);
  EXPECT_EQ(SlotByte(&slot), 0xAB);
  // Only the first byte is written.
  EXPECT_EQ(SlotBits(&slot) & ~0xFF, 0x11223300);
}

}  // namespace
}  // namespace motes
