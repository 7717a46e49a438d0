// Constants of the emitter shapes, one place for all five types.
//
// Direction convention (ShapeBase::DirectionFromAngle): the emission angle is
// in degrees, 0 = up the screen, growing clockwise with y pointing down; the
// angle offset is in radians. With the base defaults (emission 180 degrees,
// spread 30) a default shape emits downwards within ±30 degrees.
#pragma once

#include <cstdint>
#include <numbers>

namespace motes {

// Random offsets use u = 2r + bias with r in [0, 1]: a bias of -1 centres u
// on 0, so births spread symmetrically over ±spread around the emission angle.
inline constexpr float kSpreadBias = -1.0f;
// The spread angle is already in degrees; nothing further to divide out.
inline constexpr float kDegreeDivisor = 1.0f;
// DirectionFromAngle takes its offset in radians.
inline constexpr float kRadianFactor = std::numbers::pi_v<float> / 180.0f;

// Default width and height of mask and rectangle (half the frame each way),
// the share of the size by which the rectangle's origin sits before the
// position (so the rectangle is centred on it), and the mask's fallback
// birth coordinate (the frame's centre).
inline constexpr float kAnchorFactor = 0.5f;

// A circle a fifth of the frame wide: clearly a ring at 720 x 480.
inline constexpr float kDefaultRadius = 0.1f;

// The default path runs horizontally across the middle 40 % of the frame
// width, centred on the position.
inline constexpr float kDefaultPathFirstX = -0.2f;
inline constexpr float kDefaultPathSecondX = 0.2f;

// A point shape's ordered fan: ten directions, 2 x spread / 10 apart.
inline constexpr int32_t kDefaultPointCount = 10;
// A path shape's ordered births: ten steps per segment.
inline constexpr int32_t kDefaultPathSteps = 10;

// Mask sampling gives up after this many rejected candidates, so a black
// mask costs a bounded amount of work per birth.
inline constexpr int32_t kMaxMaskTries = 1000;

// Ring points of a circle are allocated per count: counts from the host or a
// document (1e9, say) are bounded so that a rebuild stays a small
// allocation. Far more points than a frame has pixels along a ring.
inline constexpr int32_t kMaxRingPoints = 65536;
// Columns and rows are each bounded so that the rectangle outline
// (2 x (columns + rows) points) stays within 65536 points.
inline constexpr int32_t kMaxOutlineRun = 16384;

}  // namespace motes
