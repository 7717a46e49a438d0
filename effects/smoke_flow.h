// One step of a smoke puff's motion through the air of its frame: buoyancy
// lifts it (less as it ages), drag slows what speed it has of its own, and
// it drifts with the wind and the turbulence, the curl of a seeded noise
// field that evolves over time (CurlNoise). The turbulence has no
// divergence, so puffs swirl apart without gathering in clumps.
//
// Positions are frame units (x in frame widths, y in frame heights). The
// field is laid out in frame widths both ways, so that its swirls are round
// on any frame shape and its flow stays divergence-free in pixels too.
#pragma once

#include <cstdint>

#include "effects/curl_noise.h"
#include "model/point2.h"

namespace motes {

class SmokeFlow {
 public:
  struct Settings {
    uint32_t seed = 0;
    // The field's time for this frame (noise lattice units).
    double time = 0.0;
    // Noise lattice units per frame width: 1 ÷ the feature size. 0 (or not
    // finite) makes no turbulence.
    double inverseScale = 0.0;
    // Frame height ÷ frame width (1 when the frame has no size).
    double aspect = 1.0;
    // The field's typical speed, frame widths per step.
    double turbulence = 0.0;
    // Frame units per step.
    Point2 wind;
    // Frame heights per step per step, upwards, at birth.
    float buoyancy = 0.0f;
    // The share of its own velocity a puff keeps each step.
    float dragFactor = 1.0f;
    // Steps after which the eddies hold a puff fully (at most half its
    // life).
    float swirlOnset = 25.0f;
  };

  SmokeFlow() = default;
  explicit SmokeFlow(const Settings& settings);

  // The turbulence at a position, frame units per step; nothing where the
  // position is not finite.
  Point2 Turbulence(Point2 position) const;
  // One step of a puff of `age` steps (already counted) of `lifetime`:
  // buoyancy × (1 − age ÷ lifetime) upwards into the velocity, the drag,
  // then the velocity, the wind and the turbulence into the position, the
  // turbulence growing from nothing at birth to its full strength after
  // swirlOnset steps or half the life, whichever comes first.
  void Step(Point2& position, Point2& velocity, int32_t age, int32_t lifetime) const;

  const Settings& GetSettings() const { return settings_; }

 private:
  Settings settings_;
  CurlNoise noise_;
  bool turbulent_ = false;
};

}  // namespace motes
