/*
 * Describes one effect type as constant data: its property rows, the order its defaults are
 * applied in and its track lists, joined into one table that WithBursts extends and TypeTable
 * hands out. The shared particle system base walks that table to set defaults, save, load and find
 * tracks, so behaviour changes here by editing rows. Row order matters, because properties are
 * saved in it.
 */
#include "effects/particle_effect.h"

#include "effects/burst_rows.h"
#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order.
constexpr PropertyRow kProperties[] = {
    SpriteSizeRow(ec::kSizeDefault),
    SpriteSizeVariationRow(ec::kSizeVariationDefault),
    SpeedRow(ec::kSpeedDefault),
    SpeedVariationRow(ec::kVariationDefault),
    GravityRow(0.0f),
    AdditiveRow(0.0f),
    CenteredRow(0.0f),
    Row(kBounce, Param::Bounce, S::kFloat, 0.0f,
        Means("factor",
              "0: particles fall through the bottom edge; above 0 they bounce off it keeping this share "
              "of their speed (with edgeInteraction also off the edges of the picture)")
            .From(0, "a negative bounce lets particles fall on through the bottom edge")
            .Slider(0, 1)),
    SpinRow(ec::kParticleSpinDefault),
    SpinVariationRow(0.0f),
    SpriteEdgeInteractionRow(),
    KernelOrientationRow(),
};

// Once an order is given, InOrder visits just the keys it lists, so a property left out here would
// not get its default when ApplyDefaults runs. The order starts with speed, while the rows start
// with size.
constexpr const char* kDefaultOrder[] = {
    kSpeed,   kSpeedVariation, kSize, kSizeVariation, kCentered,        kAdditive,
    kGravity, kBounce,         kSpin, kSpinVariation, kEdgeInteraction, kKernelOrientation,
};

using T = TrackId;
// The constructor gives these tracks their slots in this order, so SizeOverLife gets slot 0 and
// SizeTrack slot 1.
constexpr TrackRow kTrackMembers[] = {
    {T::SizeOverLife, kSpriteSizeOverLife},
    {T::SizeTrack, kSpriteSizeTrack},
    SharedTrack(T::VelocityOverLife),
    SharedTrack(T::RateTrack),
    SharedTrack(T::GravityOverLife),
    SharedTrack(T::SpinOverLife),
    SharedTrack(T::LimitTrack),
    SharedTrack(T::LifetimeTrack),
    SharedTrack(T::LifetimeVariationTrack),
    SharedTrack(T::SpeedVariationTrack),
    SharedTrack(T::SizeVariationTrack),
    SharedTrack(T::BurstSizeOverLife),
    SharedTrack(T::BurstVelocityOverLife),
};
// RateTrack is saved eleventh but loaded sixth; both orders hold the same thirteen tracks as the
// member list.
constexpr TrackId kTrackSaveOrder[] = {
    T::SizeOverLife,           T::SizeTrack,           T::SizeVariationTrack,
    T::VelocityOverLife,       T::SpeedVariationTrack, T::GravityOverLife,
    T::SpinOverLife,           T::LimitTrack,          T::LifetimeTrack,
    T::LifetimeVariationTrack, T::RateTrack,           T::BurstSizeOverLife,
    T::BurstVelocityOverLife,
};
constexpr TrackId kTrackLoadOrder[] = {
    T::SizeOverLife,
    T::SizeTrack,
    T::SizeVariationTrack,
    T::VelocityOverLife,
    T::SpeedVariationTrack,
    T::RateTrack,
    T::GravityOverLife,
    T::SpinOverLife,
    T::LimitTrack,
    T::LifetimeTrack,
    T::LifetimeVariationTrack,
    T::BurstSizeOverLife,
    T::BurstVelocityOverLife,
};
// Ordinary particles read the first of these and burst children the second (LifeColor).
constexpr ColorTrackId kColorTracks[] = {ColorTrackId::ColorOverLife, ColorTrackId::BurstColorOverLife};

constexpr EffectTypeTable kTable = WithBursts({
    .typeName = kParticleEffectName,
    .properties = kProperties,
    // Load reads and applies in saving order.
    .defaultOrder = kDefaultOrder,
    .trackMembers = kTrackMembers,
    .trackSaveOrder = kTrackSaveOrder,
    .trackLoadOrder = kTrackLoadOrder,
    .colorTracks = kColorTracks,
});

}  // namespace

const EffectTypeTable& ParticleEffect::TypeTable() { return kTable; }

}  // namespace motes
