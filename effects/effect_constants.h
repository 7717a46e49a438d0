// The constants of the particle effects, in one place, each with its reason.
// They are chosen so that a default effect at 25 frames per second on a
// 720 x 480 frame emits a visible downward stream of particles that spread,
// fade in and fade out.
#pragma once

#include <cstdint>

namespace motes::effect_constants {

// --- spawning ---
// Sizes, speeds, gravity and sway are written in thousandths of the frame
// width: a size of 30 is 3% of the frame.
inline constexpr float kBirthScale = 0.001f;
// Variations are percentages: 50 lets a value grow by up to half.
inline constexpr float kVariationDivisor = 100.0f;
// Sprite seeds spread over a range large enough for any sprite list.
inline constexpr float kSeedRange = 32768.0f;
// A fair coin for the sway side and the spin direction.
inline constexpr float kCoinThreshold = 0.5f;

// --- derived per-frame values: per-frame = written / divisor × frame rate ---
// 100 makes a written speed of 25 move 0.00625 frame units per frame at 25
// frames per second: a default particle falls about 60% of the frame in its
// four-second life, so its fade-out happens in view.
inline constexpr float kTimeUnitDivisor = 100.0f;

// --- defaults named in words ---
inline constexpr float kSizeDefault = 30.0f;           // 21.6 pixels on a 720-wide frame
inline constexpr float kSizeVariationDefault = 50.0f;  // up to 1.5 × the size
inline constexpr float kSpeedDefault = 25.0f;          // see kTimeUnitDivisor
inline constexpr float kVariationDefault = 25.0f;      // speed and sway half-period variation
// Degrees per step before the per-frame conversion.
inline constexpr float kParticleSpinDefault = 1.0f;
// Stored half period; per frame it is this / frame rate steps (2 at 25 fps),
// a light flutter.
inline constexpr float kSwayHalfPeriodDefault = 50.0f;
inline constexpr float kSwayAmplitudeDefault = 2.0f;
inline constexpr float kSwayAmplitudeVariationDefault = 50.0f;

// --- drawing ---
// The anchor offset is size / 2: centring on the particle. Sizes above it
// (two frame widths) are replaced by the size cap.
inline constexpr float kCentringDivisor = 2.0f;
// One frame width: a size beyond two frame widths (a runaway track or a
// typo) is drawn one frame wide rather than as a huge sprite.
inline constexpr float kSizeCap = 1.0f;
// A SpriteParticle fades in over a fifth of its life (lifetime × this, in
// steps) and out over the last fifth.
inline constexpr float kFadeFraction = 0.2f;
// A Particle's fade length is frame rate × (lifetime × this): the fraction is
// per frame per second, so that one formula gives the same look at every
// common rate. 1/128 fades a 25 fps particle over 0.195 of its life (0.188
// at 24 fps, 0.234 at 30), the look of kFadeFraction, and every lifetime of
// 10 steps or more reaches full alpha between the two fades. A power of two
// keeps lifetime × this exact. (0.2 here made every fade 5 lifetimes long at
// 25 fps, capped to 50 steps: a 30-step particle never got past 60% alpha.)
inline constexpr float kParticleFadeFraction = 1.0f / 128.0f;
// Fades longer than this many steps (lives of more than 500 steps at 25 fps)
// are held to kFadeCap steps: two seconds in, two seconds out.
inline constexpr float kFadeCapThreshold = 100.0f;
inline constexpr float kFadeCap = 50.0f;
// Fade ratios in [0, 1) scale to alpha bytes 0..254.
inline constexpr float kAlphaScale = 255.0f;
// Dark sprite pixels (all colour bytes <= 100) take this much of the tint,
// in 256ths.
inline constexpr int32_t kDarkPixelBound = 100;
// Layer opacities (kOpaqueLayer = 256 opaque) and tint strengths are in
// 256ths: a byte times one of them, shifted down by this, is a byte again.
inline constexpr int32_t k256thsShift = 8;
// A sprite with a side longer than this many times the frame's larger side
// is not drawn: only an unreasonable aspect or scale factor gets there.
inline constexpr float kMaxSpriteFrameMultiple = 16.0f;
// The resampled sprite holds at most this many times the frame's pixels (and
// never less than kMinSpritePixelBound); larger sprites are resampled at a
// lower resolution and stretched by the blit, so memory stays bounded.
inline constexpr int64_t kMaxSpriteAreaFrameMultiple = 4;
inline constexpr int64_t kMinSpritePixelBound = int64_t{1} << 20;
// The sprite budget of one drawn frame (SpriteBudget) is sized for the
// largest default sprite on frames up to this size; larger frames get this
// one's budget, so that no document costs more than a few seconds a frame.
inline constexpr int32_t kSpriteBudgetFrameWidth = 1920;
inline constexpr int32_t kSpriteBudgetFrameHeight = 1080;
// Pixels added to each side of that sprite: the bilinear reach past its
// edges and the rounding of a blit's footprint.
inline constexpr double kSpriteBudgetMargin = 4.0;
// Resampled sprites kept per effect and frame: at most this many images and
// bytes of pixels (a size variation of 50 % gives sprites of about a hundred
// pixel sizes at 1920 × 1080 for a size of 100, and an image list or a
// sequence multiplies them; 16 MiB is two sprites the size of a 1920 × 1080
// frame).
inline constexpr int32_t kSpriteCacheMaxEntries = 256;
inline constexpr int64_t kSpriteCacheMaxBytes = int64_t{16} << 20;

// --- edge map ---
// The edge map is refreshed every third analysis frame.
inline constexpr int32_t kEdgePeriodDefault = 3;

// --- the stroke-drawn effects (TrailEffect, SparkEffect) ---
// Widths are written in thousandths of the frame width, like sizes (birth
// scale).
// A trail remembers at most this many steps (about ten seconds at 25 fps);
// its memory is 8 bytes a step.
inline constexpr int32_t kTrailLengthMax = 256;
// Four fifths of a second at 25 fps: a comet's tail, not a line across the
// frame.
inline constexpr float kTrailLengthDefault = 20.0f;
// 4.3 pixels at the head on a 720-wide frame.
inline constexpr float kTrailWidthDefault = 6.0f;
// Faster than a Particle, so that a trail of 20 steps is about 140 pixels
// long; births every other frame keep the default trails apart.
inline constexpr float kTrailSpeedDefault = 40.0f;
inline constexpr float kTrailLifetimeDefault = 60.0f;
inline constexpr float kTrailFramesBetweenDefault = 2.0f;
// A trail narrows to a fifth of its width and fades out towards its tail.
inline constexpr float kTrailTailWidthDefault = 0.2f;
inline constexpr float kTailAlphaDefault = 0.0f;
// Soft edges of a pixel and a half.
inline constexpr float kTrailFeatherDefault = 1.5f;
// Sparks: 2.9 pixels wide, fast (14 pixels a step at 25 fps), pulled down
// hard and slowed by the air; they live a second and a half, three born
// every frame.
inline constexpr float kSparkWidthDefault = 4.0f;
inline constexpr float kSparkSizeVariationDefault = 50.0f;
inline constexpr float kSparkSpeedDefault = 80.0f;
inline constexpr float kSparkSpeedVariationDefault = 50.0f;
inline constexpr float kSparkGravityDefault = 10.0f;
inline constexpr float kSparkLifetimeDefault = 40.0f;
inline constexpr float kSparkPerEmissionDefault = 3.0f;
// Per cent of the speed lost each step.
inline constexpr float kSparkDragDefault = 2.0f;
// Half the speed across an obstacle is kept in a bounce.
inline constexpr float kSparkRestitutionDefault = 0.5f;
// The streak covers one and a half steps of motion, and at least two pixels.
inline constexpr float kSparkStretchDefault = 1.5f;
inline constexpr float kSparkMinLengthDefault = 2.0f;
inline constexpr float kSparkTailWidthDefault = 0.3f;
// A bounce splits a spark into at most this many.
inline constexpr int32_t kSplitCountMax = 16;
// Each piece of a split spark is this much smaller and this much dimmer,
// flies off within this many degrees of the bounced direction at between
// this fraction and all of the bounced speed. Pieces do not split again.
inline constexpr float kSplitSizeFactor = 0.6f;
inline constexpr float kSplitBrightnessFactor = 0.6f;
inline constexpr float kSplitSpreadDegrees = 35.0f;
inline constexpr float kSplitSpeedFloor = 0.5f;
// A streak whose path bends by less than this (display pixels) off the
// line from its head to its tail is drawn as that one straight streak.
inline constexpr double kStreakStraightTolerance = 0.25;
// A spark's motion in one step is cut into pieces of at most half an
// edge-map pixel in each direction, so it cannot pass an edge pixel between
// two looks; beyond this many pieces (a spark crossing 2048 pixels in one
// step) the pieces grow instead, which keeps the work bounded.
inline constexpr int32_t kMaxSparkSubsteps = 4096;
// A spark bounces at most this many times in one step; after that it stays
// where it is until the next step.
inline constexpr int32_t kMaxSparkBouncesPerStep = 8;

// --- bursts (ParticleEffect, TrailEffect, SparkEffect) ---
// At most this many children per burst: a firework shell of a thousand
// stars; more would only thicken the same picture at a great cost.
inline constexpr int32_t kBurstCountMax = 1024;
// Children may burst again (a crossette, a double break) at most this many
// generations deep; every generation is still held to the effect's limit.
inline constexpr int32_t kBurstGenerationsMax = 4;
// The children of one update, of all the bursts in it, are at most the
// births of one update (EffectBase::kMaxBirthsPerFrame); a particle whose
// children would pass that does not burst.
// Defaults: no burst (count 0); when one is asked for, children fly out all
// round at 7 pixels a frame on a 720-wide frame (a fifth of a frame width
// in a second at 25 fps), live 1.6 seconds and are 7 pixels across.
inline constexpr float kBurstSpreadDefault = 180.0f;
inline constexpr float kBurstSpeedDefault = 30.0f;
inline constexpr float kBurstLifetimeDefault = 40.0f;
inline constexpr float kBurstSizeDefault = 10.0f;
// The flash of a burst lasts this share of a second (6 frames at 25 fps),
// at least two steps, with a small hot core (this share of its radius) and
// a long soft halo ((1 − x)² out to its radius), fading as (1 − u)² and
// growing to this many times its radius as it fades.
inline constexpr float kBurstFlashSeconds = 0.24f;
inline constexpr int32_t kBurstFlashMinSteps = 2;
inline constexpr float kBurstFlashCoreShare = 0.08f;
inline constexpr float kBurstFlashFalloff = 2.0f;
inline constexpr float kBurstFlashGrowth = 1.4f;
// A flash is the parent's colour taken this far towards white: hot light.
inline constexpr float kBurstFlashWhite = 0.55f;
// A child's glow: its colour at this share of its opacity, full out to its
// own radius, then (1 − x)^kBurstGlowFalloff to nothing at the glow's.
inline constexpr float kBurstGlowAlpha = 0.5f;
inline constexpr float kBurstGlowFalloff = 2.5f;

// --- SmokeEffect ---
// Puffs 50 pixels across on a 720-wide frame at birth, growing to four
// times that by the end of their life: a plume that widens as it rises.
inline constexpr float kSmokeSizeDefault = 70.0f;
inline constexpr float kSmokeGrowthDefault = 4.0f;
// A slow start along the emission direction (under a pixel a frame), which
// drag soon takes away; buoyancy then lifts the puffs by about a pixel a
// frame more every second while they are young, and eddies of the air
// (swirls of about 200 pixels on a 720-wide frame that change twice a
// second) carry them about at some 3.6 pixels a frame.
inline constexpr float kSmokeSpeedDefault = 4.0f;
inline constexpr float kSmokeSpinDefault = 2.0f;
inline constexpr float kSmokeSpinVariationDefault = 100.0f;
inline constexpr float kSmokeTurbulenceDefault = 20.0f;
inline constexpr float kSmokeBuoyancyDefault = 1.5f;
inline constexpr float kSmokeDragDefault = 3.0f;
inline constexpr float kSmokeNoiseScaleDefault = 300.0f;
inline constexpr float kSmokeNoiseSpeedDefault = 0.5f;
// Five seconds of life, a puff every frame: 125 puffs in the air.
inline constexpr float kSmokeLifetimeDefault = 125.0f;
inline constexpr float kSmokeFramesBetweenDefault = 1.0f;
// Thin puffs: a few overlap before the smoke is opaque.
inline constexpr float kSmokeDensityDefault = 0.25f;
// The eddies take hold of a puff gradually, fully after a second, or after
// half its life when it lives less than two seconds.
inline constexpr float kSmokeSwirlOnsetSeconds = 1.0f;
inline constexpr float kSmokeSwirlOnsetLifeShare = 0.5f;
// A puff appears over the first tenth of its life, but over no more than
// kFadeCap steps (two seconds at 25 fps, the cap of every other fade: a
// puff of a 10,000-step life took 1,000 steps to appear), and thins out
// over the last seven tenths, as smoke does when it spreads.
inline constexpr float kSmokeFadeIn = 0.1f;
inline constexpr float kSmokeFadeOut = 0.7f;
// The built-in puff (an empty sprite list): a disc whose opacity falls from
// the centre to nothing at its edge as (1 − r)².
inline constexpr float kSmokeDiscFalloff = 2.0f;
// Noise time runs at this frame rate when the host reports none.
inline constexpr int32_t kSmokeFallbackFrameRate = 25;
// The field's seed: the host's random number × this, toward zero.
inline constexpr float kSmokeSeedRange = 16777216.0f;

// --- FlareEffect ---
// Sizes are thousandths of the frame width, like every other size: a core
// 2.2 pixels and a halo 14 pixels in radius, four rays 22 pixels long and
// 1.4 pixels wide at the centre, on a 720-wide frame.
inline constexpr float kFlareCoreSizeDefault = 3.0f;
inline constexpr float kFlareHaloSizeDefault = 20.0f;
// (1 − x)² from the core's edge to the halo's: bright near the core, a
// long soft tail.
inline constexpr float kFlareFalloffDefault = 2.0f;
inline constexpr float kFlareRaysDefault = 4.0f;
inline constexpr int32_t kFlareRaysMax = 16;
inline constexpr float kFlareRayLengthDefault = 30.0f;
inline constexpr float kFlareRayWidthDefault = 2.0f;
inline constexpr float kFlareFeatherDefault = 1.0f;
// A light twinkle: brightness down to 70 %, a new level about four times a
// second (smoothly between: a twinkle, not a strobe).
inline constexpr float kFlareFlickerDefault = 0.3f;
inline constexpr float kFlareFlickerFrequencyDefault = 4.0f;
// Flicker cycles beyond this (2^30) keep their last level: a float age ×
// frequency that large has no fraction left to ease by.
inline constexpr double kFlickerCyclesMax = 1073741824.0;
// Flares drift slowly (a third of a pixel a frame), live three seconds, a
// new one every third frame: 25 in view.
inline constexpr float kFlareSpeedDefault = 2.0f;
inline constexpr float kFlareSpeedVariationDefault = 100.0f;
inline constexpr float kFlareSizeVariationDefault = 30.0f;
inline constexpr float kFlareLifetimeDefault = 75.0f;
inline constexpr float kFlareFramesBetweenDefault = 3.0f;
// Lens ghosts: none by default; when asked for, spaced at 0.4 of the way to
// the frame centre, each a third larger than the one before, a cool tint
// at a fifth of the flare's opacity. At most 16 per flare.
inline constexpr int32_t kLensGhostsMax = 16;
inline constexpr float kGhostSpacingDefault = 0.4f;
inline constexpr float kGhostSizeDefault = 12.0f;
inline constexpr float kGhostGrowthDefault = 1.35f;
inline constexpr float kGhostRedDefault = 140.0f;
inline constexpr float kGhostGreenDefault = 200.0f;
inline constexpr float kGhostBlueDefault = 255.0f;
inline constexpr float kGhostAlphaDefault = 0.2f;
// A ghost is a disc with a soft rim: full inside this share of its radius,
// fading out to its edge.
inline constexpr float kGhostCoreShare = 0.7f;
// A ghost growth beyond this would make ghost 16 larger than any frame; it
// is held there.
inline constexpr float kGhostGrowthMax = 4.0f;
// Per-flare flicker seeds spread over 24 bits.
inline constexpr float kFlickerSeedRange = 16777216.0f;

// --- texts ---
// kSequencePath of an effect without a sequence; LoadSequence ignores it.
inline constexpr const char kNoSequenceText[] = "none";

}  // namespace motes::effect_constants
