// The particle system whose particles fall, spin and bounce off the bottom
// of the frame and off the edges of the picture: makes Particle records.
#pragma once

#include <cstdint>

#include "effects/effect_type.h"
#include "effects/particle.h"
#include "effects/particle_effect_editor.h"

namespace motes {

class ParticleEffect : public EffectType<ParticleEffect, Particle, ParticleEffectEditor> {
 public:
  using EffectType::EffectType;

  static const EffectTypeTable& TypeTable();

 protected:
  // Clones are copies made by CloneOf (protected for its GuardedEffect).
  ParticleEffect(const ParticleEffect& other) = default;
};

}  // namespace motes
