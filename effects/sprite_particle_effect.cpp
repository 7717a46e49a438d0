/*
 * Describes the sprite particle effect to the shared effect code through constant tables, and
 * looks after its image sequence, edge map and frame size. An update drops the resampled sprites,
 * applies the over-time tracks, resets the pixel budget and refreshes the edge map when due, then
 * hands over to the base update. While drawing, SpriteParticle::Draw calls CheckFrameSize before
 * it picks an image, because a changed size makes the images load again. Loading a sequence and
 * reloading after a size change both drop the resampled sprites first.
 */
#include "effects/sprite_particle_effect.h"

#include <cstring>
#include <new>

#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "motes/keys.h"

namespace motes {
namespace {

namespace ec = effect_constants;
using S = Storage;
using namespace effect_rows;

// In saving order. The half period and the sequence cycle are saved as
// integers and read back as floats (the setter rounds them toward zero).
constexpr PropertyRow kProperties[] = {
    Row(kSwayJitter, Param::SwayJitter, S::kFloat, 0.0f,
        Means(kPercent, "each swing of the sway lasts up to this much longer or shorter, at random")
            .From(0, "a negative jitter works as its opposite")
            .To(100, "above 100 some swings never end and particles drift off")),
    SpriteSizeRow(ec::kSizeDefault),
    SpriteSizeVariationRow(ec::kSizeVariationDefault),
    SpeedRow(ec::kSpeedDefault),
    SpeedVariationRow(ec::kVariationDefault),
    Row(kSwayHalfPeriod, Param::SwayHalfPeriod, S::kHalfPeriod, ec::kSwayHalfPeriodDefault,
        Means("frames, × frame rate",
              "the sway swings from one side to the other in 2 × (this ÷ frame rate, whole) frames (50 at 25 fps: "
              "4 frames), before swayHalfPeriodVariation; below the frame rate there is no sway")
            .Slider(0, 500)),
    Row(kSwayHalfPeriodVariation, Param::SwayHalfPeriodVariation, S::kPaired, ec::kVariationDefault,
        Means(kPercent, "each half period is up to this much longer, at random")),
    Row(kSwayAmplitude, Param::SwayAmplitude, S::kPerFrame, ec::kSwayAmplitudeDefault,
        Means(kTimesRateUnit,
              "how strongly particles sway sideways, across their direction of travel (added to "
              "the sideways speed every frame, reversed every half period)")
            .Slider(0, 100)),
    Row(kSwayAmplitudeVariation, Param::SwayAmplitudeVariation, S::kFloat, ec::kSwayAmplitudeVariationDefault,
        Means(kPercent, "each sway amplitude is up to this much larger, at random")),
    GravityRow(0.0f),
    AdditiveRow(0.0f),
    CenteredRow(1.0f),
    SpinRow(0.0f),
    SpinVariationRow(0.0f),
    RandomSpinDirectionRow(0.0f),
    Row(kSequencePath, Param::SequencePath, S::kText, 0.0f,
        Means("",
              "the first image of a sequence in the media folder: the name up to its first '_' and the "
              "extension pick every image of the sequence, loaded in name order (spark_01.png loads "
              "spark_*.png); \"none\" for no sequence")),
    Row(kSequenceCycle, Param::SequenceCycle, S::kInteger, 0.0f,
        Means("frames",
              "frames over which each particle plays the sequence once from its birth, over and over; 0 "
              "or below: the particles use the sprite list (or the sequence's first image)")
            .Slider(0, 100)),
    SpriteEdgeInteractionRow(),
    KernelOrientationRow(),
};

// Names every property of kProperties except the sequence path, which is loaded by a command. The
// order lists are kept by hand: a row added to kProperties does not appear in them by itself.
constexpr const char* kDefaultOrder[] = {
    kSwayHalfPeriod,
    kSwayHalfPeriodVariation,
    kSpeed,
    kSpeedVariation,
    kSwayAmplitude,
    kSwayAmplitudeVariation,
    kGravity,
    kSize,
    kSizeVariation,
    kSwayJitter,
    kCentered,
    kAdditive,
    kSpin,
    kSpinVariation,
    kRandomSpinDirection,
    kSequenceCycle,
    kEdgeInteraction,
    kKernelOrientation,
};

// Holds the same 19 keys as kLoadApplyOrder, so a key added to one belongs in the other. The main
// difference is the sequence: its path is last here and first there, with the cycle right behind
// it.
constexpr const char* kLoadReadOrder[] = {
    kSwayJitter,
    kSize,
    kSizeVariation,
    kSwayHalfPeriod,
    kSwayHalfPeriodVariation,
    kSpeed,
    kSpeedVariation,
    kSwayAmplitude,
    kSwayAmplitudeVariation,
    kGravity,
    kAdditive,
    kCentered,
    kSpin,
    kSpinVariation,
    kRandomSpinDirection,
    kSequenceCycle,
    kEdgeInteraction,
    kKernelOrientation,
    kSequencePath,
};

// The sequence first (a command), then the properties.
constexpr const char* kLoadApplyOrder[] = {
    kSequencePath,
    kSequenceCycle,
    kSwayJitter,
    kSize,
    kSizeVariation,
    kSwayHalfPeriod,
    kSwayHalfPeriodVariation,
    kSpeed,
    kSpeedVariation,
    kSwayAmplitude,
    kSwayAmplitudeVariation,
    kGravity,
    kAdditive,
    kCentered,
    kSpin,
    kSpinVariation,
    kRandomSpinDirection,
    kEdgeInteraction,
    kKernelOrientation,
};

using T = TrackId;
// The two size tracks are given keys of their own here; the others take their row from
// SharedTrack. The save and load orders below each name these same 15 tracks once.
constexpr TrackRow kTrackMembers[] = {
    SharedTrack(T::VelocityOverLife),
    {T::SizeOverLife, kSpriteSizeOverLife},
    {T::SizeTrack, kSpriteSizeTrack},
    SharedTrack(T::AngleOverLife),
    SharedTrack(T::RateTrack),
    SharedTrack(T::GravityOverLife),
    SharedTrack(T::SpinOverLife),
    SharedTrack(T::LimitTrack),
    SharedTrack(T::LifetimeTrack),
    SharedTrack(T::SwayOverLife),
    SharedTrack(T::LifetimeVariationTrack),
    SharedTrack(T::SpeedVariationTrack),
    SharedTrack(T::SizeVariationTrack),
    SharedTrack(T::SwayHalfPeriodVariationTrack),
    SharedTrack(T::SwayHalfPeriodOverLife),
};
// Kept apart from the load order so that either can change without moving the other.
constexpr TrackId kTrackSaveOrder[] = {
    T::SizeOverLife,
    T::SizeTrack,
    T::SizeVariationTrack,
    T::SwayHalfPeriodOverLife,
    T::SwayHalfPeriodVariationTrack,
    T::VelocityOverLife,
    T::SpeedVariationTrack,
    T::AngleOverLife,
    T::RateTrack,
    T::GravityOverLife,
    T::SpinOverLife,
    T::LimitTrack,
    T::LifetimeTrack,
    T::LifetimeVariationTrack,
    T::SwayOverLife,
};
// Differs from the save order in one point: the velocity and speed variation tracks come before
// the size and half period tracks.
constexpr TrackId kTrackLoadOrder[] = {
    T::VelocityOverLife,
    T::SpeedVariationTrack,
    T::SizeOverLife,
    T::SizeTrack,
    T::SizeVariationTrack,
    T::SwayHalfPeriodOverLife,
    T::SwayHalfPeriodVariationTrack,
    T::AngleOverLife,
    T::RateTrack,
    T::GravityOverLife,
    T::SpinOverLife,
    T::LimitTrack,
    T::LifetimeTrack,
    T::LifetimeVariationTrack,
    T::SwayOverLife,
};

using O = OverTimeTarget;
// Splits the tracks in two groups. These eight drive a value of the whole effect; the seven
// OverLife tracks are absent because SpriteParticle::ApplyLifeTracks evaluates them for each
// particle. Param::Count fills the last column where the target is not a parameter.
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

// Designated initializers must follow the order in which the struct declares its fields. With the
// kSprite flavor, SpriteList refuses only null names at once, while an empty one is passed on to
// be looked up.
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

// The base is constructed before the members, so host_ is ready when the sequence takes it.
SpriteParticleEffect::SpriteParticleEffect(void* hostContext, void* owner)
    : EffectType(hostContext, owner), sequence_(host_) {
  int32_t width = 0;
  int32_t height = 0;
  host_->GetFrameSize(&width, &height);
  // A reported size of 0 × 0 counts as unknown and is not stored. Storing a known size now spares
  // the first drawing a reload when the frame buffer has that same size.
  if (width != 0 || height != 0) {
    cachedWidth_ = width;
    cachedHeight_ = height;
  }
}

// Members are destroyed before the base destructor runs, so leaving the particles for the base to
// clear would be too late.
SpriteParticleEffect::~SpriteParticleEffect() {
  // The particles read the sequence; end them before it goes.
  ClearParticles();
}

int32_t SpriteParticleEffect::Update(int32_t frame) {
  ForgetResampledSprites();
  // Comes before the base update, so that it works with this frame's track values.
  UpdateOverTime(frame);
  ResetSpritePixelBudget();
  const int32_t counter = AnalysisCounter(frame);
  const int32_t period = GetEdgePeriod();
  // The period is tested before the modulo because 0 would divide by zero. With a period of 5,
  // counters 0, 5 and 10 refresh the map and 12 does not. The host is asked last, only when a
  // refresh is due.
  if (Integer(Param::EdgeInteraction) != 0 && period != 0 && counter % period == 0 && host_->IsAnalysisEnabled()) {
    RefreshEdgeMap(frame);
  }
  return EffectBase::Update(frame);
}

int32_t SpriteParticleEffect::LoadSequence(const char* path) {
  // Resampled sprites may have been made from the frames that Load is about to replace.
  ForgetResampledSprites();
  return sequence_.Load(path);
}

// The result says whether the key was recognised, not whether the load worked; LoadSequence's own
// result is dropped. The key also decides how the argument is read, so narrow text must come with
// the first key and wide text with the second.
bool SpriteParticleEffect::DoTypeCommand(const char* key, void* argument) {
  if (IsKey(key, kLoadSequence)) {
    LoadSequence(static_cast<const char*>(argument));
    return true;
  }
  if (IsKey(key, kLoadSequenceWide)) {
    char path[kPathBufferSize];
    // LoadSequence takes narrow text, so the wide path goes through the ANSI code page and a
    // buffer of kPathBufferSize characters.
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
  // Each drawn sprite particle comes through here, so an unchanged size must return at once. After
  // a change from 640 × 480 to 1280 × 720 the first particle pays for the reload and the following
  // ones leave here.
  if (width == cachedWidth_ && height == cachedHeight_) return;
  // Drawing goes on in this update with the reloaded images.
  ForgetResampledSprites();
  // Image pointers taken earlier from entries that own their image are no longer valid after this.
  // Entries using attached images are untouched.
  Sprites().ReloadOwnedImages();
  // An empty sequence has no frames tied to the old size, so it is left alone.
  if (!sequence_.Frames().empty()) sequence_.Reload();
  // Without storing the new size, the next particle would load everything again.
  cachedWidth_ = width;
  cachedHeight_ = height;
}

}  // namespace motes
