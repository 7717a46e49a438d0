// Conversions every type shares: float to integer toward zero with
// saturation (NaN gives 0), count clamps, and the bits of a property slot.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace motes {

// Toward zero, saturating at the int32 range; NaN becomes 0. Plain casts of
// out-of-range floats are undefined behaviour, and document values and
// property slots can hold anything.
constexpr int32_t TruncateToInt32(double value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Count properties: truncated toward zero, raised to 1 if lower.
constexpr int32_t CountFromFloat(double value) {
  const int32_t n = TruncateToInt32(value);
  return n < 1 ? 1 : n;
}

// A property slot is one 32-bit cell typed as float; flag properties carry
// integer bits in it, which must be moved without reinterpreting the value.
inline int32_t SlotBits(const float* slot) {
  int32_t bits;
  std::memcpy(&bits, slot, sizeof bits);
  return bits;
}
inline void SetSlotBits(float* slot, int32_t bits) { std::memcpy(slot, &bits, sizeof bits); }
inline uint8_t SlotByte(const float* slot) {
  uint8_t byte;
  std::memcpy(&byte, slot, 1);
  return byte;
}
inline void SetSlotByte(float* slot, uint8_t byte) { std::memcpy(slot, &byte, 1); }

}  // namespace motes
