// Small rules both particle records follow at birth and in motion.
#pragma once

#include <cstdint>

#include "effects/effect_constants.h"
#include "effects/particle_system_effect.h"
#include "model/emitter_shape.h"
#include "model/host_services.h"
#include "model/numeric.h"
#include "model/point2.h"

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

inline BirthStart StartBirth(const ParticleSystemEffect& fx, int32_t index) {
  BirthStart b;
  if (EmitterShape* shape = fx.GetShape()) {
    shape->GetBirthPosition(index, &b.position.x, &b.position.y);
    shape->GetBirthDirection(index, &b.direction.x, &b.direction.y);
  }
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
inline bool InsideFrame(const Point2& p) {
  return p.x >= 0.0f && p.x < 1.0f && p.y >= 0.0f && p.y < 1.0f;
}

// A colour channel value as a byte: the low 8 bits of its truncation (300
// gives 44), with the truncation saturating so NaN and huge values are
// defined.
inline uint8_t ColorByte(float channel) {
  return static_cast<uint8_t>(static_cast<uint32_t>(TruncateToInt32(channel)) & 0xFFu);
}

}  // namespace motes::particle_rules
