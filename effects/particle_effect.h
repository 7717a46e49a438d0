// The particle system whose particles fall, spin and bounce off the bottom
// of the frame and off the edges of the picture: makes Particle records.
#pragma once

#include <cstdint>

#include "effects/particle_system_effect.h"

namespace motes {

class ParticleEffect : public ParticleSystemEffect {
 public:
  ParticleEffect(void* hostContext, void* owner);

  // Over-time tracks, the edge map every edge period, then the base update.
  int32_t Update(int32_t frame) override;
  EffectObject* Clone() const override;
  EditorCompanion* CreateEditor(void* context) override;

  static const EffectTypeTable& TypeTable();

 protected:
  const RecordKind& ParticleKind() const override;
  ParticleBase* CreateParticle(void* slot) override;
  // Clones are copies made by CloneOf (protected for its GuardedEffect).
  ParticleEffect(const ParticleEffect& other) = default;
};

}  // namespace motes
