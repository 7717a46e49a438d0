// What every record whose particles burst does for its burst, written once
// for all of them (Particle, TrailParticle, SparkParticle). A record has an
// int32 `burst` field in its run state (effects/burst_mark.h) and:
//   - calls AfterStep at the end of Advance, saying whether it bounced in
//     the step: a particle that ends in this update, or bounced, may burst
//     (a bounce burst ends it in this update);
//   - calls Draw first in its Draw and draws nothing more when it answers
//     true (a flash);
//   - reads its over-life tracks through the effect's LifeColor and
//     LifeTrack (particle_rules::ApplyFlightLifeTracks does), so that
//     children follow the burst's tracks.
// The children themselves are started by StartChild from a copy of the
// parent's run state: a child is its parent at the moment it burst (its
// colour, spin, sprite, tag, ...) with the burst's velocity, size and
// lifetime, age 0, one generation deeper.
#pragma once

#include <cstdint>

#include "effects/burst_births.h"
#include "effects/burst_mark.h"
#include "effects/particle_system_effect.h"
#include "model/particle_base.h"
#include "model/record_kind_of.h"

namespace motes::burst_rules {

template <class Record>
void StartChild(ParticleBase& base, const unsigned char* parentState, int32_t index, const BurstBirths& births) {
  auto& child = static_cast<Record&>(base);
  RecordKindOf<Record>().loadState(child, parentState);
  const BurstChild start = index < 0 ? births.Flash(child.velocity) : births.Child(index, child.velocity);
  child.age = 0;
  child.lifetime = start.lifetime;
  child.velocity = start.velocity;
  child.size = child.sizeAtBirth = start.size;
  if constexpr (requires { child.velocityAtBirth; }) child.velocityAtBirth = child.velocity;
  if constexpr (requires { child.gravitySum; }) child.gravitySum = Point2();
  // A spark's streak reaches back along its own flight only.
  if constexpr (requires { child.path.held; }) child.path.held = 0;
  if (start.flash) child.gravity = child.gravityAtBirth = Point2();
  child.gravity = child.gravityAtBirth;
  child.burst = burst_mark::ChildOf(child.burst, start.flash);
  if (child.owner->IsAnimated() != 0) child.ApplyLifeTracks(0);
}

template <class Record>
void AfterStep(Record& r, ParticleSystemEffect& fx, bool bounced) {
  if (fx.BurstsOn()) fx.OfferBurst(r, r.burst, bounced, &StartChild<Record>);
}

template <class Record>
bool Draw(const Record& r, ParticleSystemEffect& fx) {
  if (!burst_mark::IsChild(r.burst)) return false;
  fx.DrawBurstPart(r.position, r.size, r.sizeAtBirth, r.color, r.burst, r.age, r.lifetime);
  return burst_mark::IsFlash(r.burst);
}

}  // namespace motes::burst_rules
