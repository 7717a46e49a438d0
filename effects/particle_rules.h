// Small rules both particle records follow at birth and in motion.
#pragma once

#include <cstdint>

#include "effects/effect_constants.h"
#include "effects/particle_system_effect.h"
#include "model/numeric.h"
#include "model/point2.h"
#include "motes/emitter_shape.h"
#include "motes/host_services.h"

namespace motes::particle_rules {

// The variation factor r × (variation / divisor) + 1, with a fresh random
// number: a positive variation only ever enlarges a value.
inline float VariationFactor(HostServices* host, float variation) {
  return host->Random() * (variation / effect_constants::kVariationDivisor) + 1.0f;
}

// The steps every birth begins with, in this order: the shape's birth
// position and direction for the particle index ((0, 0) without a shape),
// then size and speed with one random number each.
struct BirthStart {
  Point2 position;
  Point2 direction;
  float size = 0.0f;
  Point2 velocity;
};

// The shape's birth position and direction for the particle index, (0, 0)
// both without a shape.
inline void BirthPlace(const ParticleSystemEffect& fx, int32_t index, Point2* position, Point2* direction) {
  if (EmitterShape* shape = fx.GetShape()) {
    shape->GetBirthPosition(index, &position->x, &position->y);
    shape->GetBirthDirection(index, &direction->x, &direction->y);
  }
}

inline BirthStart StartBirth(const ParticleSystemEffect& fx, int32_t index) {
  BirthStart b;
  BirthPlace(fx, index, &b.position, &b.direction);
  HostServices* host = fx.GetHost();
  b.size = VariationFactor(host, fx.Current(Param::SizeVariation)) *
           (effect_constants::kBirthScale * fx.Current(Param::Size));
  const float f = VariationFactor(host, fx.Current(Param::SpeedVariation));
  b.velocity = b.direction * fx.PerFrame(Param::Speed) * effect_constants::kBirthScale * f;
  return b;
}

// Lifetime in steps: the effect's current lifetime with its variation.
inline int32_t BirthLifetime(const ParticleSystemEffect& fx) {
  return TruncateToInt32(VariationFactor(fx.GetHost(), fx.GetCurrentLifetimeVariation()) *
                         static_cast<float>(fx.GetCurrentLifetime()));
}

// Inside the frame for the edge test: 0 included, 1 excluded on both axes.
inline bool InsideFrame(const Point2& p) { return p.x >= 0.0f && p.x < 1.0f && p.y >= 0.0f && p.y < 1.0f; }

// A colour channel value as a byte: the low 8 bits of its truncation (300
// gives 44), with the truncation saturating so NaN and huge values are
// defined.
inline uint8_t ColorByte(float channel) {
  return static_cast<uint8_t>(static_cast<uint32_t>(TruncateToInt32(channel)) & 0xFFu);
}

// One step of free flight: gravity into the velocity (the gravity summed
// since birth while kVelocityOverLife has keys, as that track then sets the
// velocity from its birth value each step), then the velocity into the
// position.
inline void FreeFlight(Point2& position, Point2& velocity, const Point2& gravity, Point2& gravitySum,
                       bool velocityKeys) {
  velocity += velocityKeys ? gravitySum : gravity;
  gravitySum += gravity;
  position += velocity;
}

// The bottom of the frame: with a bounce factor, a particle that reached it
// moving down lands on it and bounces up, its vertical speed scaled by the
// factor.
// True when it bounced.
inline bool FloorBounce(Point2& position, Point2& velocity, float bounce) {
  if (bounce != 0.0f && position.y >= 1.0f && velocity.y > 0.0f) {
    position.y = 1.0f;
    velocity.y = -bounce * velocity.y;
    return true;
  }
  return false;
}

// MoveBy of the records that fly: `amount` ÷ frame rate of a step along
// the velocity, landing on (not bouncing off) the floor when there is a
// bounce factor. False, with nothing moved, without a frame rate.
inline bool MoveByFraction(Point2& position, const Point2& velocity, int32_t amount, int32_t frameRate, float bounce) {
  if (frameRate == 0) return false;
  position += velocity * (static_cast<float>(amount) / static_cast<float>(frameRate));
  if (bounce != 0.0f && position.y >= 1.0f && velocity.y > 0.0f) position.y = 1.0f;
  return true;
}

// The over-life tracks of the records that fly under gravity, at u = age /
// lifetime, in this order: colour, size, velocity, gravity (each only when
// the type has the track and it yields a value; the velocity only for
// records that keep their velocity at birth). A record that has turned
// vertically since birth (a bounce) keeps the reflection when the velocity
// track sets its velocity. A burst's child follows the burst's tracks
// (ParticleSystemEffect::LifeTrack).
template <class Record>
void ApplyFlightLifeTracks(Record& r, const ParticleSystemEffect& fx, float u, float bounce) {
  const int32_t mark = r.burst;
  float c[4];
  const ColorTrack* colour = fx.LifeColor(mark);
  if (colour != nullptr && colour->Evaluate(u, &c[0], &c[1], &c[2], &c[3])) {
    for (int i = 0; i < 4; ++i) r.color[i] = ColorByte(c[i]);
  }
  const auto evaluate = [&](TrackId id, float* v) {
    const ScalarTrack* track = fx.LifeTrack(id, mark);
    *v = 1.0f;
    return track != nullptr && track->Evaluate(u, v);
  };
  float v;
  if (evaluate(TrackId::SizeOverLife, &v)) r.size = r.sizeAtBirth * v;
  if constexpr (requires { r.velocityAtBirth; }) {
    if (evaluate(TrackId::VelocityOverLife, &v)) {
      const bool sameSign =
          (r.velocity.y > 0.0f && r.velocityAtBirth.y > 0.0f) || (r.velocity.y < 0.0f && r.velocityAtBirth.y < 0.0f);
      r.velocity = r.velocityAtBirth * v;
      if (!sameSign) r.velocity.y = -bounce * r.velocity.y;
    }
  }
  if (evaluate(TrackId::GravityOverLife, &v)) r.gravity = r.gravityAtBirth * v;
}

}  // namespace motes::particle_rules
