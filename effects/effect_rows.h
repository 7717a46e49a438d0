// The rows several effect types share, each with what its key means, so a
// type's table names them with its own default and nothing else: the keys
// of the effect base, the flight (speed, gravity), the look (size,
// additive, spin), the soft edges of the drawn types; the meanings of the
// tracks and elements they share; the attributes of a sprite reference.
// A row whose meaning differs between types is written in each type's
// table.
#pragma once

#include <cstdint>

#include "effects/effect_tables.h"
#include "model/effect_base.h"
#include "motes/keys.h"

namespace motes::effect_rows {

// --- units, as the descriptions name them ---
inline constexpr char kWidthUnit[] = "thousandths of the frame width";
// The variations given in percent only ever add: a lifetime of 100 frames with a variation of 50
// falls between 100 and 150, not between 50 and 150.
inline constexpr char kPercent[] = "percent";
// The stored number equals thousandths per frame only at 100 fps. At 50 fps a value of 40 means 40
// × 50 ÷ 100 = 20 thousandths of the width per frame.
inline constexpr char kTimesRateUnit[] = "thousandths of the frame width per frame, × frame rate ÷ 100";
inline constexpr char kTimesRateHeightUnit[] = "thousandths of the frame height per frame, × frame rate ÷ 100";
// "Per frame" stands twice because this is an acceleration. At 25 fps a value of 4 adds 1
// thousandth of the height to the speed each frame, so after ten frames the speed has grown by 10
// thousandths per frame.
inline constexpr char kGravityUnit[] = "thousandths of the frame height per frame, per frame, × frame rate ÷ 100";
inline constexpr char kSpinUnit[] = "degrees per frame, × frame rate ÷ 100";

// --- the keys the effect base answers, in the order an editor shows them ---
struct BaseRow {
  // EditorFieldsFor matches this against a type's baseDefaults, so an override must use the same
  // key.
  const char* key;
  // Written out by hand, since base keys have no Storage from which KindOf could derive it.
  FieldKind kind;
  // The base's own default, a float even for integer fields. A type's baseDefaults can replace it
  // in the editor's fields.
  float defaultValue;
  // Reaches the editor through KeyFactsFor only; the field list does not carry it.
  KeyMeaning about;
};

// This order is the order of the base keys in both editor lists, for every type. The defaults come
// from EffectBase's constants where it has them, so a change there shows in the editor without an
// edit here.
inline constexpr BaseRow kBaseRows[] = {
    {kLifetime, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultLifetime),
     Means("frames", "how long a particle lives, before lifetimeVariation")
         .From(1, "a particle with a lifetime below 1 is drawn once, without fading, and ends")
         .Slider(1, 300)},
    {kLifetimeVariation, FieldKind::kFloatField, EffectBase::kDefaultLifetimeVariation,
     Means(kPercent, "each lifetime is up to this much longer, at random")},
    {kLimit, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultLimit),
     Means("particles", "at most this many particles alive at once")
         .From(1, "no particle can be born")
         .Slider(1, 10000)},
    {kParticleTag, FieldKind::kIntegerField, 0.0f,
     Means("", "a number copied into every particle for the host's own use; nothing in the picture changes")
         .Slider(0, 100)
         .ForHost()},
    {kParticlesPerEmission, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultParticlesPerEmission),
     Means("particles", "particles born at each emission (rateTrack, when it has keys, sets the rate instead)")
         .From(1, "no particle is ever born")
         .Slider(1, 100)
         .ReplacedBy(kRateTrack)},
    {kFramesBetweenEmissions, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultFramesBetweenEmissions),
     Means("frames", "frames from one emission to the next")
         .From(1, "no particle is ever born")
         .Slider(1, 100)
         .ReplacedBy(kRateTrack)},
    {kPreroll, FieldKind::kIntegerField, static_cast<float>(EffectBase::kDefaultPreroll),
     Means("frames", "frames simulated before the first frame, so that the effect starts in full flow")
         .From(0, "a negative preroll simulates nothing")
         .Slider(0, 500)},
};

// --- property rows ---
constexpr PropertyRow SpeedRow(float defaultValue) {
  // kPerFrame keeps the value as written beside the one scaled by the frame rate, and reads give
  // the written one: 100 stays 100 in the editor while particles move 25 thousandths per frame at
  // 25 fps.
  return Row(kSpeed, Param::Speed, Storage::kPerFrame, defaultValue,
             Means(kTimesRateUnit,
                   "the starting speed along the shape's direction, before speedVariation (100 at 25 fps: 2.5% of "
                   "the frame width per frame)")
                 .Slider(0, 400));
}
constexpr PropertyRow SpeedVariationRow(float defaultValue) {
  // Paired because speedVariationTrack scales it over time: a base of 40 under a track value of
  // 0.5 is 20 for now, while the saved base stays 40.
  return Row(kSpeedVariation, Param::SpeedVariation, Storage::kPaired, defaultValue,
             Means(kPercent, "each speed is up to this much faster, at random"));
}
constexpr PropertyRow GravityRow(float defaultValue) {
  // The ends of the slider are strong pulls: 20 at 25 fps adds 5 thousandths of the frame height
  // to the speed every frame.
  return Row(kGravity, Param::Gravity, Storage::kPerFrame, defaultValue,
             Means(kGravityUnit,
                   "pull towards the bottom of the frame, added to the speed every frame; negative values pull up")
                 .Slider(-20, 20));
}
constexpr PropertyRow AdditiveRow(float defaultValue) {
  // For a flag, defaultValue is the integer value itself, 0 or 1, and the document forms of kFlag
  // are integers both ways.
  return Row(kAdditive, Param::Additive, Storage::kFlag, defaultValue,
             Means("",
                   "1: the particles' colour is added to the picture (light: fire, sparks, glows); 0: painted "
                   "over it"));
}
// The sprite-drawn types (ParticleEffect, SpriteParticleEffect).
constexpr PropertyRow SpriteSizeRow(float defaultValue) {
  // The upper bound is not a plain clamp: 2000 is drawn 2000 wide, twice the frame width, but 2001
  // drops to 1000. Paired storage lets sizeTrack change the current size and leave the written one
  // alone.
  return Row(kSize, Param::Size, Storage::kPaired, defaultValue,
             Means(kWidthUnit,
                   "the sprite's width at birth, before sizeVariation; its height follows the image's "
                   "aspect")
                 .AboveZero("a sprite of size 0 or below is not drawn")
                 .To(2000, "sizes above 2000 are drawn 1000 wide")
                 .Slider(1, 200));
}
// The types drawn from sprites (ParticleEffect, SpriteParticleEffect,
// SmokeEffect).
constexpr PropertyRow SpriteSizeVariationRow(float defaultValue) {
  // A size of 40 with a variation of 50 gives sprites from 40 to 60 wide; the written size is the
  // smallest.
  return Row(kSizeVariation, Param::SizeVariation, Storage::kPaired, defaultValue,
             Means(kPercent, "each size is up to this much larger, at random"));
}
constexpr PropertyRow CenteredRow(float defaultValue) {
  return Row(kCentered, Param::Centered, Storage::kFlag, defaultValue,
             Means("", "1: the sprite is centred on the particle; 0: its top-left corner is"));
}
constexpr PropertyRow SpriteEdgeInteractionRow() {
  // Takes no default, unlike most rows here, so each type using this row starts with the
  // interaction off.
  return Row(kEdgeInteraction, Param::EdgeInteraction, Storage::kFlag, 0.0f,
             Means("",
                   "1: particles react to the edges in the picture under the effect (the background and the "
                   "effects drawn before it, looked at every third frame; a preroll sees the first frame's "
                   "picture): ParticleEffect particles bounce off them (with bounce above 0), "
                   "SpriteParticleEffect particles come to rest on them"));
}
constexpr PropertyRow KernelOrientationRow() {
  // Also fixed at 0, which means that turning on edgeInteraction alone finds the roofs and floors,
  // not the walls.
  return Row(kKernelOrientation, Param::KernelOrientation, Storage::kFlag, 0.0f,
             Means("",
                   "which edges edgeInteraction finds: 0 edges that run across the picture (roofs, floors), 1 "
                   "edges that run up and down (walls)"));
}
constexpr PropertyRow SpinRow(float defaultValue) {
  // The sign gives the direction, so negative values turn counter-clockwise. The slider's end of
  // 40 is 10 degrees per frame at 25 fps.
  return Row(
      kSpin, Param::Spin, Storage::kPerFrame, defaultValue,
      Means(kSpinUnit, "how fast a particle turns, clockwise, before spinVariation (4 at 25 fps: one degree per frame)")
          .Slider(-40, 40));
}
constexpr PropertyRow SpinVariationRow(float defaultValue) {
  // A plain float, where the speed and size variations are paired: no TrackId scales this one over
  // time, so it needs no separate current value.
  return Row(kSpinVariation, Param::SpinVariation, Storage::kFloat, defaultValue,
             Means(kPercent, "each spin is up to this much faster, at random"));
}
constexpr PropertyRow RandomSpinDirectionRow(float defaultValue) {
  // kByte reads back as 0 or 1, so a 5 that was written comes back as 1 and still means random.
  return Row(kRandomSpinDirection, Param::RandomSpinDirection, Storage::kByte, defaultValue,
             Means("",
                   "1 (any byte but 0): each particle spins one way or the other at random; 0: all spin as spin "
                   "says"));
}
// The stroke-drawn types (TrailEffect, SparkEffect).
constexpr PropertyRow StrokeSizeVariationRow(float defaultValue) {
  // Key, parameter and storage are the same as in SpriteSizeVariationRow; only the wording
  // differs, because a stroke has a width where a sprite has a size.
  return Row(kSizeVariation, Param::SizeVariation, Storage::kPaired, defaultValue,
             Means(kPercent, "each width is up to this much larger, at random"));
}
constexpr PropertyRow TailAlphaRow(float defaultValue) {
  // With a head opacity of 200 and a value of 0.25, the tail ends at 50 and the middle is at 125.
  // From and To describe what happens outside the range; only kBounded rows hold the stored value
  // to one.
  return Row(kTailAlpha, Param::TailAlpha, Storage::kFloat, defaultValue,
             Means("factor",
                   "the opacity at the tail as a share of the head's, changing evenly between: 0 fades "
                   "to nothing, 1 keeps the tail as bright as the head")
                 .From(0, "below 0 the tail fades out before it ends")
                 .To(1, "above 1 the tail is at most as opaque as its colour"));
}
constexpr PropertyRow FeatherRow(float defaultValue) {
  // A feather of 4 fades from 2 pixels inside the edge to 2 pixels outside, so the shape also
  // grows a little as it softens.
  return Row(kFeather, Param::Feather, Storage::kFloat, defaultValue,
             Means("pixels",
                   "soft edges: the edge fades over this many pixels (half inside, half outside); below "
                   "1 the edge is the sharp anti-aliased one"));
}

// --- tracks ---
// The sprite-drawn types' size tracks.
inline constexpr TrackMeaning kSpriteSizeOverLife =
    OverLife("factor on the size at birth", "grows or shrinks particles as they age");
// Acts before birth, where kSpriteSizeOverLife acts after it: a size of 40 under a track value of
// 1.5 gives new particles a base of 60, and the over-life factor then scales each one's birth
// size.
inline constexpr TrackMeaning kSpriteSizeTrack = OverTime("factor on size", "the size of new particles over time");
// The stroke-drawn types' (TrailEffect, SparkEffect).
inline constexpr TrackMeaning kStrokeSizeOverLife =
    OverLife("factor on the width at birth", "widens or narrows particles as they age");

// What a track means for every type that has it. The two tracks whose
// meaning differs from type to type (sizeOverLife, sizeTrack) are written
// by each type (the sprite-drawn types' above).
constexpr TrackMeaning SharedTrackMeaning(TrackId id) {
  // The two size tracks have no case and get an empty meaning from the default. SharedTrack
  // therefore compiles for them but yields a row without a description, so a type must write those
  // rows itself.
  switch (id) {
    case TrackId::VelocityOverLife:
      return OverLife("factor on the speed at birth", "speeds particles up or slows them down as they age");
    case TrackId::GravityOverLife:
      return OverLife("factor on gravity", "strengthens or weakens gravity as they age");
    case TrackId::SpinOverLife:
      return OverLife("factor on the spin at birth", "spins particles faster or slower as they age");
    // The value is an absolute angle, not a factor: 90 is a quarter turn clockwise whatever the
    // spin. This and rateTrack are the cases here that pass 0.0f explicitly.
    case TrackId::AngleOverLife:
      return NoExample(OverLife("the particle's angle in degrees, clockwise (instead of spin)",
                                "turns particles to set angles as they age", 0.0f));
    case TrackId::SwayOverLife:
      return OverLife("factor on the sway at birth", "more or less sway as they age");
    // A factor on the length of a swing, so larger means slower: a half period of 10 frames under
    // a factor of 2 takes 20 frames.
    case TrackId::SwayHalfPeriodOverLife:
      return OverLife("factor on the swing length at birth", "faster or slower swings as they age");
    case TrackId::SizeVariationTrack:
      return OverTime("factor on sizeVariation", "the size (width) variation over time");
    case TrackId::SpeedVariationTrack:
      return OverTime("factor on speedVariation", "the speed variation over time");
    case TrackId::SwayHalfPeriodVariationTrack:
      return OverTime("factor on swayHalfPeriodVariation", "the half-period variation over time");
    // An absolute rate, independent of the two emission keys: 50 is two particles per frame at 25
    // fps. The ReplacedBy marks on those keys in kBaseRows state the same rule, so change both
    // together.
    case TrackId::RateTrack:
      return NoExample(
          OverTime("particles per second, whole (0 or below: none); replaces particlesPerEmission "
                   "and framesBetweenEmissions",
                   "the emission rate over time", 0.0f));
    // The product is cut to whole frames: a lifetime of 75 under a factor of 0.5 becomes 37.
    case TrackId::LifetimeTrack:
      return OverTime("factor on lifetime", "the lifetime of new particles over time");
    case TrackId::LifetimeVariationTrack:
      return OverTime("factor on lifetimeVariation", "the lifetime variation over time");
    // Also cut toward zero, so small factors can stop births: a limit of 5 under 0.1 becomes 0,
    // and no particle can be born.
    case TrackId::LimitTrack:
      return OverTime("factor on limit", "the particle limit over time");
    // Key time runs along the trail rather than through a life, so a key at 1 shapes the oldest
    // end.
    case TrackId::WidthOverTrail:
      return Along("the trail (0 its head, 1 its oldest position)", "factor on the width",
                   "the trail's width along its length (with tailWidth)");
    // This and the two wind tracks are PerFrameParam rows in kAirOverTime: the base is multiplied
    // first, and the per-frame value is then worked out anew from the product.
    case TrackId::TurbulenceTrack:
      return OverTime("factor on turbulence", "how hard the eddies of the air carry the puffs over time");
    case TrackId::WindXTrack:
      return OverTime("factor on windX",
                      "the wind across over time: gusts and calms (with windX 0 there is none to scale)");
    case TrackId::WindYTrack:
      return OverTime("factor on windY", "the wind down over time (with windY 0 there is none to scale)");
    // Used for burst children in place of sizeOverLife, which applies to the particles born of the
    // emitter.
    case TrackId::BurstSizeOverLife:
      return OverLife("factor on burstSize", "grows or shrinks burst children as they age");
    case TrackId::BurstVelocityOverLife:
      return OverLife("factor on the child's speed at birth",
                      "speeds burst children up or slows them down as they age");
    default:
      return {};
  }
}

// A track row with the meaning every type gives the track.
constexpr TrackRow SharedTrack(TrackId id) { return {id, SharedTrackMeaning(id)}; }

constexpr TrackMeaning ColorTrackMeaningOf(ColorTrackId id) {
  // Each colour track has a case, so the default is reached only by Count or a value outside the
  // enum.
  switch (id) {
    case ColorTrackId::ColorOverLife:
      return ColorTrackMeaning(TrackTime::kOverLife, "r, g, b, a: the particle's tint and opacity",
                               "the particle's colour over its life");
    case ColorTrackId::ColorOverTrail:
      // A colour channel of 200 under a factor of 51 becomes 200 × 51 ÷ 255 = 40. A track along a
      // length also names its axis in the last argument, which the over-life tracks leave out.
      return ColorTrackMeaning(TrackTime::kAlong, "r, g, b, a: factors on the colour, 255 keeps it",
                               "the trail's colour along its length: the particle's colour times this ÷ 255 (with "
                               "tailAlpha)",
                               "the trail (0 its head, 1 its oldest position)");
    case ColorTrackId::ColorOverStreak:
      return ColorTrackMeaning(TrackTime::kAlong, "r, g, b, a: factors on the colour, 255 keeps it",
                               "the streak's colour: the spark's colour times this ÷ 255 along it, every key in its "
                               "place and blended evenly between (with tailAlpha)",
                               "the streak (0 its head, 1 its tail)");
    // An empty track is not the same as a white one: without keys the child inherits its parent's
    // colour at the burst, while keys set its tint themselves.
    case ColorTrackId::BurstColorOverLife:
      return ColorTrackMeaning(TrackTime::kOverLife, "r, g, b, a: the child's tint and opacity",
                               "a burst child's colour over its life (without keys, children keep the colour their "
                               "parent had when it burst)");
    default:
      return {};
  }
}

// --- elements ---
inline constexpr KeyFacts kEffectBaseFacts =
    ElementFactsOf(kEffectBase, "lifetime and emission: how many particles are born, how often, for how long",
                   "Lifetime and emission");
// KeyFactsFor puts this just before the facts of the type's property rows, which name
// kEffectElement as their element.
inline constexpr KeyFacts kEffectElementFacts =
    ElementFactsOf(kEffectElement, "the look and the motion of the particles", "Look and motion");

// A sprite reference (<fileReference>) of the types that draw images, and
// its attributes.
inline constexpr KeyFacts kSpriteFacts[] = {
    ElementFactsOf(kFileReference, "one sprite image; each particle picks one of the list at random and keeps it",
                   "Sprites"),
    FactsOf(kImagePath, kFileReference, FieldKind::kTextField,
            Means("",
                  "an image file (PNG) relative to the media folder, or \"attached:N\" for image N (1 to 10) "
                  "attached by the host")),
    FactsOf(kSecondImagePath, kFileReference, FieldKind::kTextField,
            Means("", "a second image kept with the sprite; never drawn")),
    FactsOf(kResourceName, kFileReference, FieldKind::kTextField,
            Means("",
                  "a built-in image instead of a file: dot (soft and round), star, flake or streak (a falling "
                  "drop); when given, imagePath is not read")),
    FactsOf(kResourceId, kFileReference, FieldKind::kIntegerField,
            Means("pixels", "side of the built-in image")
                .From(8, "sides below 8 give the built-in size of 64")
                .To(512, "sides above 512 give the built-in size of 64")),
};

}  // namespace motes::effect_rows
