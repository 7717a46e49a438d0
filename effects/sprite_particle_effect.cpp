#include "effects/sprite_particle_effect.h"

#include <cstring>
#include <new>

#include "effects/effect_constants.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using D = DocForm;

// In saving order. The half period and the sequence cycle are saved as
// integers and read back as floats (the setter rounds them toward zero).
constexpr PropertyRow kProperties[] = {
    {kSwayJitter, Param::SwayJitter, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kSize, Param::Size, S::kPaired, D::kFloat, D::kFloat, ec::kSizeDefault},
    {kSizeVariation, Param::SizeVariation, S::kPaired, D::kFloat, D::kFloat, ec::kSizeVariationDefault},
    {kSpeed, Param::Speed, S::kPerFrame, D::kFloat, D::kFloat, ec::kSpeedDefault},
    {kSpeedVariation, Param::SpeedVariation, S::kPaired, D::kFloat, D::kFloat, ec::kVariationDefault},
    {kSwayHalfPeriod, Param::SwayHalfPeriod, S::kHalfPeriod, D::kInt, D::kFloat,
     ec::kSwayHalfPeriodDefault},
    {kSwayHalfPeriodVariation, Param::SwayHalfPeriodVariation, S::kPaired, D::kFloat, D::kFloat,
     ec::kVariationDefault},
    {kSwayAmplitude, Param::SwayAmplitude, S::kPerFrame, D::kFloat, D::kFloat, ec::kSwayAmplitudeDefault},
    {kSwayAmplitudeVariation, Param::SwayAmplitudeVariation, S::kFloat, D::kFloat, D::kFloat,
     ec::kSwayAmplitudeVariationDefault},
    {kGravity, Param::Gravity, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kAdditive, Param::Additive, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kCentered, Param::Centered, S::kFlag, D::kInt, D::kInt, 1.0f},
    {kSpin, Param::Spin, S::kPerFrame, D::kFloat, D::kFloat, 0.0f},
    {kSpinVariation, Param::SpinVariation, S::kFloat, D::kFloat, D::kFloat, 0.0f},
    {kRandomSpinDirection, Param::RandomSpinDirection, S::kByte, D::kInt, D::kInt, 0.0f},
    {kSequencePath, Param::SequencePath, S::kText, D::kInt, D::kInt, 0.0f},
    {kSequenceCycle, Param::SequenceCycle, S::kInteger, D::kInt, D::kFloat, 0.0f},
    {kEdgeInteraction, Param::EdgeInteraction, S::kFlag, D::kInt, D::kInt, 0.0f},
    {kKernelOrientation, Param::KernelOrientation, S::kFlag, D::kInt, D::kInt, 0.0f},
};

constexpr const char* kDefaultOrder[] = {
    kSwayHalfPeriod, kSwayHalfPeriodVariation, kSpeed,         kSpeedVariation,
    kSwayAmplitude,  kSwayAmplitudeVariation,  kGravity,       kSize,
    kSizeVariation,  kSwayJitter,              kCentered,      kAdditive,
    kSpin,           kSpinVariation,           kRandomSpinDirection, kSequenceCycle,
    kEdgeInteraction, kKernelOrientation,
};

constexpr const char* kLoadReadOrder[] = {
    kSwayJitter,     kSize,          kSizeVariation,       kSwayHalfPeriod,
    kSwayHalfPeriodVariation, kSpeed, kSpeedVariation,     kSwayAmplitude,
    kSwayAmplitudeVariation, kGravity, kAdditive,          kCentered,
    kSpin,           kSpinVariation, kRandomSpinDirection, kSequenceCycle,
    kEdgeInteraction, kKernelOrientation, kSequencePath,
};

// The sequence first (a command), then the properties.
constexpr const char* kLoadApplyOrder[] = {
    kSequencePath,   kSequenceCycle,  kSwayJitter,    kSize,
    kSizeVariation,  kSwayHalfPeriod, kSwayHalfPeriodVariation, kSpeed,
    kSpeedVariation, kSwayAmplitude,  kSwayAmplitudeVariation,  kGravity,
    kAdditive,       kCentered,       kSpin,          kSpinVariation,
    kRandomSpinDirection, kEdgeInteraction, kKernelOrientation,
};

using T = TrackId;
constexpr TrackId kTrackMembers[] = {
    T::VelocityOverLife, T::SizeOverLife,  T::SizeTrack,      T::AngleOverLife,
    T::RateTrack,        T::GravityOverLife, T::SpinOverLife, T::LimitTrack,
    T::LifetimeTrack,    T::SwayOverLife,  T::LifetimeVariationTrack,
    T::SpeedVariationTrack, T::SizeVariationTrack, T::SwayHalfPeriodVariationTrack,
    T::SwayHalfPeriodOverLife,
};
constexpr TrackId kTrackSaveOrder[] = {
    T::SizeOverLife,  T::SizeTrack,       T::SizeVariationTrack, T::SwayHalfPeriodOverLife,
    T::SwayHalfPeriodVariationTrack, T::VelocityOverLife, T::SpeedVariationTrack,
    T::AngleOverLife, T::RateTrack,       T::GravityOverLife, T::SpinOverLife,
    T::LimitTrack,    T::LifetimeTrack,   T::LifetimeVariationTrack, T::SwayOverLife,
};
constexpr TrackId kTrackLoadOrder[] = {
    T::VelocityOverLife, T::SpeedVariationTrack, T::SizeOverLife, T::SizeTrack,
    T::SizeVariationTrack, T::SwayHalfPeriodOverLife, T::SwayHalfPeriodVariationTrack,
    T::AngleOverLife, T::RateTrack, T::GravityOverLife, T::SpinOverLife, T::LimitTrack,
    T::LifetimeTrack, T::LifetimeVariationTrack, T::SwayOverLife,
};

using O = OverTimeTarget;
constexpr OverTimeRow kOverTime[] = {
    {T::RateTrack, O::Rate, Param::Count},
    {T::LimitTrack, O::Limit, Param::Count},
    {T::LifetimeTrack, O::Lifetime, Param::Count},
    {T::LifetimeVariationTrack, O::LifetimeVariation, Param::Count},
    {T::SpeedVariationTrack, O::Param, Param::SpeedVariation},
    {T::SizeTrack, O::Param, Param::Size},
    {T::SizeVariationTrack, O::Param, Param::SizeVariation},
    {T::SwayHalfPeriodVariationTrack, O::Param, Param::SwayHalfPeriodVariation},
};

constexpr EffectTypeTable kTable = {
    .typeName = kSpriteParticleEffectName,
    .properties = kProperties,
    .defaultOrder = kDefaultOrder,
    .loadReadOrder = kLoadReadOrder,
    .loadApplyOrder = kLoadApplyOrder,
    .trackMembers = kTrackMembers,
    .trackSaveOrder = kTrackSaveOrder,
    .trackLoadOrder = kTrackLoadOrder,
    .overTime = kOverTime,
    .flavor = SpriteList::Flavor::kSprite,
};

}  // namespace

const EffectTypeTable& SpriteParticleEffect::TypeTable() { return kTable; }

SpriteParticleEffect::SpriteParticleEffect(void* hostContext, void* owner)
    : EffectType(hostContext, owner), sequence_(host_) {
  int32_t width = 0;
  int32_t height = 0;
  host_->GetFrameSize(&width, &height);
  if (width != 0 || height != 0) {
    cachedWidth_ = width;
    cachedHeight_ = height;
  }
}

SpriteParticleEffect::~SpriteParticleEffect() {
  // The particles read the sequence; end them before it goes.
  ClearParticles();
}

int32_t SpriteParticleEffect::Update(int32_t frame) {
  ForgetResampledSprites();
  UpdateOverTime(frame);
  ResetSpritePixelBudget();
  const int32_t counter = AnalysisCounter(frame);
  const int32_t period = GetEdgePeriod();
  if (Integer(Param::EdgeInteraction) != 0 && period != 0 && counter % period == 0 &&
      host_->IsAnalysisEnabled()) {
    RefreshEdgeMap(frame);
  }
  return EffectBase::Update(frame);
}

int32_t SpriteParticleEffect::LoadSequence(const char* path) {
  ForgetResampledSprites();
  return sequence_.Load(path);
}

bool SpriteParticleEffect::DoTypeCommand(const char* key, void* argument) {
  if (IsKey(key, kLoadSequence)) {
    LoadSequence(static_cast<const char*>(argument));
    return true;
  }
  if (IsKey(key, kLoadSequenceWide)) {
    char path[kPathBufferSize];
    WideToAnsi(static_cast<const WideChar*>(argument), path, kPathBufferSize);
    LoadSequence(path);
    return true;
  }
  return false;
}

std::string SpriteParticleEffect::SequencePathText() const {
  // A sequence that was never asked for is saved as the no-sequence text.
  return sequence_.Path().empty() ? std::string(ec::kNoSequenceText) : sequence_.Path();
}

void SpriteParticleEffect::CheckFrameSize(int32_t width, int32_t height) {
  if (width == cachedWidth_ && height == cachedHeight_) return;
  // Drawing goes on in this update with the reloaded images.
  ForgetResampledSprites();
  Sprites().ReloadOwnedImages();
  if (!sequence_.Frames().empty()) sequence_.Reload();
  cachedWidth_ = width;
  cachedHeight_ = height;
}

}  // namespace motes
