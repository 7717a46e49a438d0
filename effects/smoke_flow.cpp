#include "effects/smoke_flow.h"

#include <algorithm>
#include <cmath>

#include "effects/effect_constants.h"

namespace motes {

SmokeFlow::SmokeFlow(const Settings& settings) : settings_(settings), noise_(settings.seed) {
  if (!(settings_.aspect > 0.0) || !std::isfinite(settings_.aspect)) settings_.aspect = 1.0;
  turbulent_ = settings_.inverseScale > 0.0 && std::isfinite(settings_.inverseScale) && settings_.turbulence != 0.0 &&
               std::isfinite(settings_.turbulence);
}

Point2 SmokeFlow::Turbulence(Point2 position) const {
  if (!turbulent_) return Point2();
  const double scale = settings_.inverseScale;
  double u, v;
  // y in frame widths, then back to frame heights.
  noise_.Curl(position.x * scale, position.y * settings_.aspect * scale, settings_.time, &u, &v);
  return Point2(static_cast<float>(settings_.turbulence * u),
                static_cast<float>(settings_.turbulence * v / settings_.aspect));
}

void SmokeFlow::Step(Point2& position, Point2& velocity, int32_t age, int32_t lifetime) const {
  // Hot smoke rises and cools: the lift fades to nothing over the life.
  const float youth =
      lifetime > 0 ? std::clamp(1.0f - static_cast<float>(age) / static_cast<float>(lifetime), 0.0f, 1.0f) : 0.0f;
  velocity.y -= settings_.buoyancy * youth;
  velocity *= settings_.dragFactor;
  // A puff leaves the source in a straight rising column and is caught by
  // the eddies of the air as it goes: so the plume widens with height
  // instead of wandering at its root.
  const float onset =
      std::min(settings_.swirlOnset, static_cast<float>(lifetime) * effect_constants::kSmokeSwirlOnsetLifeShare);
  const float hold = onset > 0.0f ? std::clamp(static_cast<float>(age) / onset, 0.0f, 1.0f) : 1.0f;
  const Point2 swirl = Turbulence(position);
  position += velocity;
  position.x += settings_.wind.x + swirl.x * hold;
  position.y += settings_.wind.y + swirl.y * hold;
}

}  // namespace motes
