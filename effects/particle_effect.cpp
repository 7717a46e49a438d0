#include "effects/particle_effect.h"

#include "effects/burst_rows.h"
#include "effects/effect_constants.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using D = DocForm;

// In saving order.
constexpr PropertyRow kProperties[] = {
    {kSize, Param::Size, S::kPaired, D::kFloat, D::kFloat, ec::kSizeDefault},
    {kSizeVariation, Param::SizeVariation, S::kPaired, D::kFloat, D::kFloat, ec::kSizeVariationDefault},
    {kSpeed, Param::Speed, S::kPerFrame, D::kFloat, D::kFloat, ec::kSpeedDefault},
    {kSpeedVariation, Param::SpeedVariation, S::kPaired, D::kFloat, D::kFloat, ec::kVariationDefault},
    {kGravity, Param::Gravity, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kAdditive, Param::Additive, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kCentered, Param::Centered, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kBounce, Param::Bounce, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kSpin, Param::Spin, S::kPerFrame, D::kFloat, D::kFloat, ec::kParticleSpinDefault},
    {kSpinVariation, Param::SpinVariation, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kEdgeInteraction, Param::EdgeInteraction, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kKernelOrientation, Param::KernelOrientation, S::kFlag, D::kInt, D::kInt, 0.0f},
};

constexpr const char* kDefaultOrder[] = {
    kSpeed,  kSpeedVariation, kSize,   kSizeVariation, kCentered,        kAdditive,
    kGravity, kBounce,        kSpin,   kSpinVariation, kEdgeInteraction, kKernelOrientation,
};

using T = TrackId;
constexpr TrackId kTrackMembers[] = {
    T::SizeOverLife,   T::SizeTrack,      T::VelocityOverLife,       T::RateTrack,
    T::GravityOverLife, T::SpinOverLife,  T::LimitTrack,             T::LifetimeTrack,
    T::LifetimeVariationTrack, T::SpeedVariationTrack, T::SizeVariationTrack, T::BurstSizeOverLife,
    T::BurstVelocityOverLife,
};
constexpr TrackId kTrackSaveOrder[] = {
    T::SizeOverLife,  T::SizeTrack,       T::SizeVariationTrack, T::VelocityOverLife,
    T::SpeedVariationTrack, T::GravityOverLife, T::SpinOverLife, T::LimitTrack,
    T::LifetimeTrack, T::LifetimeVariationTrack, T::RateTrack, T::BurstSizeOverLife, T::BurstVelocityOverLife,
};
constexpr TrackId kTrackLoadOrder[] = {
    T::SizeOverLife,  T::SizeTrack,     T::SizeVariationTrack, T::VelocityOverLife,
    T::SpeedVariationTrack, T::RateTrack, T::GravityOverLife, T::SpinOverLife,
    T::LimitTrack,    T::LifetimeTrack, T::LifetimeVariationTrack, T::BurstSizeOverLife, T::BurstVelocityOverLife,
};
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
