// The effect of soft puffs that drift, swirl and spread: smoke, steam, fog,
// dust, clouds. Each SmokeParticle is drawn as a soft sprite from the
// sprite list (a built-in soft disc while the list is empty), centred,
// turned by its spin, tinted by its colour over life, painted over the
// picture by default (`additive` 0), oldest first so that newer puffs lie
// over older ones. Puffs grow to `growth` times their birth size over their
// life; at most `density` opaque (a share: many thin puffs make thick
// smoke where they overlap), they thin out towards the end of their life.
//
// They move through the air of the frame (SmokeFlow): `buoyancy` lifts them
// less as they age, `drag` slows their own speed, and they drift with
// `windX` / `windY` and with the turbulence, the curl of a noise field with
// swirls `noiseScale` thousandths of the frame width across that changes
// `noiseSpeed` times a second, moving them at about `turbulence`; the
// eddies take hold of a puff over its first second (or the first half of a
// shorter life), so a plume widens as it rises. `turbulenceTrack`,
// `windXTrack` and `windYTrack` scale the turbulence and the wind over
// time (gusts, a calm).
//
// The field's seed: the first update after the effect is made or rewound
// draws one random number from the host, before that frame's births; the
// seed is that number × 2²⁴ toward zero. It is part of the run state
// (snapshots); a clone keeps its original's seed until it is rewound.
#pragma once

#include <cstdint>

#include "effects/effect_type.h"
#include "effects/smoke_flow.h"
#include "effects/smoke_particle.h"
#include "effects/stroke_drawing.h"

namespace motes {

class SmokeEffect : public EffectType<SmokeEffect, SmokeParticle> {
 public:
  using EffectType::EffectType;

  // The seed when the run has none yet, then the frame's update.
  int32_t Update(int32_t frame) override;

  static const EffectTypeTable& TypeTable();

  // The air of the frame being stepped.
  const SmokeFlow& Flow() const { return flow_; }
  // The field's seed, and whether this run has drawn it yet.
  uint32_t FieldSeed() const { return seed_; }
  bool HasFieldSeed() const { return seeded_; }
  void DrawPuff(const SmokeParticle& puff);

 protected:
  // The frame's air (SmokeFlow) from the current values, and its drawing.
  void BeginParticles() override;
  void ResetRun() override;
  void WriteRunState(StateWriter& out) const override;
  bool StageRunState(StateReader& in) override;
  void CommitRunState() noexcept override;
  SmokeEffect(const SmokeEffect& other) = default;

 private:
  int32_t frame_ = 0;
  uint32_t seed_ = 0;
  bool seeded_ = false;
  uint32_t stagedSeed_ = 0;
  bool stagedSeeded_ = false;
  SmokeFlow flow_;
  StrokeDrawing strokes_;
};

// A puff's opacity at `age` of `lifetime` steps, 0 .. 1: `density` (held
// to 0 .. 1, NaN 0), reached over the first kSmokeFadeIn of its life (at
// most kFadeCap steps) and falling to nothing over the last kSmokeFadeOut.
float SmokeFade(int32_t age, int32_t lifetime, float density);

}  // namespace motes
