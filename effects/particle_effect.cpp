#include "effects/particle_effect.h"

#include <new>

#include "effects/effect_constants.h"
#include "effects/particle.h"
#include "effects/particle_effect_editor.h"
#include "model/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using D = DocForm;

// In saving order.
constexpr PropertyRow kProperties[] = {
    {kSize, Param::kSize, S::kPaired, D::kFloat, D::kFloat, ec::kSizeDefault},
    {kSizeVariation, Param::kSizeVariation, S::kPaired, D::kFloat, D::kFloat, ec::kSizeVariationDefault},
    {kSpeed, Param::kSpeed, S::kPerFrame, D::kFloat, D::kFloat, ec::kSpeedDefault},
    {kSpeedVariation, Param::kSpeedVariation, S::kPaired, D::kFloat, D::kFloat, ec::kVariationDefault},
    {kGravity, Param::kGravity, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kAdditive, Param::kAdditive, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kCentered, Param::kCentered, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kBounce, Param::kBounce, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kSpin, Param::kSpin, S::kPerFrame, D::kFloat, D::kFloat, ec::kParticleSpinDefault},
    {kSpinVariation, Param::kSpinVariation, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kEdgeInteraction, Param::kEdgeInteraction, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kKernelOrientation, Param::kKernelOrientation, S::kFlag, D::kInt, D::kInt, 0.0f},
};

constexpr const char* kDefaultOrder[] = {
    kSpeed,  kSpeedVariation, kSize,   kSizeVariation, kCentered,        kAdditive,
    kGravity, kBounce,        kSpin,   kSpinVariation, kEdgeInteraction, kKernelOrientation,
};

// Load reads and applies in saving order.
constexpr const char* kLoadOrder[] = {
    kSize,     kSizeVariation, kSpeed, kSpeedVariation, kGravity,         kAdditive,
    kCentered, kBounce,        kSpin,  kSpinVariation,  kEdgeInteraction, kKernelOrientation,
};

using T = TrackId;
constexpr TrackId kTrackMembers[] = {
    T::kSizeOverLife,   T::kSizeTrack,      T::kVelocityOverLife,       T::kRateTrack,
    T::kGravityOverLife, T::kSpinOverLife,  T::kLimitTrack,             T::kLifetimeTrack,
    T::kLifetimeVariationTrack, T::kSpeedVariationTrack, T::kSizeVariationTrack,
};
constexpr TrackId kTrackSaveOrder[] = {
    T::kSizeOverLife,  T::kSizeTrack,       T::kSizeVariationTrack, T::kVelocityOverLife,
    T::kSpeedVariationTrack, T::kGravityOverLife, T::kSpinOverLife, T::kLimitTrack,
    T::kLifetimeTrack, T::kLifetimeVariationTrack, T::kRateTrack,
};
constexpr TrackId kTrackLoadOrder[] = {
    T::kSizeOverLife,  T::kSizeTrack,     T::kSizeVariationTrack, T::kVelocityOverLife,
    T::kSpeedVariationTrack, T::kRateTrack, T::kGravityOverLife, T::kSpinOverLife,
    T::kLimitTrack,    T::kLifetimeTrack, T::kLifetimeVariationTrack,
};

using O = OverTimeTarget;
constexpr OverTimeRow kOverTime[] = {
    {T::kRateTrack, O::kRate, Param::kCount},
    {T::kLimitTrack, O::kLimit, Param::kCount},
    {T::kLifetimeTrack, O::kLifetime, Param::kCount},
    {T::kSpeedVariationTrack, O::kParam, Param::kSpeedVariation},
    {T::kSizeTrack, O::kParam, Param::kSize},
    {T::kSizeVariationTrack, O::kParam, Param::kSizeVariation},
    {T::kLifetimeVariationTrack, O::kLifetimeVariation, Param::kCount},
};

constexpr EffectTypeTable kTable = {
    kParticleEffectName, kProperties,     kDefaultOrder,   kLoadOrder, kLoadOrder,
    kTrackMembers,       kTrackSaveOrder, kTrackLoadOrder, kOverTime,  SpriteList::Flavor::kParticle,
};

}  // namespace

const EffectTypeTable& ParticleEffect::TypeTable() { return kTable; }

ParticleEffect::ParticleEffect(void* hostContext, void* owner)
    : ParticleSystemEffect(hostContext, owner, kTable) {
  ApplyDefaults();
}

ParticleBase* ParticleEffect::CreateParticle() { return new (std::nothrow) Particle(this); }

int32_t ParticleEffect::Update(int32_t frame) {
  UpdateOverTime(frame);
  const int32_t counter = AnalysisCounter(frame);
  const int32_t period = GetEdgePeriod();
  if (Integer(Param::kEdgeInteraction) != 0 && period != 0 && host_->IsAnalysisEnabled() &&
      counter % period == 0) {
    RefreshEdgeMap(frame);
  }
  return EffectBase::Update(frame);
}

EffectObject* ParticleEffect::Clone() const {
  try {
    auto* clone = new (std::nothrow) ParticleEffect(*this);
    if (clone != nullptr) clone->FinishCloneBase();
    return clone;
  } catch (...) {
    return nullptr;
  }
}

EditorCompanion* ParticleEffect::CreateEditor(void* context) {
  return new (std::nothrow) ParticleEffectEditor(context, this, 0);
}

}  // namespace motes
