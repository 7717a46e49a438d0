/*
 * Gives a flare its state at birth, moves it step by step and sets its colour and size from its
 * age; the painting is left to FlareEffect.
 */
#include "effects/flare_particle.h"

#include <new>

#include "effects/effect_constants.h"
#include "effects/flare_effect.h"
#include "effects/particle_rules.h"
#include "model/numeric.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
namespace rules = particle_rules;

}  // namespace

void FlareParticle::Spawn(int32_t frame, int32_t index) {
  FlareEffect* fx = Effect();
  HostServices* host = fx->GetHost();
  Point2 direction;
  rules::BirthPlace(*fx, index, &position, &direction);
  tag = fx->GetParticleTag();
  size = sizeAtBirth = rules::VariationFactor(host, fx->Current(Param::SizeVariation)) * fx->Current(Param::Size);
  const float f = rules::VariationFactor(host, fx->Current(Param::SpeedVariation));
  velocity = direction * fx->PerFrame(Param::Speed) * ec::kBirthScale * f;
  gravity = Point2(0.0f, 1.0f) * fx->PerFrame(Param::Gravity) * ec::kBirthScale;
  lifetime = rules::BirthLifetime(*fx);
  flickerSeed = TruncateToInt32(host->Random() * ec::kFlickerSeedRange);
  color[0] = color[1] = color[2] = color[3] = 255;
  // Comes last because it needs the lifetime and sizeAtBirth, and it lets the tracks shape the
  // flare from birth.
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void FlareParticle::Advance() {
  Step();
  velocity += gravity;
  position += velocity;
}

void FlareParticle::ApplyLifeTracks(int32_t) {
  // Avoids dividing by zero; such a flare keeps its birth colour and size.
  if (lifetime <= 0) return;
  const FlareEffect* fx = Effect();
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  float c[4];
  if (fx->ColorOverLife().Evaluate(u, &c[0], &c[1], &c[2], &c[3])) {
    for (int i = 0; i < 4; ++i) color[i] = rules::ColorByte(c[i]);
  }
  float v = 1.0f;
  // The size changes only when the track yields a value.
  if (fx->Track(TrackId::SizeOverLife)->Evaluate(u, &v)) size = sizeAtBirth * v;
}

void FlareParticle::MoveBy(int32_t amount) {
  // The last argument is the bounce, which Particle takes from a setting; flares pass 0.
  rules::MoveByFraction(position, velocity, amount, Effect()->GetHost()->GetFrameRate(), 0.0f);
}

void FlareParticle::Draw() { Effect()->DrawFlare(*this); }

}  // namespace motes
