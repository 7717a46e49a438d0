/*
 * Holds the settings table of a flare effect and paints its flares through the stroke painter. The
 * shared base takes its defaults from the table during construction. For each frame BeginParticles
 * opens the painter and turns the settings given in frame widths into pixels, and DrawFlare reads
 * those stored numbers for each flare, so it has to come after BeginParticles. The glow, the rays
 * and the ghosts of one flare share one opacity, which joins the fade over its life with
 * Brightness, a function of seed and age that keeps no state.
 */
#include "effects/flare_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "effects/hash_mix.h"
#include "effects/sprite_drawing.h"
#include "model/numeric.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    Row(kCoreSize, Param::CoreSize, S::kFloat, ec::kFlareCoreSizeDefault,
        Means(kWidthUnit, "the radius of the flare's bright core, drawn in its full colour")
            .From(0, "below 0 there is no core: the glow falls off from the centre")),
    Row(kHaloSize, Param::HaloSize, S::kFloat, ec::kFlareHaloSizeDefault,
        Means(kWidthUnit, "the radius at which the glow round the core has faded to nothing (falloff says how)")
            .From(0, "a halo not beyond the core draws the core alone")),
    Row(kFalloff, Param::Falloff, S::kFloat, ec::kFlareFalloffDefault,
        Means("exponent",
              "how the glow fades from the core's edge to the halo's, as (1 − x)^falloff: 1 evenly, 2 "
              "or more quickly at first with a long soft tail, below 1 bright almost out to the halo")
            .AboveZero("0 or below: a flat disc the halo's size")),
    Row(kSizeVariation, Param::SizeVariation, S::kPaired, ec::kFlareSizeVariationDefault,
        Means(kPercent, "each flare's sizes (core, halo, rays, ghosts) are up to this much larger, at random")),
    BoundedRow(kRays, Param::Rays, ec::kFlareRaysDefault, 0, ec::kFlareRaysMax,
               Means("rays", "star rays from the centre, evenly round it").From(0, "read as 0").To(16, "read as 16")),
    Row(kRayLength, Param::RayLength, S::kFloat, ec::kFlareRayLengthDefault,
        Means(kWidthUnit, "how far each ray reaches from the centre, fading to its tip")
            .AboveZero("rays of length 0 or below are not drawn")),
    Row(kRayWidth, Param::RayWidth, S::kFloat, ec::kFlareRayWidthDefault,
        Means(kWidthUnit, "each ray's width at the centre; it narrows to a point at its tip")
            .AboveZero("rays of width 0 or below are not drawn")),
    Row(kRayAngle, Param::RayAngle, S::kFloat, 0.0f,
        Means("degrees", "the direction of the first ray, clockwise from pointing right")),
    Row(kRaySpin, Param::RaySpin, S::kPerFrame, 0.0f,
        Means(kSpinUnit, "how fast the rays turn as the flare ages, clockwise (4 at 25 fps: one degree per frame)")),
    FeatherRow(ec::kFlareFeatherDefault),
    Row(kFlicker, Param::Flicker, S::kFloat, ec::kFlareFlickerDefault,
        Means("factor",
              "how much the flare twinkles: its brightness is 1 − flicker × a share from 0 to 1 that "
              "moves smoothly between random levels (flickerFrequency), different for every flare (and "
              "the same on every render)")
            .From(0, "below 0 there is no flicker")
            .To(1, "above 1 a flare flickers as at 1")),
    Row(kFlickerFrequency, Param::FlickerFrequency, S::kFloat, ec::kFlareFlickerFrequencyDefault,
        Means("levels per second",
              "how fast the flicker moves: a new random level this many times a second, eased from one to the next "
              "(4: a twinkle; 25 at 25 fps: a new level every frame)")
            .From(0, "0 or below: each flare keeps one brightness")),
    BoundedRow(kLensGhosts, Param::LensGhosts, 0.0f, 0, ec::kLensGhostsMax,
               Means("ghosts",
                     "discs along the line from the flare through the frame's centre, as a camera's lens makes "
                     "them")
                   .From(0, "read as 0")
                   .To(16, "read as 16")),
    Row(kGhostSpacing, Param::GhostSpacing, S::kFloat, ec::kGhostSpacingDefault,
        Means("share of the way to the frame's centre",
              "ghost k sits k × this of the way from the flare to the frame's centre: at 0.5 the second ghost is "
              "at the centre and the fourth at the flare's mirror image")),
    Row(kGhostSize, Param::GhostSize, S::kFloat, ec::kGhostSizeDefault,
        Means(kWidthUnit, "the first ghost's radius").AboveZero("ghosts of size 0 or below are not drawn")),
    Row(kGhostGrowth, Param::GhostGrowth, S::kFloat, ec::kGhostGrowthDefault,
        Means("factor", "each ghost's radius as a multiple of the one before")
            .AboveZero("0 or below: only the first ghost is drawn")
            .To(4, "read as 4")),
    Row(kGhostRed, Param::GhostRed, S::kFloat, ec::kGhostRedDefault,
        Means("colour byte", "the ghosts' tint: their red is the flare's red × this ÷ 255")
            .From(0, "below 0 the ghosts have no red")
            .To(255, "above 255 their red is brighter than the flare's, up to 255")),
    Row(kGhostGreen, Param::GhostGreen, S::kFloat, ec::kGhostGreenDefault,
        Means("colour byte", "the ghosts' green: the flare's green × this ÷ 255")
            .From(0, "below 0 the ghosts have no green")
            .To(255, "above 255 their green is brighter than the flare's, up to 255")),
    Row(kGhostBlue, Param::GhostBlue, S::kFloat, ec::kGhostBlueDefault,
        Means("colour byte", "the ghosts' blue: the flare's blue × this ÷ 255")
            .From(0, "below 0 the ghosts have no blue")
            .To(255, "above 255 their blue is brighter than the flare's, up to 255")),
    Row(kGhostAlpha, Param::GhostAlpha, S::kFloat, ec::kGhostAlphaDefault,
        Means("factor", "the ghosts' opacity as a share of the flare's")
            .From(0, "below 0 the ghosts are not drawn")
            .To(1, "above 1 the ghosts are more opaque than the flare, at most fully")),
    SpeedRow(ec::kFlareSpeedDefault),
    SpeedVariationRow(ec::kFlareSpeedVariationDefault),
    GravityRow(0.0f),
    AdditiveRow(1.0f),
};

// Defaults for two settings that have no row in kProperties.
constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kFlareLifetimeDefault},
    {kFramesBetweenEmissions, ec::kFlareFramesBetweenDefault},
};

// FlareParticle::ApplyLifeTracks multiplies sizeAtBirth by this track, not the size of the step
// before, so the factors do not pile up: 0.5 at two ages running is half size both times.
constexpr TrackMeaning kFlareSizeOverLife = OverLife("factor on every size of the flare at birth",
                                                     "grows or shrinks flares (core, halo, rays, ghosts) as they age");
// Read once, when FlareParticle::Spawn takes the current Size, so a later key leaves flares
// already alive as they are.
constexpr TrackMeaning kFlareSizeTrack =
    OverTime("factor on every size of new flares (core, halo, rays, ghosts)", "the size of new flares over time");

using T = TrackId;
// Member, saving and loading order.
constexpr TrackRow kTracks[] = {
    {T::SizeOverLife, kFlareSizeOverLife},
    SharedTrack(T::SizeVariationTrack),
    SharedTrack(T::SpeedVariationTrack),
    SharedTrack(T::RateTrack),
    SharedTrack(T::LimitTrack),
    SharedTrack(T::LifetimeTrack),
    SharedTrack(T::LifetimeVariationTrack),
    {T::SizeTrack, kFlareSizeTrack},
};

// The initialisers have to stay in the order in which EffectTypeTable declares its members, or the
// code does not compile.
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

// The base constructor calls this before FlareEffect's own members exist, so it is static and
// hands out a constant that depends on no instance.
const EffectTypeTable& FlareEffect::TypeTable() { return kTable; }

FlareEffect::FlareEffect(void* hostContext, void* owner) : EffectType(hostContext, owner) {
  // No property: the factor sizeTrack scales (1 while it has no keys). No
  // default reads it.
  ParamValue& size = MutableValue(Param::Size);
  // Spawn multiplies each flare's size by the current value, so a 0 here would shrink every new
  // flare to nothing.
  size.base = size.current = 1.0f;
}

// With flicker 0.5, 0.16 cycles a step and age 10, t is 1.6: cycle 1, u 0.6, eased 0.36 × 1.8 =
// 0.648. If the levels of cycles 1 and 2 are 0.2 and 0.8, n is 0.5888 and the brightness about
// 0.71.
float FlareEffect::Brightness(int32_t seed, int32_t age, float flicker, float cycles) {
  const float amount = flicker > 0.0f ? std::min(flicker, 1.0f) : 0.0f;
  if (amount == 0.0f) return 1.0f;
  // The cycle is hashed before it meets the seed; with a plain XOR, seed 5 in cycle 1 and seed 4
  // in cycle 0 would share a level. HashMix(0) is 0, so the added constant keeps cycle 0 from
  // leaving the seed unchanged.
  auto level = [seed](uint32_t cycle) {
    return HashUnit(HashMix(static_cast<uint32_t>(seed) ^ HashMix(cycle + 0x9e3779b9U)));
  };
  // Cycles since birth, held where a float still has a fraction to ease by.
  double t = static_cast<double>(age) * static_cast<double>(cycles);
  // Written as a negated test so that NaN, which fails every comparison, becomes 0 along with
  // negative products.
  if (!(t > 0.0)) t = 0.0;
  if (t > ec::kFlickerCyclesMax) t = ec::kFlickerCyclesMax;
  // t is not negative here, so dropping its fraction rounds down and u starts each cycle at 0.
  const int32_t whole = TruncateToInt32(t);
  const double u = t - whole;
  // The slope of this curve is 0 at both ends, so the brightness passes from one cycle to the next
  // without a visible corner.
  const double eased = u * u * (3.0 - 2.0 * u);
  const double a = level(static_cast<uint32_t>(whole));
  // The 1 is added in unsigned arithmetic, which wraps where a signed sum could overflow.
  const double b = level(static_cast<uint32_t>(whole) + 1U);
  return 1.0f - amount * static_cast<float>(a + (b - a) * eased);
}

// Begin has to come first, because the frame width that scales every size is read from strokes_. A
// core size of 10 in a frame 1920 pixels wide becomes 19.2 pixels. The flare's own size factor is
// left out here, since it differs from flare to flare; DrawFlare applies it.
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
  // 4 levels a second at 25 frames a second are 0.16 cycles a step. Without a usable frame rate
  // the result is 0, which avoids the division and leaves each flare at one level.
  flickerCycles_ = rate > 0 ? Value(Param::FlickerFrequency).base / static_cast<float>(rate) : 0.0f;
}

// The position is a share of the frame, so x is scaled by the width and y by the height, while
// radii and lengths come from the width alone and keep the glow round in any frame shape.
void FlareEffect::DrawFlare(const FlareParticle& r) {
  if (!strokes_.CanDraw()) return;
  const float frameWidth = static_cast<float>(strokes_.FrameWidth());
  const float frameHeight = static_cast<float>(strokes_.FrameHeight());
  const Point2 centre(r.position.x * frameWidth, r.position.y * frameHeight);
  // The glow, the rays and each ghost's place are worked out from the centre, so an infinite or
  // NaN position ends the drawing here.
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) return;
  const float fade =
      static_cast<float>(host_->GetFrameRate()) * (static_cast<float>(r.lifetime) * ec::kParticleFadeFraction);
  // The flicker scales the faded opacity, and the one result goes to the glow, the rays and the
  // ghosts, so they twinkle together.
  const uint8_t alpha = ScaledChannel(SpriteFadeAlpha(r.lifetime, r.age, fade, strokes_.Opacity()),
                                      Brightness(r.flickerSeed, r.age, flicker_, flickerCycles_));
  if (alpha == 0) return;
  const float s = r.size;
  strokes_.Glow(centre, coreRadius_ * s, haloRadius_ * s, Value(Param::Falloff).base, r.color, alpha);

  // Rays of no length (or less) are not drawn, whatever their width.
  const int32_t rays = Integer(Param::Rays);
  if (rays > 0 && rayLength_ > 0.0f) {
    // Whole turns dropped in double, so that a long life keeps the angle's
    // precision.
    const double turned = Value(Param::RayAngle).base + static_cast<double>(PerFrame(Param::RaySpin)) * r.age;
    // fmod keeps the sign of its first argument, so a backward spin gives an angle between -360
    // and 0, which is the same direction. At 30 degrees plus 1 a step, age 750 gives 780 and so
    // 60. An infinite or NaN sum is replaced by 0 first.
    const auto angle = static_cast<float>(std::isfinite(turned) ? std::fmod(turned, 360.0) : 0.0);
    // The tip has the flare's own colour with alpha 0, so a ray loses opacity along its length but
    // not its hue.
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
  // The tint is the same for every ghost of a flare, so it is made once before the loop. A red of
  // 200 with GhostRed 128 comes to about 100.
  tint[0] = ScaledChannel(r.color[0], Value(Param::GhostRed).base / 255.0f);
  tint[1] = ScaledChannel(r.color[1], Value(Param::GhostGreen).base / 255.0f);
  tint[2] = ScaledChannel(r.color[2], Value(Param::GhostBlue).base / 255.0f);
  // This scales only the colour's own alpha; the fade and the flicker reach the ghosts separately,
  // through the alpha passed to Disc.
  tint[3] = ScaledChannel(r.color[3], Value(Param::GhostAlpha).base);
  float radius = ghostRadius_ * s;
  // The radius grows after each disc is drawn, so ghost 1 has the plain ghost size and ghost k
  // that size times the growth to the power k − 1.
  for (int32_t k = 1; k <= ghosts; ++k, radius *= ghostGrowth_) {
    // k starts at 1, so no ghost sits on the flare itself unless the spacing is 0 or the flare is
    // at the centre. With a flare at x 480 in a 1920 frame and spacing 0.5, ghosts 1, 2 and 4 are
    // at 720, 960 and 1440.
    const float along = spacing * static_cast<float>(k);
    const Point2 at(centre.x + toCentreX * along, centre.y + toCentreY * along);
    // The soft rim runs from the core share of the radius to the radius.
    const float rim = radius * (1.0f - ec::kGhostCoreShare);
    // Disc gets the radius of the rim's middle. With a core share of 0.8, a radius of 50 has a rim
    // of 10 and is passed as 45, so the edge softens from 40 to 50.
    strokes_.Disc(at, radius - rim / 2.0f, tint, rim, alpha);
  }
}

}  // namespace motes
