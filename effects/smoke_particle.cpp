/*
 * Gives a smoke puff its birth state, moves it, shapes it by age and passes it to its effect for
 * drawing. Spawn keeps the birth size and spin, and ApplyLifeTracks works from those each time, so
 * its factors do not pile up from step to step. Advance leaves position and velocity to the flow
 * held by the effect and adds only the turn.
 */
#include "effects/smoke_particle.h"

#include <new>

#include "effects/effect_constants.h"
#include "effects/particle_rules.h"
#include "effects/smoke_effect.h"
#include "model/numeric.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
namespace rules = particle_rules;

}  // namespace

void SmokeParticle::Spawn(int32_t frame, int32_t index) {
  SmokeEffect* fx = Effect();
  HostServices* host = fx->GetHost();
  const rules::BirthStart birth = rules::StartBirth(*fx, index);
  tag = fx->GetParticleTag();
  position = birth.position;
  size = sizeAtBirth = birth.size;
  velocity = birth.velocity;
  lifetime = rules::BirthLifetime(*fx);
  spin = rules::VariationFactor(host, fx->Value(Param::SpinVariation).base) * fx->PerFrame(Param::Spin);
  // The coin is drawn only with a random direction, so turning that on shifts the numbers drawn
  // after it by one.
  if (fx->Integer(Param::RandomSpinDirection) != 0 && host->Random() > ec::kCoinThreshold) spin = -spin;
  spinAtBirth = spin;
  angle = 0.0f;
  spriteSeed = TruncateToInt32(host->Random() * ec::kSeedRange);
  color[0] = color[1] = color[2] = color[3] = 255;
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void SmokeParticle::Advance() {
  Step();
  Effect()->Flow().Step(position, velocity, age, lifetime);
  angle += spin;
}

void SmokeParticle::ApplyLifeTracks(int32_t) {
  // Without a positive lifetime there is no age share to divide out, so the current look stays.
  if (lifetime <= 0) return;
  const SmokeEffect* fx = Effect();
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  float c[4];
  if (fx->ColorOverLife().Evaluate(u, &c[0], &c[1], &c[2], &c[3])) {
    for (int i = 0; i < 4; ++i) color[i] = rules::ColorByte(c[i]);
  }
  // Puffs grow evenly from their birth size to `growth` times it; the size
  // track shapes that further.
  float v = 1.0f;
  fx->Track(TrackId::SizeOverLife)->Evaluate(u, &v);
  // With growth 3, a puff halfway through its life is 1 + (3 - 1) * 0.5 = 2 times its birth size,
  // before the track's factor v.
  size = sizeAtBirth * (1.0f + (fx->Value(Param::Growth).base - 1.0f) * u) * v;
  v = 1.0f;
  if (fx->Track(TrackId::SpinOverLife)->Evaluate(u, &v)) spin = spinAtBirth * v;
}

void SmokeParticle::MoveBy(int32_t amount) {
  rules::MoveByFraction(position, velocity, amount, Effect()->GetHost()->GetFrameRate(), 0.0f);
}

void SmokeParticle::Draw() { Effect()->DrawPuff(*this); }

}  // namespace motes
