// The particle record of SpriteParticleEffect: falls, sways sideways in
// alternating swings and comes to rest on edge pixels.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "model/point2.h"

namespace motes {

class SpriteParticleEffect;

class SpriteParticle final : public EffectRecord<SpriteParticle, SpriteParticleEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Eight random numbers (nine with a random spin direction), in this
  // order: size, speed, sway side, sway amplitude, lifetime, half period,
  // spin, [spin direction], sprite seed.
  void Spawn(int32_t frame, int32_t index) override;
  void MoveBy(int32_t amount) override;
  void Advance() override;
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  // The run state, for snapshots: every member but the owner.
  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.size);
    visit(r.angle);
    visit(r.color);
    visit(r.spriteSeed);
    visit(r.spin);
    visit(r.spinAtBirth);
    visit(r.swingLength);
    visit(r.swingLengthAtBirth);
    visit(r.swingCountdown);
    visit(r.sizeAtBirth);
    visit(r.velocityAtBirth);
    visit(r.velocity);
    visit(r.swayVelocity);
    visit(r.swayAtBirth);
    visit(r.sway);
    visit(r.gravityAtBirth);
    visit(r.gravity);
    visit(r.gravitySum);
  }

  // Frame widths.
  float size = 0.0f;
  // Degrees.
  float angle = 0.0f;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t spriteSeed = 0;
  // Degrees per step.
  float spin = 0.0f;
  float spinAtBirth = 0.0f;
  // Steps between two reversals of the sway, and steps left to the next.
  int32_t swingLength = 0;
  int32_t swingLengthAtBirth = 0;
  int32_t swingCountdown = 0;
  float sizeAtBirth = 0.0f;
  // Frame units per step.
  Point2 velocityAtBirth;
  Point2 velocity;
  Point2 swayVelocity;
  // Added to swayVelocity each step; reversed at the end of every swing.
  Point2 swayAtBirth;
  Point2 sway;
  Point2 gravityAtBirth;
  Point2 gravity;
  Point2 gravitySum;
};

}  // namespace motes
