/*
 * Draws the light of a burst as glows through one StrokeDrawing, turning frame units into pixels
 * on the way. Begin has to come first, since it supplies the host and the budget; without a host,
 * Flash and Glow return at once. Flash computes its own swelling and fading, while Glow takes its
 * fade from the sprites' rule.
 */
#include "effects/burst_drawing.h"

#include <algorithm>

#include "effects/effect_constants.h"
#include "effects/sprite_drawing.h"

namespace motes {
namespace {

namespace ec = effect_constants;

}  // namespace

void BurstDrawing::Begin(HostServices* host, SpriteBudget* budget) {
  host_ = host;
  strokes_.Begin(host, true, budget);
}

void BurstDrawing::Flash(Point2 position, float radius, const uint8_t colour[4], int32_t age, int32_t lifetime) {
  if (host_ == nullptr || !strokes_.CanDraw() || lifetime <= 0) return;
  // Drawn after its first step: at full strength in the frame of the burst's
  // first look, gone as its life ends.
  const float u = std::clamp(static_cast<float>(age - 1) / static_cast<float>(lifetime), 0.0f, 1.0f);
  // Squared, so the light drops fast at first: halfway through (u = 0.5) a quarter is left, while
  // the halo has made half its growth.
  const float strength = (1.0f - u) * (1.0f - u);
  const float width = static_cast<float>(strokes_.FrameWidth());
  const float halo = radius * width * (1.0f + (ec::kBurstFlashGrowth - 1.0f) * u);
  uint8_t hot[4];
  for (int k = 0; k < 3; ++k) {
    hot[k] = ScaledChannel(static_cast<float>(colour[k]) + (255.0f - colour[k]) * ec::kBurstFlashWhite, 1.0f);
  }
  hot[3] = ScaledChannel(colour[3], strength);
  const Point2 centre(position.x * width, position.y * static_cast<float>(strokes_.FrameHeight()));
  // Clamped before the cast, since 256 would wrap to 0.
  const auto opacity = static_cast<uint8_t>(std::clamp(strokes_.Opacity(), 0, 255));
  strokes_.Glow(centre, halo * ec::kBurstFlashCoreShare, halo, ec::kBurstFlashFalloff, hot, opacity);
}

void BurstDrawing::Glow(Point2 position, float size, float radius, const uint8_t colour[4], int32_t age,
                        int32_t lifetime) {
  if (host_ == nullptr || !strokes_.CanDraw()) return;
  const float width = static_cast<float>(strokes_.FrameWidth());
  // Size is measured across, hence the half; radius already runs from the centre.
  const float core = size * width * 0.5f;
  const float halo = radius * width;
  // Negated so that a NaN returns as well as a halo that doesn't reach past the core.
  if (!(halo > core)) return;
  const float fade =
      static_cast<float>(host_->GetFrameRate()) * (static_cast<float>(lifetime) * ec::kParticleFadeFraction);
  const uint8_t alpha = SpriteFadeAlpha(lifetime, age, fade, strokes_.Opacity());
  // Only the colour's own alpha is scaled here; the fade with age travels separately in alpha.
  uint8_t soft[4] = {colour[0], colour[1], colour[2], ScaledChannel(colour[3], ec::kBurstGlowAlpha)};
  const Point2 centre(position.x * width, position.y * static_cast<float>(strokes_.FrameHeight()));
  strokes_.Glow(centre, core, halo, ec::kBurstGlowFalloff, soft, alpha);
}

}  // namespace motes
