// Small rules both particle records follow at birth and in motion.
#pragma once

#include <cstdint>

#include "effects/effect_constants.h"
#include "model/effect_base.h"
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

// Birth position and direction of particle `index` from the effect's
// emitter shape, position first; (0, 0) each without a shape.
inline void AskBirth(const EffectBase& effect, int32_t index, Point2* position, Point2* direction) {
  *position = Point2();
  *direction = Point2();
  if (EmitterShape* shape = effect.GetShape()) {
    shape->GetBirthPosition(index, &position->x, &position->y);
    shape->GetBirthDirection(index, &direction->x, &direction->y);
  }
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
