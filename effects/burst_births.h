// Where the children of a burst go: the settings of the effect's burst read
// once for the bursts of an update, and per child the velocity, size and
// lifetime drawn from them with the host's random numbers.
//
// Child `index` of `count` flies off at an angle within burstSpread degrees
// either side of the fan's middle, burstAngle degrees clockwise from the
// parent's direction of motion (straight up for a parent at rest; 180: back
// the way it came, a splash of a falling drop), in the index's own slice of
// that fan (stratified: the children
// cover the fan evenly, with a random place in each slice), so that a spread
// of 180 is a full, even ring. With burstSphere its speed is that of a point
// on a sphere seen from the side (speed × sin of a uniformly random
// latitude), which fills the ring's disc as a shell of stars does. The
// parent's velocity × burstInherit is added. Random numbers, in this order:
// the place in the slice, the latitude (burstSphere only), speed, lifetime,
// size. The flash draws none.
#pragma once

#include <cstdint>

#include "model/point2.h"

namespace motes {

class ParticleSystemEffect;
class HostServices;

struct BurstChild {
  // Frame units per step.
  Point2 velocity;
  // Frame widths: the child's size, or the flash's radius.
  float size = 0.0f;
  int32_t lifetime = 0;
  bool flash = false;
};

class BurstBirths {
 public:
  explicit BurstBirths(const ParticleSystemEffect& effect);

  BurstChild Child(int32_t index, Point2 parentVelocity) const;
  // The flash: at rest with its parent's share of velocity, no gravity.
  BurstChild Flash(Point2 parentVelocity) const;

 private:
  HostServices* host_;
  int32_t count_;
  float spread_;
  float angle_;
  bool sphere_;
  float speed_;
  float speedVariation_;
  float inherit_;
  int32_t lifetime_;
  float lifetimeVariation_;
  float size_;
  float sizeVariation_;
  float flashSize_;
  int32_t flashLifetime_;
  // Frame heights per frame width on the screen (GetScaleFactor(2)).
  float vertical_;
};

}  // namespace motes
