#include "effects/flare_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/effect_constants.h"
#include "effects/hash_mix.h"
#include "effects/sprite_drawing.h"
#include "motes/keys.h"
#include "model/numeric.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using D = DocForm;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    {kCoreSize, Param::CoreSize, S::kFloat, D::kFloat, D::kFloat, ec::kFlareCoreSizeDefault},
    {kHaloSize, Param::HaloSize, S::kFloat, D::kFloat, D::kFloat, ec::kFlareHaloSizeDefault},
    {kFalloff, Param::Falloff, S::kFloat, D::kFloat, D::kFloat, ec::kFlareFalloffDefault},
    {kSizeVariation, Param::SizeVariation, S::kPaired, D::kFloat, D::kFloat, ec::kFlareSizeVariationDefault},
    {kRays, Param::Rays, S::kBounded, D::kInt, D::kFloat, ec::kFlareRaysDefault, 0, ec::kFlareRaysMax},
    {kRayLength, Param::RayLength, S::kFloat, D::kFloat, D::kFloat, ec::kFlareRayLengthDefault},
    {kRayWidth, Param::RayWidth, S::kFloat, D::kFloat, D::kFloat, ec::kFlareRayWidthDefault},
    {kRayAngle, Param::RayAngle, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kRaySpin, Param::RaySpin, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kFeather, Param::Feather, S::kFloat, D::kFloat, D::kFloat, ec::kFlareFeatherDefault},
    {kFlicker, Param::Flicker, S::kFloat, D::kFloat, D::kFloat, ec::kFlareFlickerDefault},
    {kFlickerFrequency, Param::FlickerFrequency, S::kFloat, D::kFloat, D::kFloat, ec::kFlareFlickerFrequencyDefault},
    {kLensGhosts, Param::LensGhosts, S::kBounded, D::kInt, D::kFloat, 0.0f, 0, ec::kLensGhostsMax},
    {kGhostSpacing, Param::GhostSpacing, S::kFloat, D::kFloat, D::kFloat, ec::kGhostSpacingDefault},
    {kGhostSize, Param::GhostSize, S::kFloat, D::kFloat, D::kFloat, ec::kGhostSizeDefault},
    {kGhostGrowth, Param::GhostGrowth, S::kFloat, D::kFloat, D::kFloat, ec::kGhostGrowthDefault},
    {kGhostRed, Param::GhostRed, S::kFloat, D::kFloat, D::kFloat, ec::kGhostRedDefault},
    {kGhostGreen, Param::GhostGreen, S::kFloat, D::kFloat, D::kFloat, ec::kGhostGreenDefault},
    {kGhostBlue, Param::GhostBlue, S::kFloat, D::kFloat, D::kFloat, ec::kGhostBlueDefault},
    {kGhostAlpha, Param::GhostAlpha, S::kFloat, D::kFloat, D::kFloat, ec::kGhostAlphaDefault},
    {kSpeed, Param::Speed, S::kPerFrame, D::kFloat, D::kFloat, ec::kFlareSpeedDefault},
    {kSpeedVariation, Param::SpeedVariation, S::kPaired, D::kFloat, D::kFloat, ec::kFlareSpeedVariationDefault},
    {kGravity, Param::Gravity, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kAdditive, Param::Additive, S::kFlag, D::kInt, D::kInt, 1.0f},
};

constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kFlareLifetimeDefault},
    {kFramesBetweenEmissions, ec::kFlareFramesBetweenDefault},
};

using T = TrackId;
// Member, saving and loading order.
constexpr TrackId kTracks[] = {
    T::SizeOverLife, T::SizeVariationTrack, T::SpeedVariationTrack,    T::RateTrack,
    T::LimitTrack,   T::LifetimeTrack,      T::LifetimeVariationTrack, T::SizeTrack,
};

constexpr EffectTypeTable kTable = {
    .typeName = kFlareEffectName,
    .properties = kProperties,
    .trackMembers = kTracks,
    .drawsImages = false,
    .baseDefaults = kBaseDefaults,
};

// A frame width in pixels times thousandths of it.
float Pixels(float thousandths, float frameWidth) { return thousandths * ec::kBirthScale * frameWidth; }

}  // namespace

const EffectTypeTable& FlareEffect::TypeTable() { return kTable; }

FlareEffect::FlareEffect(void* hostContext, void* owner) : EffectType(hostContext, owner) {
  // No property: the factor sizeTrack scales (1 while it has no keys). No
  // default reads it.
  ParamValue& size = MutableValue(Param::Size);
  size.base = size.current = 1.0f;
}

float FlareEffect::Brightness(int32_t seed, int32_t age, float flicker, float cycles) {
  const float amount = flicker > 0.0f ? std::min(flicker, 1.0f) : 0.0f;
  if (amount == 0.0f) return 1.0f;
  auto level = [seed](uint32_t cycle) {
    return HashUnit(HashMix(static_cast<uint32_t>(seed) ^ HashMix(cycle + 0x9e3779b9U)));
  };
  // Cycles since birth, held where a float still has a fraction to ease by.
  double t = static_cast<double>(age) * static_cast<double>(cycles);
  if (!(t > 0.0)) t = 0.0;
  if (t > ec::kFlickerCyclesMax) t = ec::kFlickerCyclesMax;
  const int32_t whole = TruncateToInt32(t);
  const double u = t - whole;
  const double eased = u * u * (3.0 - 2.0 * u);
  const double a = level(static_cast<uint32_t>(whole));
  const double b = level(static_cast<uint32_t>(whole) + 1U);
  return 1.0f - amount * static_cast<float>(a + (b - a) * eased);
}

void FlareEffect::BeginParticles() {
  strokes_.Begin(host_, Integer(Param::Additive) != 0, SpritePixelBudget());
  const float width = static_cast<float>(strokes_.FrameWidth());
  coreRadius_ = Pixels(Value(Param::CoreSize).base, width);
  haloRadius_ = Pixels(Value(Param::HaloSize).base, width);
  rayLength_ = Pixels(Value(Param::RayLength).base, width);
  rayWidth_ = Pixels(Value(Param::RayWidth).base, width);
  ghostRadius_ = Pixels(Value(Param::GhostSize).base, width);
  // Held so that the sixteenth ghost stays within reason; NaN draws only
  // the first.
  const float growth = Value(Param::GhostGrowth).base;
  ghostGrowth_ = growth > 0.0f ? std::min(growth, ec::kGhostGrowthMax) : 0.0f;
  flicker_ = Value(Param::Flicker).base;
  const int32_t rate = host_->GetFrameRate();
  flickerCycles_ = rate > 0 ? Value(Param::FlickerFrequency).base / static_cast<float>(rate) : 0.0f;
}

void FlareEffect::DrawFlare(const FlareParticle& r) {
  if (!strokes_.CanDraw()) return;
  const float frameWidth = static_cast<float>(strokes_.FrameWidth());
  const float frameHeight = static_cast<float>(strokes_.FrameHeight());
  const Point2 centre(r.position.x * frameWidth, r.position.y * frameHeight);
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  const float fade = static_cast<float>(host_->GetFrameRate()) *
                     (static_cast<float>(r.lifetime) * ec::kParticleFadeFraction);
  const uint8_t alpha =
      ScaledChannel(SpriteFadeAlpha(r.lifetime, r.age, fade, strokes_.Opacity()), Brightness(r.flickerSeed, r.age, flicker_, flickerCycles_));
  if (alpha == 0) return;
  const float s = r.size;
  strokes_.Glow(centre, coreRadius_ * s, haloRadius_ * s, Value(Param::Falloff).base, r.color, alpha);

  // Rays of no length (or less) are not drawn, whatever their width.
  const int32_t rays = Integer(Param::Rays);
  if (rays > 0 && rayLength_ > 0.0f) {
    // Whole turns dropped in double, so that a long life keeps the angle's
    // precision.
    const double turned = Value(Param::RayAngle).base + static_cast<double>(PerFrame(Param::RaySpin)) * r.age;
    const auto angle = static_cast<float>(std::isfinite(turned) ? std::fmod(turned, 360.0) : 0.0);
    const uint8_t tip[4] = {r.color[0], r.color[1], r.color[2], 0};
    strokes_.Rays(centre, rays, rayLength_ * s, rayWidth_ * s, angle, r.color, tip, Value(Param::Feather).base, alpha);
  }

  const int32_t ghosts = Integer(Param::LensGhosts);
  if (ghosts <= 0) return;
  // Along the line from the flare through the frame's centre.
  const float toCentreX = frameWidth / 2.0f - centre.x;
  const float toCentreY = frameHeight / 2.0f - centre.y;
  const float spacing = Value(Param::GhostSpacing).base;
  uint8_t tint[4];
  tint[0] = ScaledChannel(r.color[0], Value(Param::GhostRed).base / 255.0f);
  tint[1] = ScaledChannel(r.color[1], Value(Param::GhostGreen).base / 255.0f);
  tint[2] = ScaledChannel(r.color[2], Value(Param::GhostBlue).base / 255.0f);
  tint[3] = ScaledChannel(r.color[3], Value(Param::GhostAlpha).base);
  float radius = ghostRadius_ * s;
  for (int32_t k = 1; k <= ghosts; ++k, radius *= ghostGrowth_) {
    const float along = spacing * static_cast<float>(k);
    const Point2 at(centre.x + toCentreX * along, centre.y + toCentreY * along);
    // The soft rim runs from the core share of the radius to the radius.
    const float rim = radius * (1.0f - ec::kGhostCoreShare);
    strokes_.Disc(at, radius - rim / 2.0f, tint, rim, alpha);
  }
}

}  // namespace motes
