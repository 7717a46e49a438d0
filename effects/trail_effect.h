// The effect whose particles leave ribbons: each TrailParticle flies like a
// Particle and is drawn as one anti-aliased strip from where it is back
// through where it was over its last trailLength steps, `trailWidth` wide
// at its head, narrowing by `tailWidth` and the `widthOverTrail` track and
// coloured by its colour over life times `tailAlpha` and the
// `colorOverTrail` track along its length (head 0, tail 1). The ribbon is
// a smooth curve through those positions (TrailCurve), so a fast arc shows
// no corners between the steps. Fireworks trails, comet tails, swooshes,
// light painting.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "effects/effect_type.h"
#include "effects/stroke_drawing.h"
#include "effects/trail_curve.h"
#include "effects/trail_particle.h"
#include "effects/trail_ring.h"

namespace motes {

class TrailEffect : public EffectType<TrailEffect, TrailParticle> {
 public:
  using EffectType::EffectType;

  static const EffectTypeTable& TypeTable();

  // Steps a trail reaches back (trailLength, 1 .. kTrailLengthMax).
  int32_t TrailLength() const { return Integer(Param::TrailLength); }
  // The past positions of a live record of this effect.
  TrailRing RingOf(const TrailParticle& record) const;
  void DrawTrail(const TrailParticle& record);

 protected:
  // A ring of trailLength positions per record.
  std::size_t ParticleSideBytes() const override;
  void RelayoutSide(const ParticleBase& record, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
                    std::size_t toBytes) const override;
  // The frame's drawing: the trail's shape along its length, the frame.
  void BeginParticles() override;
  TrailEffect(const TrailEffect& other) = default;

 private:
  // Per vertex of a trail (0 the head, trailLength the oldest position) the
  // factor on its width and on its four colour channels, the same for
  // every trail of a frame.
  std::vector<float> widthProfile_;
  std::vector<std::array<float, 4>> colorProfile_;
  // A trail's positions (pixels, head first) and the curve through them,
  // reused by every trail of a frame.
  std::vector<Point2> samples_;
  TrailCurve curve_;
  StrokeDrawing strokes_;
};

}  // namespace motes
