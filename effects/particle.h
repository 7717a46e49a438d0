// The particle record of ParticleEffect: falls under gravity, spins,
// bounces off the bottom of the frame and off edge pixels.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "model/point2.h"

namespace motes {

class ParticleEffect;

class Particle final : public EffectRecord<Particle, ParticleEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Five random numbers, in this order: size, speed, lifetime, spin, sprite
  // seed.
  void Spawn(int32_t frame, int32_t index) override;
  void MoveBy(int32_t amount) override;
  void Advance() override;
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  // The run state, for snapshots: every member but the owner.
  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.spinAtBirth);
    visit(r.spin);
    visit(r.angle);
    visit(r.sizeAtBirth);
    visit(r.size);
    visit(r.gravityAtBirth);
    visit(r.gravity);
    visit(r.gravitySum);
    visit(r.velocityAtBirth);
    visit(r.velocity);
    visit(r.color);
    visit(r.spriteSeed);
    visit(r.burst);
  }

  // Degrees per step, added to angle each step.
  float spinAtBirth = 0.0f;
  float spin = 0.0f;
  float angle = 0.0f;
  // Frame widths.
  float sizeAtBirth = 0.0f;
  float size = 0.0f;
  // Frame units per step (per step squared for gravity).
  Point2 gravityAtBirth;
  Point2 gravity;
  Point2 gravitySum;
  Point2 velocityAtBirth;
  Point2 velocity;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t spriteSeed = 0;
  // Generation and state of its burst (effects/burst_mark.h).
  int32_t burst = 0;
};

}  // namespace motes
