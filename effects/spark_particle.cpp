/*
 * Sets a spark's state at birth, advances it step by step and passes it on for drawing. Parameters
 * and flight come from the effect behind Effect(), while position, velocity, path and burst state
 * stay in the record. Advance depends on its order: forces shape the velocity, the flight uses it,
 * and the burst rules and split act on the bounces found.
 */
#include "effects/spark_particle.h"

#include <new>

#include "effects/burst_rules.h"
#include "effects/effect_constants.h"
#include "effects/particle_rules.h"
#include "effects/spark_effect.h"
#include "effects/spark_flight.h"
#include "motes/host_services.h"

namespace motes {
namespace {

namespace ec = effect_constants;
namespace rules = particle_rules;

}  // namespace

void SparkParticle::Spawn(int32_t frame, int32_t index) {
  SparkEffect* fx = Effect();
  const rules::BirthStart birth = rules::StartBirth(*fx, index);
  tag = fx->GetParticleTag();
  position = birth.position;
  size = sizeAtBirth = birth.size;
  velocity = birth.velocity;
  gravity = gravityAtBirth = Point2(0.0f, 1.0f) * fx->PerFrame(Param::Gravity) * ec::kBirthScale;
  lifetime = rules::BirthLifetime(*fx);
  color[0] = color[1] = color[2] = color[3] = 255;
  brightness = 1.0f;
  generation = 0;
  path = FlightPath();
  // Comes last because the tracks need the lifetime and work on the birth values set above.
  if (fx->IsAnimated() != 0) ApplyLifeTracks(frame);
}

void SparkParticle::Advance() {
  Step();
  SparkEffect* fx = Effect();
  // Gravity goes in before drag, so drag slows the new speed too: velocity 10, gravity 2 and
  // factor 0.5 give 6, not 7.
  velocity += gravity;
  velocity *= fx->DragFactor();
  path.Push(position);
  const int32_t bounces = fx->Flight().Step(position, velocity, &path);
  burst_rules::AfterStep(*this, *fx, bounces > 0);
  // A spark that burst in this step does not split as well.
  if (bounces > 0 && generation == 0 && !burst_mark::IsSpent(burst)) fx->Split(*this);
}

void SparkParticle::ApplyLifeTracks(int32_t) {
  // Keeps the division below from a zero lifetime; age 5 of 20 gives 0.25.
  if (lifetime <= 0) return;
  const SparkEffect* fx = Effect();
  rules::ApplyFlightLifeTracks(*this, *fx, static_cast<float>(age) / static_cast<float>(lifetime), 0.0f);
}

void SparkParticle::MoveBy(int32_t amount) {
  // The floor holds only through Advance's flight; a fraction of a step
  // lands on it like the other records.
  const SparkEffect* fx = Effect();
  rules::MoveByFraction(position, velocity, amount, fx->GetHost()->GetFrameRate(),
                        fx->Integer(Param::Floor) != 0 ? 1.0f : 0.0f);
}

void SparkParticle::Draw() {
  if (!burst_rules::Draw(*this, *Effect())) Effect()->DrawSpark(*this);
}

}  // namespace motes
