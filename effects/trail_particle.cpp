/*
 * Carries one trail's particle from birth through its steps and feeds the ring its ribbon is drawn
 * from. Spawn sets up the flight state, Advance moves it on, and Draw passes the record to the
 * effect's DrawTrail unless the burst rules report that they have drawn it.
 */
#include "effects/trail_particle.h"

#include <new>

#include "effects/burst_rules.h"
#include "effects/effect_constants.h"
#include "effects/particle_rules.h"
#include "effects/trail_effect.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
namespace rules = particle_rules;

}  // namespace

void TrailParticle::Spawn(int32_t frame, int32_t index) {
  TrailEffect* fx = Effect();
  const rules::BirthStart birth = rules::StartBirth(*fx, index);
  tag = fx->GetParticleTag();
  position = birth.position;
  size = sizeAtBirth = birth.size;
  velocity = velocityAtBirth = birth.velocity;
  gravity = gravityAtBirth = Point2(0.0f, 1.0f) * fx->PerFrame(Param::Gravity) * ec::kBirthScale;
  gravitySum = Point2();
  lifetime = rules::BirthLifetime(*fx);
  color[0] = color[1] = color[2] = color[3] = 255;
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void TrailParticle::Advance() {
  Step();
  TrailEffect* fx = Effect();
  // Has to come before the flight: stored afterwards, the newest ring entry would repeat the
  // current position that DrawTrail already uses as its head.
  fx->RingOf(*this).Push(position);
  rules::FreeFlight(position, velocity, gravity, gravitySum, fx->HasVelocityKeys(burst));
  burst_rules::AfterStep(*this, *fx, rules::FloorBounce(position, velocity, fx->Value(Param::Bounce).base));
}

void TrailParticle::ApplyLifeTracks(int32_t) {
  // Keeps the division below defined.
  if (lifetime <= 0) return;
  const TrailEffect* fx = Effect();
  // Age 15 of a lifetime of 60 gives u = 0.25.
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  rules::ApplyFlightLifeTracks(*this, *fx, u, fx->Value(Param::Bounce).base);
}

void TrailParticle::MoveBy(int32_t amount) {
  const TrailEffect* fx = Effect();
  rules::MoveByFraction(position, velocity, amount, fx->GetHost()->GetFrameRate(), fx->Value(Param::Bounce).base);
}

void TrailParticle::Draw() {
  if (!burst_rules::Draw(*this, *Effect())) Effect()->DrawTrail(*this);
}

}  // namespace motes
