// The tables that describe a particle effect type: every parameter once
// (key, storage, default, bounds, and what it means: unit, useful range,
// the span of an editor's slider), the tracks with what they mean, and the
// orders in which the constructor, Save, Load and the per-frame update walk
// them. The setter, the getter, Save, Load and the editor companion (with
// the facts it hands the host) all read these rows, so a parameter is
// described in exactly one place. Rows several types share are in
// effects/effect_rows.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "effects/sprite_list.h"
#include "model/key_meaning.h"

namespace motes {

// Every parameter either type keeps, as an index into the effect's value
// array. A type's property table names the ones it has.
enum class Param : uint8_t {
  Size,
  SizeVariation,
  Speed,
  SpeedVariation,
  Spin,
  SpinVariation,
  Gravity,
  Bounce,
  Additive,
  Centered,
  EdgeInteraction,
  KernelOrientation,
  SwayHalfPeriod,
  SwayHalfPeriodVariation,
  SwayAmplitude,
  SwayAmplitudeVariation,
  SwayJitter,
  RandomSpinDirection,
  SequenceCycle,
  // Not a property: the sequence path text, saved among the attributes.
  SequencePath,
  // The stroke-drawn types (TrailEffect, SparkEffect).
  TrailLength,
  TailWidth,
  TailAlpha,
  Feather,
  Drag,
  Restitution,
  Floor,
  Stretch,
  MinLength,
  SplitCount,
  FadeIn,
  // SmokeEffect.
  Growth,
  Turbulence,
  NoiseScale,
  NoiseSpeed,
  WindX,
  WindY,
  Buoyancy,
  Density,
  // FlareEffect.
  CoreSize,
  HaloSize,
  Falloff,
  Rays,
  RayLength,
  RayWidth,
  RayAngle,
  RaySpin,
  Flicker,
  FlickerFrequency,
  LensGhosts,
  GhostSpacing,
  GhostSize,
  GhostGrowth,
  GhostRed,
  GhostGreen,
  GhostBlue,
  GhostAlpha,
  // Bursts (effects/burst_rows.h): the children of a particle that ends or
  // first bounces.
  BurstCount,
  BurstOnDeath,
  BurstOnBounce,
  BurstGenerations,
  BurstSpread,
  BurstAngle,
  BurstSphere,
  BurstSpeed,
  BurstSpeedVariation,
  BurstInherit,
  BurstLifetime,
  BurstLifetimeVariation,
  BurstSize,
  BurstSizeVariation,
  BurstGlow,
  BurstFlash,
  Count
};
inline constexpr int32_t kParamCount = static_cast<int32_t>(Param::Count);

// Every scalar track either type keeps. The colour track is separate.
enum class TrackId : uint8_t {
  SizeOverLife,
  VelocityOverLife,
  GravityOverLife,
  SpinOverLife,
  AngleOverLife,
  SwayOverLife,
  SwayHalfPeriodOverLife,
  SizeTrack,
  SizeVariationTrack,
  SpeedVariationTrack,
  SwayHalfPeriodVariationTrack,
  RateTrack,
  LifetimeTrack,
  LifetimeVariationTrack,
  LimitTrack,
  // Along a trail, head 0 to tail 1 (TrailEffect).
  WidthOverTrail,
  // Over time, factors on SmokeEffect's air.
  TurbulenceTrack,
  WindXTrack,
  WindYTrack,
  // Over a burst child's life, in place of the over-life tracks of the
  // particles born of the emitter.
  BurstSizeOverLife,
  BurstVelocityOverLife,
  Count
};
inline constexpr int32_t kTrackIdCount = static_cast<int32_t>(TrackId::Count);

// The track key of each scalar track.
const char* TrackKey(TrackId id);

// Every colour track either type keeps: over a particle's life, and along
// its drawn length (head 0 to tail 1) for the stroke-drawn types.
enum class ColorTrackId : uint8_t {
  ColorOverLife,
  ColorOverTrail,
  ColorOverStreak,
  // Over a burst child's life.
  BurstColorOverLife,
  Count
};
inline constexpr int32_t kColorTrackIdCount = static_cast<int32_t>(ColorTrackId::Count);
const char* ColorTrackKey(ColorTrackId id);
// The colour tracks of a type that keeps colour over life only.
inline constexpr ColorTrackId kColorOverLifeOnly[] = {ColorTrackId::ColorOverLife};

enum class Storage : uint8_t {
  kPaired,      // base (written, saved) and current (base × over-time track); reads current
  kPerFrame,    // value as written and value / time-unit divisor × frame rate; reads the value
  kFloat,       // one float
  kFlag,        // integer bits, copied unchanged both ways
  kHalfPeriod,  // integer toward zero, per-frame integer = stored / frame rate
  kByte,        // one byte, widened; reads back 0 or 1
  kInteger,     // float in, integer toward zero stored, float of it out
  kText,        // the sequence path: no property, saved as text, loaded by command
  kBounded,     // as kInteger, then held to [minimum, maximum]
};

// How a value is written to or read from a document attribute.
enum class DocForm : uint8_t { kFloat, kInt };

// Flags, bytes and the text row are saved and loaded as integers (the text
// row's forms are never used); the integers (whole numbers, half periods,
// bounded counts) are saved as integers and read back as floats, which the
// setter cuts toward zero; the rest are floats both ways.
constexpr DocForm SaveForm(Storage s) {
  return s == Storage::kFloat || s == Storage::kPaired || s == Storage::kPerFrame ? DocForm::kFloat : DocForm::kInt;
}
constexpr DocForm LoadForm(Storage s) {
  return s == Storage::kFlag || s == Storage::kByte || s == Storage::kText ? DocForm::kInt : DocForm::kFloat;
}

struct PropertyRow {
  const char* key;
  Param param;
  Storage storage;
  // Flags and bytes: the integer value.
  float defaultValue;
  // kBounded rows: the range the stored integer is held to.
  int32_t minimum = 0;
  int32_t maximum = 0;
  KeyMeaning about = {};
};

constexpr PropertyRow Row(const char* key, Param param, Storage storage, float defaultValue,
                          const KeyMeaning& about = {}) {
  return {key, param, storage, defaultValue, 0, 0, about};
}
// A kBounded row: held to [minimum, maximum].
constexpr PropertyRow BoundedRow(const char* key, Param param, float defaultValue, int32_t minimum, int32_t maximum,
                                 const KeyMeaning& about = {}) {
  return {key, param, Storage::kBounded, defaultValue, minimum, maximum, about};
}

// A default of a key the effect base answers (kLifetime, kLimit, ...) that
// a type sets differently from the base's own.
struct BaseDefaultRow {
  const char* key;
  float value;
};

// What the value of an over-time track is written into.
enum class OverTimeTarget : uint8_t {
  Rate,               // the emission schedule
  Limit,              // current limit = trunc(base limit × v)
  Lifetime,           // current lifetime = trunc(base lifetime × v)
  LifetimeVariation,  // current lifetime variation = base × v
  Param,              // current value of a paired parameter = base × v
  PerFrameParam,      // of a kPerFrame parameter: current = base × v, and its per-frame value from that
};

// A scalar track of a type and what it means for that type (the meanings
// several types share: effects/effect_rows.h).
struct TrackRow {
  TrackId id;
  TrackMeaning about;
};

struct OverTimeRow {
  TrackId track;
  OverTimeTarget target;
  Param param;  // kParam only
};

// The over-time tracks of ParticleEffect and of the types that fly like it
// (TrailEffect, SparkEffect), in the order Update evaluates them.
inline constexpr OverTimeRow kParticleOverTime[] = {
    {TrackId::RateTrack, OverTimeTarget::Rate, Param::Count},
    {TrackId::LimitTrack, OverTimeTarget::Limit, Param::Count},
    {TrackId::LifetimeTrack, OverTimeTarget::Lifetime, Param::Count},
    {TrackId::SpeedVariationTrack, OverTimeTarget::Param, Param::SpeedVariation},
    {TrackId::SizeTrack, OverTimeTarget::Param, Param::Size},
    {TrackId::SizeVariationTrack, OverTimeTarget::Param, Param::SizeVariation},
    {TrackId::LifetimeVariationTrack, OverTimeTarget::LifetimeVariation, Param::Count},
};

// SmokeEffect's air (turbulence and wind), after ParticleEffect's.
inline constexpr OverTimeRow kAirOverTime[] = {
    {TrackId::TurbulenceTrack, OverTimeTarget::PerFrameParam, Param::Turbulence},
    {TrackId::WindXTrack, OverTimeTarget::PerFrameParam, Param::WindX},
    {TrackId::WindYTrack, OverTimeTarget::PerFrameParam, Param::WindY},
};

// Two lists of over-time rows as one, in their order.
template <std::size_t A, std::size_t B>
constexpr std::array<OverTimeRow, A + B> JoinOverTime(const OverTimeRow (&first)[A], const OverTimeRow (&second)[B]) {
  std::array<OverTimeRow, A + B> rows{};
  for (std::size_t i = 0; i < A; ++i) rows[i] = first[i];
  for (std::size_t i = 0; i < B; ++i) rows[A + i] = second[i];
  return rows;
}

inline constexpr auto kSmokeOverTime = JoinOverTime(kParticleOverTime, kAirOverTime);

// Every order below that is empty is the order of its rows: the property
// rows for the key orders, the member order for the track orders. A type
// writes an order only where it differs.
struct EffectTypeTable {
  const char* typeName;
  // In saving order.
  std::span<const PropertyRow> properties;
  // Keys in the order the constructor sets them.
  std::span<const char* const> defaultOrder = {};
  // Keys in the order Load reads them, and in the order it applies them.
  std::span<const char* const> loadReadOrder = {};
  std::span<const char* const> loadApplyOrder = {};
  // The scalar tracks in member order (with what they mean), saving order
  // and loading order.
  std::span<const TrackRow> trackMembers = {};
  std::span<const TrackId> trackSaveOrder = {};
  std::span<const TrackId> trackLoadOrder = {};
  // Over-time tracks in the order Update evaluates them.
  std::span<const OverTimeRow> overTime = kParticleOverTime;
  SpriteList::Flavor flavor = SpriteList::Flavor::kParticle;
  // The colour tracks in member order, which is also the order they are
  // saved and loaded in, before the scalar tracks.
  std::span<const ColorTrackId> colorTracks = kColorOverLifeOnly;
  // Whether the type draws images: without, it has no sprite list (adding
  // an image is refused, kAttachImage is no key of it).
  bool drawsImages = true;
  // Base keys set before the type's own defaults, in this order.
  std::span<const BaseDefaultRow> baseDefaults = {};
  // The burst's rows (kBurstRows) for a type whose particles burst, saved in
  // their own element after everything else; empty for the others.
  std::span<const PropertyRow> bursts = {};
};

}  // namespace motes
