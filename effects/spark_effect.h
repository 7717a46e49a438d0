// The effect of fast bright particles drawn as streaks along their motion:
// each SparkParticle is an anti-aliased capsule from where it is back along
// its velocity × `stretch` (at least `minLength` pixels), `sparkWidth`
// wide at its head and `tailWidth` of that at its tail, coloured by its
// colour over life times the `colorOverStreak` track from head (0) to tail
// (1), every key of it in its place, its tail's alpha scaled by
// `tailAlpha`. The streak reaches back along the path the spark flew (its
// FlightPath), so after a bounce it turns at the bounce point instead of
// reaching through the obstacle. A spark is born at full brightness (it is
// hottest when it leaves the grinder) unless `fadeIn` is 1, and fades out
// at the end of its life like every particle. Sparks fall, are slowed by
// `drag`, bounce with `restitution` off the bottom of the frame (`floor`)
// and the edges of the picture under the effect (`edgeInteraction`)
// without passing through them, and may split into `splitCount` smaller,
// dimmer pieces at their first bounce. Welding and grinder sparks,
// fireworks crackle, rain, meteors.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/effect_type.h"
#include "effects/spark_flight.h"
#include "effects/spark_particle.h"
#include "effects/streak_path.h"
#include "effects/stroke_drawing.h"

namespace motes {

class SparkEffect : public EffectType<SparkEffect, SparkParticle> {
 public:
  using EffectType::EffectType;

  // The frame's update, then the new pieces of the sparks that split in it
  // (at the end of the population, in the order their sparks split; two
  // random numbers each, direction then speed).
  int32_t Update(int32_t frame) override;

  static const EffectTypeTable& TypeTable();

  // What a spark's step reads: the velocity kept after the air's drag, and
  // the frame's obstacles.
  float DragFactor() const { return dragFactor_; }
  const SparkFlight& Flight() const { return flight_; }
  // A spark's first bounce: it becomes the first of splitCount pieces
  // (smaller, dimmer); the others are added after the step.
  void Split(SparkParticle& spark);
  void DrawSpark(const SparkParticle& spark);

 protected:
  void BeginParticles() override;
  SparkEffect(const SparkEffect& other) = default;

 private:
  // The pieces of the sparks that split in this update, each as its spark
  // was after the split.
  void AddPieces();

  // colorOverStreak as factors on the colour channels, at the head (0), at
  // every key between and at the tail (1): the streak's colour changes
  // evenly from one stop to the next.
  struct StreakStop {
    float along;
    std::array<float, 4> factor;
  };
  // The factors at `along` (0 .. 1) between the stops.
  std::array<float, 4> StreakFactor(float along) const;

  float dragFactor_ = 1.0f;
  SparkFlight flight_{nullptr, false, 0.0f};
  std::vector<StreakStop> streakStops_;
  std::vector<SparkParticle> splits_;
  StreakPath streakPath_;
  StrokeDrawing strokes_;
};

}  // namespace motes
