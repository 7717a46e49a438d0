// Every key of the module: property, command, track, element and attribute
// keys, and the type names. A key's text is its constant's name without the
// leading k, in lower camel case; keys double as XML element and attribute
// names, so these texts are part of the document format and must not change.
#pragma once

namespace motes {

// Keys are compared by exact, case-sensitive equality of their texts; every
// handler tries its keys one after another with this and the first match
// wins. Both are zero-terminated. Usable at compile time, where the type
// tables are checked.
constexpr bool IsKey(const char* key, const char* name) {
  while (*key != 0 && *key == *name) {
    ++key;
    ++name;
  }
  return *key == *name;
}

// Type names are the class names.
inline constexpr const char kPathShapeName[] = "PathShape";
inline constexpr const char kPointShapeName[] = "PointShape";
inline constexpr const char kRectShapeName[] = "RectShape";
inline constexpr const char kMaskShapeName[] = "MaskShape";
inline constexpr const char kCircleShapeName[] = "CircleShape";
inline constexpr const char kSpriteParticleEffectName[] = "SpriteParticleEffect";
inline constexpr const char kTrailEffectName[] = "TrailEffect";
inline constexpr const char kParticleEffectName[] = "ParticleEffect";
inline constexpr const char kSparkEffectName[] = "SparkEffect";
inline constexpr const char kSmokeEffectName[] = "SmokeEffect";
inline constexpr const char kFlareEffectName[] = "FlareEffect";

// Shape base
inline constexpr const char kPositionX[] = "positionX";
inline constexpr const char kPositionY[] = "positionY";
inline constexpr const char kEmissionAngle[] = "emissionAngle";
inline constexpr const char kSpreadAngle[] = "spreadAngle";
inline constexpr const char kShapeBase[] = "shapeBase";

// Shapes
inline constexpr const char kCurrentX[] = "currentX";
inline constexpr const char kCurrentY[] = "currentY";
inline constexpr const char kCount[] = "count";
inline constexpr const char kOutline[] = "outline";
inline constexpr const char kOrdered[] = "ordered";
inline constexpr const char kRadius[] = "radius";
inline constexpr const char kWidth[] = "width";
inline constexpr const char kHeight[] = "height";
inline constexpr const char kColumns[] = "columns";
inline constexpr const char kRows[] = "rows";
inline constexpr const char kPositionTrack[] = "positionTrack";
inline constexpr const char kCountTrack[] = "countTrack";
inline constexpr const char kShapeElement[] = "shapeElement";
inline constexpr const char kPoint[] = "point";
inline constexpr const char kPointX[] = "pointX";
inline constexpr const char kPointY[] = "pointY";
inline constexpr const char kAddPoint[] = "addPoint";
inline constexpr const char kSetPoint[] = "setPoint";
inline constexpr const char kRemovePoint[] = "removePoint";
inline constexpr const char kGetPoint[] = "getPoint";
inline constexpr const char kFileName[] = "fileName";
inline constexpr const char kFileNameWide[] = "fileNameWide";
inline constexpr const char kSetFileName[] = "setFileName";
inline constexpr const char kSetFileNameWide[] = "setFileNameWide";

// Effect base
inline constexpr const char kLifetime[] = "lifetime";
inline constexpr const char kLifetimeVariation[] = "lifetimeVariation";
inline constexpr const char kLimit[] = "limit";
inline constexpr const char kParticleTag[] = "particleTag";
inline constexpr const char kParticlesPerEmission[] = "particlesPerEmission";
inline constexpr const char kFramesBetweenEmissions[] = "framesBetweenEmissions";
inline constexpr const char kPreroll[] = "preroll";
inline constexpr const char kEffectBase[] = "effectBase";

// Effect properties
inline constexpr const char kSize[] = "size";
inline constexpr const char kSizeVariation[] = "sizeVariation";
inline constexpr const char kSpeed[] = "speed";
inline constexpr const char kSpeedVariation[] = "speedVariation";
inline constexpr const char kSpin[] = "spin";
inline constexpr const char kSpinVariation[] = "spinVariation";
inline constexpr const char kGravity[] = "gravity";
inline constexpr const char kBounce[] = "bounce";
inline constexpr const char kAdditive[] = "additive";
inline constexpr const char kCentered[] = "centered";
inline constexpr const char kEdgeInteraction[] = "edgeInteraction";
inline constexpr const char kKernelOrientation[] = "kernelOrientation";
inline constexpr const char kAttachImage[] = "attachImage";
inline constexpr const char kSwayHalfPeriod[] = "swayHalfPeriod";
inline constexpr const char kSwayHalfPeriodVariation[] = "swayHalfPeriodVariation";
inline constexpr const char kSwayAmplitude[] = "swayAmplitude";
inline constexpr const char kSwayAmplitudeVariation[] = "swayAmplitudeVariation";
inline constexpr const char kSwayJitter[] = "swayJitter";
inline constexpr const char kRandomSpinDirection[] = "randomSpinDirection";
inline constexpr const char kSequenceCycle[] = "sequenceCycle";
inline constexpr const char kSequencePath[] = "sequencePath";
// The stroke-drawn effects (TrailEffect, SparkEffect)
inline constexpr const char kTrailWidth[] = "trailWidth";
inline constexpr const char kTrailLength[] = "trailLength";
inline constexpr const char kSparkWidth[] = "sparkWidth";
inline constexpr const char kTailWidth[] = "tailWidth";
inline constexpr const char kTailAlpha[] = "tailAlpha";
inline constexpr const char kFeather[] = "feather";
inline constexpr const char kDrag[] = "drag";
inline constexpr const char kRestitution[] = "restitution";
inline constexpr const char kFloor[] = "floor";
inline constexpr const char kStretch[] = "stretch";
inline constexpr const char kMinLength[] = "minLength";
inline constexpr const char kSplitCount[] = "splitCount";
inline constexpr const char kFadeIn[] = "fadeIn";
// Bursts (ParticleEffect, TrailEffect, SparkEffect): children born where a
// particle ends or first bounces, saved in their own element
inline constexpr const char kBurstCount[] = "burstCount";
inline constexpr const char kBurstOnDeath[] = "burstOnDeath";
inline constexpr const char kBurstOnBounce[] = "burstOnBounce";
inline constexpr const char kBurstGenerations[] = "burstGenerations";
inline constexpr const char kBurstSpread[] = "burstSpread";
inline constexpr const char kBurstAngle[] = "burstAngle";
inline constexpr const char kBurstSphere[] = "burstSphere";
inline constexpr const char kBurstSpeed[] = "burstSpeed";
inline constexpr const char kBurstSpeedVariation[] = "burstSpeedVariation";
inline constexpr const char kBurstInherit[] = "burstInherit";
inline constexpr const char kBurstLifetime[] = "burstLifetime";
inline constexpr const char kBurstLifetimeVariation[] = "burstLifetimeVariation";
inline constexpr const char kBurstSize[] = "burstSize";
inline constexpr const char kBurstSizeVariation[] = "burstSizeVariation";
inline constexpr const char kBurstGlow[] = "burstGlow";
inline constexpr const char kBurstFlash[] = "burstFlash";
// SmokeEffect
inline constexpr const char kGrowth[] = "growth";
inline constexpr const char kTurbulence[] = "turbulence";
inline constexpr const char kNoiseScale[] = "noiseScale";
inline constexpr const char kNoiseSpeed[] = "noiseSpeed";
inline constexpr const char kWindX[] = "windX";
inline constexpr const char kWindY[] = "windY";
inline constexpr const char kBuoyancy[] = "buoyancy";
inline constexpr const char kDensity[] = "density";
// FlareEffect
inline constexpr const char kCoreSize[] = "coreSize";
inline constexpr const char kHaloSize[] = "haloSize";
inline constexpr const char kFalloff[] = "falloff";
inline constexpr const char kRays[] = "rays";
inline constexpr const char kRayLength[] = "rayLength";
inline constexpr const char kRayWidth[] = "rayWidth";
inline constexpr const char kRayAngle[] = "rayAngle";
inline constexpr const char kRaySpin[] = "raySpin";
inline constexpr const char kFlicker[] = "flicker";
inline constexpr const char kFlickerFrequency[] = "flickerFrequency";
inline constexpr const char kLensGhosts[] = "lensGhosts";
inline constexpr const char kGhostSpacing[] = "ghostSpacing";
inline constexpr const char kGhostSize[] = "ghostSize";
inline constexpr const char kGhostGrowth[] = "ghostGrowth";
inline constexpr const char kGhostRed[] = "ghostRed";
inline constexpr const char kGhostGreen[] = "ghostGreen";
inline constexpr const char kGhostBlue[] = "ghostBlue";
inline constexpr const char kGhostAlpha[] = "ghostAlpha";

// Effect commands
inline constexpr const char kAddImage[] = "addImage";
inline constexpr const char kAddImageWide[] = "addImageWide";
inline constexpr const char kRemoveImage[] = "removeImage";
inline constexpr const char kLoadSequence[] = "loadSequence";
inline constexpr const char kLoadSequenceWide[] = "loadSequenceWide";

// Effect tracks
inline constexpr const char kColorOverLife[] = "colorOverLife";
inline constexpr const char kSizeOverLife[] = "sizeOverLife";
inline constexpr const char kVelocityOverLife[] = "velocityOverLife";
inline constexpr const char kGravityOverLife[] = "gravityOverLife";
inline constexpr const char kSpinOverLife[] = "spinOverLife";
inline constexpr const char kAngleOverLife[] = "angleOverLife";
inline constexpr const char kSwayOverLife[] = "swayOverLife";
inline constexpr const char kSwayHalfPeriodOverLife[] = "swayHalfPeriodOverLife";
inline constexpr const char kSizeTrack[] = "sizeTrack";
inline constexpr const char kSizeVariationTrack[] = "sizeVariationTrack";
inline constexpr const char kSpeedVariationTrack[] = "speedVariationTrack";
inline constexpr const char kSwayHalfPeriodVariationTrack[] = "swayHalfPeriodVariationTrack";
inline constexpr const char kRateTrack[] = "rateTrack";
inline constexpr const char kLifetimeTrack[] = "lifetimeTrack";
inline constexpr const char kLifetimeVariationTrack[] = "lifetimeVariationTrack";
inline constexpr const char kLimitTrack[] = "limitTrack";
inline constexpr const char kWidthOverTrail[] = "widthOverTrail";
inline constexpr const char kColorOverTrail[] = "colorOverTrail";
inline constexpr const char kColorOverStreak[] = "colorOverStreak";
inline constexpr const char kBurstColorOverLife[] = "burstColorOverLife";
inline constexpr const char kBurstSizeOverLife[] = "burstSizeOverLife";
inline constexpr const char kBurstVelocityOverLife[] = "burstVelocityOverLife";
inline constexpr const char kTurbulenceTrack[] = "turbulenceTrack";
inline constexpr const char kWindXTrack[] = "windXTrack";
inline constexpr const char kWindYTrack[] = "windYTrack";

// Effect document
inline constexpr const char kEffectElement[] = "effectElement";
inline constexpr const char kBurstElement[] = "burstElement";
inline constexpr const char kFileReference[] = "fileReference";
inline constexpr const char kImagePath[] = "imagePath";
inline constexpr const char kSecondImagePath[] = "secondImagePath";
inline constexpr const char kResourceName[] = "resourceName";
inline constexpr const char kResourceId[] = "resourceId";

// File references for the host's file management
inline constexpr const char kFilePath[] = "filePath";
inline constexpr const char kFileKind[] = "fileKind";
inline constexpr const char kFileOwner[] = "fileOwner";

// Track documents
inline constexpr const char kKey[] = "key";

// Track key attributes: time, scalar value, colour channels, point fields.
// The one exception to the naming rule above: the track layout of the scene
// documents fixes these short attribute names, as every key element repeats
// them.
inline constexpr const char kKeyTime[] = "t";
inline constexpr const char kKeyValue[] = "v";
inline constexpr const char kKeyRed[] = "r";
inline constexpr const char kKeyGreen[] = "g";
inline constexpr const char kKeyBlue[] = "b";
inline constexpr const char kKeyAlpha[] = "a";
inline constexpr const char kKeyX[] = "x";
inline constexpr const char kKeyY[] = "y";
inline constexpr const char kKeyTangentX[] = "tx";
inline constexpr const char kKeyTangentY[] = "ty";
inline constexpr const char kKeyAuxX[] = "ax";
inline constexpr const char kKeyAuxY[] = "ay";

// Fixed texts that are not keys.
// An image path "<attached N>" (the prefix, any one separator character,
// then the number) refers to attached image N of an effect instead of a
// file. '<' is one of the characters Windows forbids in file names, so no
// real file name begins with the prefix and every real name loads as a file.
inline constexpr const char kAttachedImagePrefix[] = "<attached";
// Documents of earlier versions wrote "attached:N". Only that form is still
// read as a reference: Windows allows a colon only after a drive letter, so
// no file name begins with it either ("attached_2.png" is a file).
inline constexpr const char kLegacyAttachedImagePrefix[] = "attached:";
// Kind attribute of the file reference a mask shape writes.
inline constexpr const char kMaskFileKind[] = "mask";
// Kind attribute of the file references the particle effects write.
inline constexpr const char kSpriteFileKind[] = "sprite";

}  // namespace motes
