// The particle record of FlareEffect: a point of light that drifts (speed,
// gravity), changes colour and size over its life and flickers by a seed of
// its own (FlareEffect::Brightness), drawn as a glow with star rays and
// lens ghosts.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "model/point2.h"

namespace motes {

class FlareEffect;

class FlareParticle final : public EffectRecord<FlareParticle, FlareEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Four random numbers, in this order: size, speed, lifetime, flicker
  // seed. Nothing later draws from the host: the flicker of every frame
  // comes from the seed.
  void Spawn(int32_t frame, int32_t index) override;
  void MoveBy(int32_t amount) override;
  // Gravity into the velocity, the velocity into the position.
  void Advance() override;
  // Colour, then size, at age ÷ lifetime.
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.sizeAtBirth);
    visit(r.size);
    visit(r.velocity);
    visit(r.gravity);
    visit(r.color);
    visit(r.flickerSeed);
  }

  // A factor on every size of the flare (core, halo, rays, ghosts): its
  // size variation and the sizeTrack at birth, then × sizeOverLife.
  float sizeAtBirth = 1.0f;
  float size = 1.0f;
  // Frame units per step (per step squared for gravity).
  Point2 velocity;
  Point2 gravity;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  int32_t flickerSeed = 0;
};

}  // namespace motes
