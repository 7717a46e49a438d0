/*
 * Defines the parameter tables of the smoke effect, builds the moving air its puffs drift in, and
 * draws each puff as a sprite or a soft disc. An update settles the noise seed first, then
 * UpdateFrame calls BeginParticles, which turns the frame's current values into a new SmokeFlow
 * and readies the stroke drawing before the puffs step and draw. The air is recomputed from frame
 * number, seed and parameters at every update, so the run state adds just the seed and its flag to
 * what the base class keeps.
 */
#include "effects/smoke_effect.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "effects/sprite_drawing.h"
#include "model/numeric.h"
#include "model/state_reader.h"
#include "model/state_writer.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    Row(kSize, Param::Size, S::kPaired, ec::kSmokeSizeDefault,
        Means(kWidthUnit, "the puff's diameter at birth, before sizeVariation; it grows by growth over its life")
            .AboveZero("a puff of size 0 or below is not drawn")
            .To(2000, "puffs larger than 2000 (growth included) are drawn 1000 wide")
            .Slider(1, 200)),
    SpriteSizeVariationRow(ec::kSizeVariationDefault),
    Row(kGrowth, Param::Growth, S::kFloat, ec::kSmokeGrowthDefault,
        Means("factor",
              "the puff's size at the end of its life as a multiple of its size at birth, growing evenly "
              "(sizeOverLife shapes it further): 1 keeps it, 3 makes it three times as large")
            .From(0, "below 0 puffs shrink to nothing and are not drawn from then on")),
    SpeedRow(ec::kSmokeSpeedDefault),
    SpeedVariationRow(ec::kVariationDefault),
    SpinRow(ec::kSmokeSpinDefault),
    SpinVariationRow(ec::kSmokeSpinVariationDefault),
    RandomSpinDirectionRow(1.0f),
    Row(kTurbulence, Param::Turbulence, S::kPerFrame, ec::kSmokeTurbulenceDefault,
        Means(kTimesRateUnit,
              "how fast the eddies of the air carry the puffs about (their typical speed); they "
              "take hold of a puff over the first half of its life, so the plume widens as it rises")),
    Row(kNoiseScale, Param::NoiseScale, S::kFloat, ec::kSmokeNoiseScaleDefault,
        Means(kWidthUnit, "how large the eddies are").From(0.001, "below 0.001 there are no eddies")),
    Row(kNoiseSpeed, Param::NoiseSpeed, S::kFloat, ec::kSmokeNoiseSpeedDefault,
        Means("changes per second",
              "how fast the eddies change: about this many times a second (0: they stay as they are)")),
    Row(kWindX, Param::WindX, S::kPerFrame, 0.0f,
        Means(kTimesRateUnit,
              "wind blowing to the right (negative: to the left), added to every puff's motion "
              "every frame")),
    Row(kWindY, Param::WindY, S::kPerFrame, 0.0f,
        Means(kTimesRateHeightUnit, "wind blowing down (negative: up), added to every puff's motion every frame")),
    Row(kBuoyancy, Param::Buoyancy, S::kPerFrame, ec::kSmokeBuoyancyDefault,
        Means(kGravityUnit,
              "lift: added to a puff's upward speed every frame, less as it ages and nothing at the "
              "end of its life; negative values sink it (cold fog)")),
    Row(kDrag, Param::Drag, S::kFloat, ec::kSmokeDragDefault,
        Means(kPercent,
              "the share of its own speed (from its start and its lift; not the wind's or the eddies') a "
              "puff loses every frame")
            .From(0, "a negative drag speeds puffs up")
            .To(100, "drag above 100 stops a puff's own motion in one frame")),
    Row(kDensity, Param::Density, S::kFloat, ec::kSmokeDensityDefault,
        Means("factor", "how opaque a puff is at its thickest, 0 to 1; where puffs overlap the smoke is thicker")
            .From(0, "puffs of density 0 or below are not drawn")
            .To(1, "above 1 a puff is as opaque as at 1")),
    AdditiveRow(0.0f),
};

// Properties of the base effect rather than rows of kProperties; ApplyDefaults writes them first,
// then the smoke's own defaults.
constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kSmokeLifetimeDefault},
    {kFramesBetweenEmissions, ec::kSmokeFramesBetweenDefault},
};

// Multiplies with growth instead of replacing it: with growth 3 and a key of 0.5 at the end of
// life, a puff ends at 1.5 times its birth size.
constexpr TrackMeaning kPuffSizeOverLife =
    OverLife("factor on the size (growth included)", "grows or shrinks puffs as they age, beyond their growth");

using T = TrackId;
// Member, saving and loading order.
constexpr TrackRow kTracks[] = {
    {T::SizeOverLife, kPuffSizeOverLife}, SharedTrack(T::SpinOverLife),        {T::SizeTrack, kSpriteSizeTrack},
    SharedTrack(T::SizeVariationTrack),   SharedTrack(T::SpeedVariationTrack), SharedTrack(T::RateTrack),
    SharedTrack(T::LimitTrack),           SharedTrack(T::LifetimeTrack),       SharedTrack(T::LifetimeVariationTrack),
    SharedTrack(T::TurbulenceTrack),      SharedTrack(T::WindXTrack),          SharedTrack(T::WindYTrack),
};

// No burst rows are given, so BurstsOn() is false for smoke whatever burstCount holds.
constexpr EffectTypeTable kTable = {
    .typeName = kSmokeEffectName,
    .properties = kProperties,
    .trackMembers = kTracks,
    .overTime = kSmokeOverTime,
    .baseDefaults = kBaseDefaults,
};

}  // namespace

// The result is density times the smaller of a rising and a falling ramp. With a positive lifetime
// it is 0 both at age 0 and at age == lifetime, so DrawPuff draws nothing at either end.
float SmokeFade(int32_t age, int32_t lifetime, float density) {
  const float d = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
  if (lifetime <= 0) return d;
  const float u = static_cast<float>(age) / static_cast<float>(lifetime);
  // Both branches are age divided by the length of the fade-in in steps, and they agree where
  // lifetime × kSmokeFadeIn equals kFadeCap, so the ramp does not jump as lifetimes grow past that
  // point.
  const float in = static_cast<float>(lifetime) * ec::kSmokeFadeIn <= ec::kFadeCap
                       ? u / ec::kSmokeFadeIn
                       : static_cast<float>(age) / ec::kFadeCap;
  // At age 30 of 40, u is 0.75 and the falling ramp is 0.25 / kSmokeFadeOut. The clamp holds the
  // middle of the life at full density and an age past the lifetime at 0.
  return d * std::clamp(std::min(in, (1.0f - u) / ec::kSmokeFadeOut), 0.0f, 1.0f);
}

// The effect keeps a pointer to its table, so this must return an object of static storage, never
// a temporary.
const EffectTypeTable& SmokeEffect::TypeTable() { return kTable; }

int32_t SmokeEffect::Update(int32_t frame) {
  // A separate flag is needed because 0 is a possible seed. The draw must come before UpdateFrame,
  // whose BeginParticles reads seed_.
  if (!seeded_) {
    seed_ = static_cast<uint32_t>(TruncateToInt32(host_->Random() * ec::kSmokeSeedRange));
    seeded_ = true;
  }
  // BeginParticles takes no argument and reads the frame number from here.
  frame_ = frame;
  return UpdateFrame(frame);
}

void SmokeEffect::BeginParticles() {
  int32_t width = 0;
  int32_t height = 0;
  host_->GetFrameSize(&width, &height);
  const int32_t hostRate = host_->GetFrameRate();
  // Keeps the division below defined when the host reports no frame rate.
  const int32_t rate = hostRate > 0 ? hostRate : ec::kSmokeFallbackFrameRate;
  const double scale = Value(Param::NoiseScale).base;
  SmokeFlow::Settings air;
  air.seed = seed_;
  // Seconds times noiseSpeed: frame 60 at 30 frames per second with noiseSpeed 0.5 gives 1.0.
  // Nothing is accumulated, so a seek reaches the same air as playing through.
  air.time = static_cast<double>(frame_) / rate * Value(Param::NoiseSpeed).base;
  // Features of `scale` thousandths of the frame width; none below a
  // millionth of it.
  air.inverseScale = scale > 1e-3 ? 1.0 / (scale * ec::kBirthScale) : 0.0;
  // Height over width, 0.5625 for 1920 × 1080; a frame without a size counts as square.
  air.aspect = width > 0 && height > 0 ? static_cast<double>(height) / width : 1.0;
  air.turbulence = static_cast<double>(PerFrame(Param::Turbulence)) * ec::kBirthScale;
  air.wind = Point2(PerFrame(Param::WindX), PerFrame(Param::WindY)) * ec::kBirthScale;
  air.buoyancy = PerFrame(Param::Buoyancy) * ec::kBirthScale;
  // Drag past 100 per cent stops a puff rather than turning it round.
  const float kept = 1.0f - Value(Param::Drag).base / 100.0f;
  // Drag 25 keeps 0.75 of a puff's own speed each frame; drag 150 gives -0.5, held to 0.
  air.dragFactor = kept > 0.0f ? kept : 0.0f;
  air.swirlOnset = static_cast<float>(rate) * ec::kSmokeSwirlOnsetSeconds;
  flow_ = SmokeFlow(air);
  strokes_.Begin(host_, Integer(Param::Additive) != 0, SpritePixelBudget());
}

void SmokeEffect::DrawPuff(const SmokeParticle& r) {
  const float fade = SmokeFade(r.age, r.lifetime, Value(Param::Density).base);
  // Written as a negation so that a NaN fade is skipped too.
  if (!(fade > 0.0f)) return;
  const SpriteEntry* entry = Sprites().ChooseBySeed(r.spriteSeed);
  if (entry == nullptr) {
    if (!strokes_.CanDraw()) return;
    const float frameWidth = static_cast<float>(strokes_.FrameWidth());
    // Positions are shares of the frame, x of its width and y of its height, while sizes are
    // shares of the width alone.
    const Point2 centre(r.position.x * frameWidth, r.position.y * static_cast<float>(strokes_.FrameHeight()));
    const uint8_t alpha = ScaledChannel(SpriteFadeAlpha(0, 0, 0.0f, strokes_.Opacity()), fade);
    // Held like a sprite's size: beyond two frame widths, one.
    const float size = r.size > ec::kCentringDivisor ? ec::kSizeCap : r.size;
    // Size is a diameter, hence the half: 0.1 on a frame 1920 wide gives a radius of 96.
    strokes_.Glow(centre, 0.0f, size * frameWidth / 2.0f, ec::kSmokeDiscFalloff, r.color, alpha);
    return;
  }
  SpriteDrawing d;
  d.image = entry->image;
  d.position = r.position;
  d.size = r.size;
  d.angle = r.angle;
  for (int i = 0; i < 4; ++i) d.color[i] = r.color[i];
  // The puff's own fade is in its colour's alpha; the sprite fade is off
  // (lifetime 0) and the layer's opacity still applies.
  d.color[3] = ScaledChannel(r.color[3], fade);
  d.lifetime = 0;
  d.age = 0;
  d.centered = true;
  d.additive = Integer(Param::Additive) != 0;
  // Depends on the spin, not the angle, so a turning puff asks for the same drawing on a frame
  // where its angle happens to be 0.
  d.forceTransformed = r.spin != 0.0f;
  d.pixelBudget = SpritePixelBudget();
  d.cache = DrawCache();
  // Dense smoke is dozens of faint puffs over one another: dithered
  // composites let them add up instead of stopping in rings. The seed is
  // the puff's own (its sprite seed and age), so a seek draws the same.
  d.dither = (static_cast<uint32_t>(r.spriteSeed) * 2654435761u ^ static_cast<uint32_t>(r.age) * 0x9E3779B9u) | 1u;
  DrawSprite(host_, d);
}

void SmokeEffect::ResetRun() {
  ParticleSystemEffect::ResetRun();
  // The next Update draws a fresh seed. frame_ and flow_ need no reset, since that update sets
  // both before the puffs step.
  seeded_ = false;
  seed_ = 0;
}

// The order, base state, seed, then flag, is the snapshot's layout; StageRunState must read it the
// same way.
void SmokeEffect::WriteRunState(StateWriter& out) const {
  ParticleSystemEffect::WriteRunState(out);
  out.U32(seed_);
  out.U32(seeded_ ? 1 : 0);
}

// Reads into the staged fields alone, so a snapshot that fails leaves the running seed as it was.
bool SmokeEffect::StageRunState(StateReader& in) {
  if (!ParticleSystemEffect::StageRunState(in)) return false;
  stagedSeed_ = in.U32();
  const uint32_t seeded = in.U32();
  stagedSeeded_ = seeded == 1;
  // Ok() is asked after both reads and so covers input that ends early; a flag other than 0 or 1
  // rejects the snapshot.
  return in.Ok() && seeded <= 1;
}

// Meant to follow a StageRunState that returned true; the staged seed and flag hold nothing
// meaningful otherwise.
void SmokeEffect::CommitRunState() noexcept {
  ParticleSystemEffect::CommitRunState();
  seed_ = stagedSeed_;
  seeded_ = stagedSeeded_;
}

}  // namespace motes
