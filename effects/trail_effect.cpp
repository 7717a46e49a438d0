/*
 * Describes the trail effect's settings as constant tables and draws each particle's ribbon.
 * BeginParticles turns the settings that vary along a trail into two lookup profiles and opens the
 * stroke drawing; DrawTrail reads both, so it has to come after it in a frame. The points of a
 * ribbon come from the record's position and the ring in its side bytes, pass through the curve in
 * pixels and leave as stroke vertices. The sample, curve and vertex buffers are shared, so each
 * trail overwrites those of the one before.
 */
#include "effects/trail_effect.h"

#include <algorithm>
#include <cmath>

#include "effects/burst_rows.h"
#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "effects/sprite_drawing.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order; the constructor and Load walk it in the same order.
constexpr PropertyRow kProperties[] = {
    Row(kTrailWidth, Param::Size, S::kPaired, ec::kTrailWidthDefault,
        Means(kWidthUnit,
              "the trail's width at its head, before sizeVariation; it narrows towards the tail by "
              "tailWidth and widthOverTrail")
            .AboveZero("a trail of width 0 or below is not drawn")),
    StrokeSizeVariationRow(ec::kVariationDefault),
    SpeedRow(ec::kTrailSpeedDefault),
    SpeedVariationRow(ec::kVariationDefault),
    GravityRow(0.0f),
    Row(kBounce, Param::Bounce, S::kFloat, 0.0f,
        Means("factor",
              "0: trails fall through the bottom edge; above 0 they bounce off it keeping this share of "
              "their speed")
            .From(0, "a negative bounce lets trails fall on through the bottom edge")
            .Slider(0, 1)),
    AdditiveRow(1.0f),
    BoundedRow(kTrailLength, Param::TrailLength, ec::kTrailLengthDefault, 1, ec::kTrailLengthMax,
               Means("frames", "how far back a trail reaches: the positions its particle held over this many frames")
                   .From(1, "read as 1")
                   .To(256, "read as 256")),
    Row(kTailWidth, Param::TailWidth, S::kFloat, ec::kTrailTailWidthDefault,
        Means("factor",
              "the trail's width at its oldest position as a share of its width at the head, narrowing "
              "evenly between (widthOverTrail shapes it further)")
            .From(0, "a negative share draws nothing towards the tail")),
    TailAlphaRow(ec::kTailAlphaDefault),
    FeatherRow(ec::kTrailFeatherDefault),
};

// Neither key has a row in kProperties, so this type's defaults for them travel in a list of their
// own.
constexpr BaseDefaultRow kBaseDefaults[] = {
    {kLifetime, ec::kTrailLifetimeDefault},
    {kFramesBetweenEmissions, ec::kTrailFramesBetweenDefault},
};

constexpr TrackMeaning kTrailSizeTrack = OverTime("factor on trailWidth", "the width of new trails over time");

using T = TrackId;
// Member, saving and loading order.
constexpr TrackRow kTracks[] = {
    {T::SizeOverLife, kStrokeSizeOverLife},
    {T::SizeTrack, kTrailSizeTrack},
    SharedTrack(T::SizeVariationTrack),
    SharedTrack(T::VelocityOverLife),
    SharedTrack(T::SpeedVariationTrack),
    SharedTrack(T::GravityOverLife),
    SharedTrack(T::RateTrack),
    SharedTrack(T::LimitTrack),
    SharedTrack(T::LifetimeTrack),
    SharedTrack(T::LifetimeVariationTrack),
    SharedTrack(T::WidthOverTrail),
    SharedTrack(T::BurstSizeOverLife),
    SharedTrack(T::BurstVelocityOverLife),
};
constexpr ColorTrackId kColorTracks[] = {ColorTrackId::ColorOverLife, ColorTrackId::ColorOverTrail,
                                         ColorTrackId::BurstColorOverLife};

constexpr EffectTypeTable kTable = WithBursts(
    {
        .typeName = kTrailEffectName,
        .properties = kProperties,
        .trackMembers = kTracks,
        .colorTracks = kColorTracks,
        .drawsImages = false,
        .baseDefaults = kBaseDefaults,
    },
    kStrokeBurstRows);

}  // namespace

const EffectTypeTable& TrailEffect::TypeTable() { return kTable; }

// Follows the current trailLength: a length of 10 takes 8 + 10 * 8 = 88 bytes.
std::size_t TrailEffect::ParticleSideBytes() const { return TrailRing::BytesFor(TrailLength()); }

// The record is not needed, as the two byte counts alone give both capacities. Going from 10
// positions to 4 keeps the newest 4. The target has to come zeroed, because its ring reads its
// header from those bytes.
void TrailEffect::RelayoutSide(const ParticleBase&, const unsigned char* from, std::size_t fromBytes, unsigned char* to,
                               std::size_t toBytes) const {
  TrailRing::Relayout(from, fromBytes, to, toBytes);
}

// The ring is a view over the record's side bytes, so a Push through it changes the record's own
// trail. Its capacity comes from the side size in use, not from trailLength.
TrailRing TrailEffect::RingOf(const TrailParticle& record) const {
  return TrailRing(SideData(record), Particles().SideSize());
}

void TrailEffect::BeginParticles() {
  // u runs from 0 at the head to 1 at the oldest position a trail holds.
  const int32_t length = std::max(TrailLength(), 1);
  const float tailWidth = Value(Param::TailWidth).base;
  const float tailAlpha = Value(Param::TailAlpha).base;
  const ScalarTrack* widthTrack = Track(TrackId::WidthOverTrail);
  const ColorTrack* colorTrack = ColorTrackOf(ColorTrackId::ColorOverTrail);
  widthProfile_.resize(static_cast<std::size_t>(length) + 1);
  colorProfile_.resize(static_cast<std::size_t>(length) + 1);
  // One entry more than the ring has positions, because entry 0 stands for where the particle is
  // now. The lower limit of 1 on length keeps the division for u defined.
  for (int32_t i = 0; i <= length; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(length);
    float w = 1.0f;
    widthTrack->Evaluate(u, &w);
    // With tailWidth 0.2 the even narrowing gives 1 - 0.8 * 0.5 = 0.6 halfway along; the track's
    // factor then multiplies that.
    widthProfile_[static_cast<std::size_t>(i)] = (1.0f + (tailWidth - 1.0f) * u) * w;
    std::array<float, 4> c = {255.0f, 255.0f, 255.0f, 255.0f};
    colorTrack->Evaluate(u, &c[0], &c[1], &c[2], &c[3]);
    // The track's channels run from 0 to 255; as shares of 255 they can multiply a particle's own
    // colour, with white changing nothing.
    for (float& channel : c) channel /= 255.0f;
    // Only alpha takes the tail fade: with tailAlpha 0 it is halved at u = 0.5 and reaches 0 at
    // the oldest position.
    c[3] *= 1.0f + (tailAlpha - 1.0f) * u;
    colorProfile_[static_cast<std::size_t>(i)] = c;
  }
  strokes_.Begin(host_, Integer(Param::Additive) != 0, SpritePixelBudget());
}

void TrailEffect::DrawTrail(const TrailParticle& r) {
  // The profiles are empty until BeginParticles has run, and then there are no factors to read.
  if (!strokes_.CanDraw() || widthProfile_.empty()) return;
  const TrailRing ring = RingOf(r);
  // The ring may hold more positions than the profiles were built for; the cap keeps each sample
  // index inside them.
  const int32_t held = std::min(ring.Count(), static_cast<int32_t>(widthProfile_.size()) - 1);
  // A trail that has not moved yet has a head but no second point to draw towards.
  if (held < 1) return;
  const float frameWidth = static_cast<float>(strokes_.FrameWidth());
  const float frameHeight = static_cast<float>(strokes_.FrameHeight());
  // Size is a share of the frame width: 0.05 on a frame 320 pixels wide makes a head of 16 pixels.
  const float width = r.size * frameWidth;
  samples_.resize(static_cast<std::size_t>(held) + 1);
  for (int32_t i = 0; i <= held; ++i) {
    // Ring position 0 is the place the particle left last, so ring indexes run one behind sample
    // indexes.
    const Point2 p = i == 0 ? r.position : ring.At(i - 1);
    samples_[static_cast<std::size_t>(i)] = Point2(p.x * frameWidth, p.y * frameHeight);
  }
  curve_.Trace(samples_.data(), held + 1, strokes_.VerticalScale());
  // Out of memory the trail is not drawn this frame.
  if (curve_.Count() < 2) return;
  std::vector<StrokeVertex>& vertices = strokes_.Scratch();
  vertices.resize(static_cast<std::size_t>(curve_.Count()));
  for (int32_t i = 0; i < curve_.Count(); ++i) {
    // Between samples k and k + 1 the width and colour change evenly.
    const float place = curve_.Place(i);
    // A place of 2.25 gives k = 2, next = 3 and f = 0.25, a quarter of the way from entry 2 to
    // entry 3. At the oldest sample both indexes equal held and f is 0, so nothing beyond the held
    // entries is read.
    const int32_t k = std::min(static_cast<int32_t>(place), held);
    const int32_t next = std::min(k + 1, held);
    const float f = place - static_cast<float>(k);
    const auto ku = static_cast<std::size_t>(k), nu = static_cast<std::size_t>(next);
    StrokeVertex& v = vertices[static_cast<std::size_t>(i)];
    v.position = curve_.At(i);
    // A negative tailWidth or track value can push the product below 0; such a vertex gets width
    // 0.
    v.width = std::max(width * (widthProfile_[ku] + (widthProfile_[nu] - widthProfile_[ku]) * f), 0.0f);
    uint8_t colour[4];
    for (std::size_t c = 0; c < 4; ++c) {
      const float factor = colorProfile_[ku][c] + (colorProfile_[nu][c] - colorProfile_[ku][c]) * f;
      colour[c] = ScaledChannel(r.color[c], factor);
    }
    v.colour = raster::Rgba8::FromBytes(colour);
  }
  const float fade =
      static_cast<float>(host_->GetFrameRate()) * (static_cast<float>(r.lifetime) * ec::kParticleFadeFraction);
  // One alpha serves the whole strip, so the fade with age dims head and tail alike, apart from
  // the vertex colours.
  const uint8_t alpha = SpriteFadeAlpha(r.lifetime, r.age, fade, strokes_.Opacity());
  strokes_.Strip(vertices.data(), curve_.Count(), Value(Param::Feather).base, alpha);
}

}  // namespace motes
