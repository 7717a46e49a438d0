// The particle record of TrailEffect: flies like a Particle (speed with
// variation, gravity, a bounce on the bottom of the frame, the over-life
// tracks) and remembers where it was over its last trailLength steps, so
// that it is drawn as one ribbon from where it is back through them.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "model/point2.h"

namespace motes {

class TrailEffect;

class TrailParticle final : public EffectRecord<TrailParticle, TrailEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Three random numbers, in this order: width, speed, lifetime.
  void Spawn(int32_t frame, int32_t index) override;
  void MoveBy(int32_t amount) override;
  // Keeps the position it leaves in its trail, then flies one step.
  void Advance() override;
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.sizeAtBirth);
    visit(r.size);
    visit(r.gravityAtBirth);
    visit(r.gravity);
    visit(r.gravitySum);
    visit(r.velocityAtBirth);
    visit(r.velocity);
    visit(r.color);
    visit(r.burst);
  }

  // The trail's width at its head, frame widths.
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
  // Generation and state of its burst (effects/burst_mark.h).
  int32_t burst = 0;
};

}  // namespace motes
