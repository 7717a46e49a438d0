// The particle record of SparkEffect: a fast bright particle slowed by the
// air (drag), pulled by gravity, bouncing off the bottom of the frame and
// the edges of the picture without passing through them (SparkFlight), and
// drawn as a streak along its motion. A bounce may split it into smaller,
// dimmer pieces (splitCount), which do not split again.
#pragma once

#include <cstdint>

#include "effects/effect_record.h"
#include "effects/spark_flight.h"
#include "model/point2.h"

namespace motes {

class SparkEffect;

class SparkParticle final : public EffectRecord<SparkParticle, SparkEffect> {
 public:
  using EffectRecord::EffectRecord;

  // Three random numbers, in this order: width, speed, lifetime. (The new
  // pieces of a split draw theirs in the effect's update, after the step.)
  void Spawn(int32_t frame, int32_t index) override;
  void MoveBy(int32_t amount) override;
  // Gravity and drag into the velocity, then the flight (its start and its
  // bounces kept in the path); the first bounce of a spark that has not
  // split yet splits it.
  void Advance() override;
  void ApplyLifeTracks(int32_t unused) override;
  void Draw() override;

  template <class Self, class Visit>
  static void VisitState(Self& r, Visit& visit) {
    ParticleBase::VisitBaseState(r, visit);
    visit(r.sizeAtBirth);
    visit(r.size);
    visit(r.gravityAtBirth);
    visit(r.gravity);
    visit(r.velocity);
    visit(r.color);
    visit(r.brightness);
    visit(r.generation);
    visit(r.burst);
    for (auto& p : r.path.points) visit(p);
    visit(r.path.held);
    visit(r.path.bounces);
  }

  // The streak's width at its head, frame widths.
  float sizeAtBirth = 0.0f;
  float size = 0.0f;
  // Frame units per step (per step squared for gravity).
  Point2 gravityAtBirth;
  Point2 gravity;
  Point2 velocity;
  // red, green, blue, alpha
  uint8_t color[4] = {255, 255, 255, 255};
  // Factor on the alpha: 1 at birth, less for the pieces of a split.
  float brightness = 1.0f;
  // 0 at birth, 1 for a spark that has split or is a piece of a split.
  int32_t generation = 0;
  // Generation and state of its burst (effects/burst_mark.h).
  int32_t burst = 0;
  // Where it began its last steps and where it bounced (its streak reaches
  // back along them); the pieces of a split keep their spark's.
  FlightPath path;
};

}  // namespace motes
