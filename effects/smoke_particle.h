// The particle record of SmokeEffect: a soft puff that rises, slows, drifts
// with the wind and swirls with the effect's turbulence (SmokeFlow), grows
// and turns as it ages, and thins out towards the end of its life.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "model/point2.h"

namespace motes {

class SmokeEffect;

class SmokeParticle final : public EffectRecord<SmokeParticle, SmokeEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Five random numbers (six with a random spin direction), in this order:
  // size, speed, lifetime, spin, [spin direction], sprite seed.
  void Spawn(int32_t frame, int32_t index) override;
  // `amount` ÷ frame rate of a step along its own velocity.
  void MoveBy(int32_t amount) override;
  // The flow's step (SmokeFlow::Step), then the spin.
  void Advance() override;
  // Colour, then size (growth and sizeOverLife), then spin, at age ÷
  // lifetime.
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.sizeAtBirth);
    visit(r.size);
    visit(r.angle);
    visit(r.spinAtBirth);
    visit(r.spin);
    visit(r.velocity);
    visit(r.color);
    visit(r.spriteSeed);
  }

  // The puff's diameter, frame widths.
  float sizeAtBirth = 0.0f;
  float size = 0.0f;
  // Degrees, and degrees per step.
  float angle = 0.0f;
  float spinAtBirth = 0.0f;
  float spin = 0.0f;
  // Its own velocity (the wind and the turbulence come on top), frame units
  // per step.
  Point2 velocity;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t spriteSeed = 0;
};

}  // namespace motes
