// The effect of points of light: fairy lights, city lights at night,
// glints, magic sparkles, lens flares. Each FlareParticle is drawn through
// the vector painter, added to the picture by default (`additive` 1):
//
// - a radial glow: full colour out to `coreSize`, then falling as
//   (1 − x)^`falloff` to nothing at `haloSize` (x from 0 at the core's edge
//   to 1 at the halo's); both in thousandths of the frame width;
// - `rays` star rays (0 .. 16) from its centre, `rayLength` long and
//   `rayWidth` wide where they start, fading to their tips, the first at
//   `rayAngle` degrees (clockwise from pointing right) and turning by
//   `raySpin` over the flare's life (degrees per frame × frame rate ÷ 100);
// - `lensGhosts` discs (0 .. 16) along the line from the flare through the
//   frame's centre: ghost k at `ghostSpacing` × k of the way (1 reaches the
//   centre, 2 the mirror point), the first `ghostSize` in radius and each
//   next one `ghostGrowth` times larger, tinted by ghostRed / ghostGreen /
//   ghostBlue (colour bytes, 255 keeps the channel) at `ghostAlpha` of the
//   flare's opacity.
//
// Every size is scaled by the flare's own size (sizeVariation and sizeTrack
// at birth, sizeOverLife). Its colour comes from colorOverLife, its opacity
// from the fade of every particle and `flicker`: its brightness is
// 1 − flicker × n, n in [0, 1) a smooth noise that takes a new random level
// `flickerFrequency` times a second and eases from one to the next, so a
// flare twinkles rather than strobes. The levels are a hash of the flare's
// seed and the cycle, not numbers from the host, so a seek lands on the
// same flicker without replaying anything.
#pragma once

#include <cstdint>

#include "effects/effect_type.h"
#include "effects/flare_particle.h"
#include "effects/stroke_drawing.h"

namespace motes {

class FlareEffect : public EffectType<FlareEffect, FlareParticle> {
 public:
  FlareEffect(void* hostContext, void* owner);

  static const EffectTypeTable& TypeTable();

  // The brightness of a flare with flicker seed `seed` at `age` steps, for
  // a flicker of `flicker` (held to 0 .. 1; NaN is 0) whose levels change
  // `cycles` times a step (flickerFrequency ÷ frame rate; 0, negative or
  // NaN: one level for the flare's life): 1 − flicker × n, n the level of
  // the whole cycle age × cycles lies in eased into the next one's by its
  // fraction u as 3u² − 2u³.
  static float Brightness(int32_t seed, int32_t age, float flicker, float cycles);
  void DrawFlare(const FlareParticle& flare);

 protected:
  // The frame's sizes in pixels and its drawing.
  void BeginParticles() override;
  FlareEffect(const FlareEffect& other) = default;

 private:
  // Pixels at a size factor of 1 for the frame being drawn.
  float coreRadius_ = 0.0f;
  float haloRadius_ = 0.0f;
  float rayLength_ = 0.0f;
  float rayWidth_ = 0.0f;
  float ghostRadius_ = 0.0f;
  float ghostGrowth_ = 1.0f;
  float flicker_ = 0.0f;
  // Flicker cycles per step.
  float flickerCycles_ = 0.0f;
  StrokeDrawing strokes_;
};

}  // namespace motes
