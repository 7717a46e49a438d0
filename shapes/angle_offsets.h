// Angle offsets of birth directions, shared by every shape: a random offset
// within the spread, or offset number i of an ordered fan of n. Both are in
// the radians that ShapeBase::DirectionFromAngle takes.
#pragma once

#include <cstdint>

#include "shapes/shape_constants.h"

namespace motes {

// Remainder of index by n in [0, n), also for negative indexes, so that a
// stray negative particle number still addresses an existing point. n >= 1.
inline int64_t WrapIndex(int64_t index, int64_t n) {
  const int64_t r = index % n;
  return r < 0 ? r + n : r;
}

// r is one Random draw in [0, 1].
inline float RandomAngleOffset(float spreadAngle, float r) {
  const float u = 2.0f * r + kSpreadBias;
  return spreadAngle * u / kDegreeDivisor * kRadianFactor;
}

// Offset of particle i in a fan of n (n >= 1): the remainder on integers,
// the division in floating point.
inline float OrderedAngleOffset(float spreadAngle, int32_t i, int32_t n) {
  const float share = static_cast<float>(WrapIndex(i, n)) / static_cast<float>(n);
  return spreadAngle * 2.0f * share / kDegreeDivisor * kRadianFactor;
}

}  // namespace motes
