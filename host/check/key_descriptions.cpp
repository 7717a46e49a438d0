#include "host/check/key_descriptions.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace motes::host {
namespace {

constexpr double kOpen = std::numeric_limits<double>::quiet_NaN();
// The lower end of a range that must be above 0: values at or below 0 fall
// out of it, the smallest positive float stays in.
constexpr double kAboveZero = 1e-30;

// Shape and effect family members, for rows shared by a family.
constexpr const char kShapes[] = "PathShape PointShape RectShape MaskShape CircleShape";
constexpr const char kParticleEffects[] = "ParticleEffect SpriteParticleEffect";
// Every effect type; those that draw sprites; those drawn as strokes (no
// sprites); those that fall under gravity.
constexpr const char kEffects[] =
    "ParticleEffect SpriteParticleEffect TrailEffect SparkEffect SmokeEffect FlareEffect";
constexpr const char kSpriteEffects[] = "ParticleEffect SpriteParticleEffect SmokeEffect";
constexpr const char kStrokeEffects[] = "TrailEffect SparkEffect";
constexpr const char kFallingEffects[] = "ParticleEffect SpriteParticleEffect TrailEffect SparkEffect";
// The types whose particles burst (<burstElement>).
constexpr const char kBurstEffects[] = "ParticleEffect TrailEffect SparkEffect";
constexpr const char kWidthUnit[] = "thousandths of the frame width";
constexpr const char kAlongTrail[] = "the trail (0 its head, 1 its oldest position)";
constexpr const char kPercent[] = "percent";
constexpr const char kTimesRateUnit[] = "thousandths of the frame width per frame, × frame rate ÷ 100";

const std::vector<KeyDescription>& Rows() {
  static const std::vector<KeyDescription> rows = {
      // --- every shape: <shapeBase> ---
      {"positionX", kShapes, "", "frame widths", "where the shape sits across the frame: 0 the left edge, 1 the right",
       kOpen, "", kOpen, "", nullptr},
      {"positionY", kShapes, "", "frame heights", "where the shape sits down the frame: 0 the top edge, 1 the bottom",
       kOpen, "", kOpen, "", nullptr},
      {"emissionAngle", kShapes, "", "degrees",
       "the direction particles start in: 0 up, 90 right, 180 down, clockwise", kOpen, "", kOpen, "", nullptr},
      {"spreadAngle", kShapes, "", "degrees",
       "random directions spread up to this far to either side of the emission angle (an ordered PointShape fan "
       "steps from the emission angle over twice this angle, to one side)",
       kOpen, "", kOpen, "", nullptr},
      // --- shape elements ---
      {"radius", "CircleShape", "", "frame widths", "the ring's radius; the ring is round on screen", kOpen, "", kOpen,
       "", nullptr},
      {"outline", "CircleShape", "", "",
       "1: births on the ring's points in turn, each moving straight outwards; 0: every birth at (x + radius, "
       "y + radius) in a random direction within the spread",
       kOpen, "", kOpen, "", nullptr},
      {"outline", "RectShape", "", "",
       "1: births in turn on points round the outline; 0: at random places inside the rectangle", kOpen, "", kOpen,
       "", nullptr},
      {"ordered", "CircleShape RectShape", "", "", "kept and saved; it changes nothing for this shape", kOpen, "",
       kOpen, "", nullptr},
      {"ordered", "PathShape", "", "",
       "1: births walk the path in order, count steps per segment; 0: at random places along it", kOpen, "", kOpen, "",
       nullptr},
      {"ordered", "PointShape", "", "",
       "1: directions step through a fan of count directions; 0: random within the spread", kOpen, "", kOpen, "",
       nullptr},
      {"count", "CircleShape", "", "points", "points on the ring", kOpen, "", kOpen, "", nullptr},
      {"count", "PathShape", "", "steps", "births per path segment in ordered mode", kOpen, "", kOpen, "", nullptr},
      {"count", "PointShape", "", "directions", "directions in the ordered fan", kOpen, "", kOpen, "", nullptr},
      {"width", "RectShape", "", "frame widths", "the rectangle's width, centred on the position", kOpen, "", kOpen, "",
       nullptr},
      {"height", "RectShape", "", "frame heights", "the rectangle's height, centred on the position", kOpen, "", kOpen,
       "", nullptr},
      {"width", "MaskShape", "", "frame widths",
       "width of the rectangle the mask image is stretched over, centred on the position", kOpen, "", kOpen, "",
       nullptr},
      {"height", "MaskShape", "", "frame heights",
       "height of the rectangle the mask image is stretched over, centred on the position", kOpen, "", kOpen, "",
       nullptr},
      {"columns", "RectShape", "", "points", "outline points along the top and along the bottom edge", kOpen, "",
       kOpen, "", nullptr},
      {"rows", "RectShape", "", "points", "outline points along the left and along the right edge", kOpen, "", kOpen,
       "", nullptr},
      {"fileName", "MaskShape", "", "",
       "the mask image (PNG), relative to the media folder: particles are born only where its pixels are not "
       "black; without one every birth is at the frame's centre",
       kOpen, "", kOpen, "", nullptr},
      {"pointX", "PathShape", "point", "frame widths", "the point's place across, relative to the shape's position",
       kOpen, "", kOpen, "", nullptr},
      {"pointY", "PathShape", "point", "frame heights", "the point's place down, relative to the shape's position",
       kOpen, "", kOpen, "", nullptr},
      // --- every particle effect: <effectBase> ---
      {"lifetime", kEffects, "", "frames", "how long a particle lives, before lifetimeVariation", 1,
       "a particle with a lifetime below 1 is drawn once, without fading, and ends", kOpen, "", nullptr},
      {"lifetimeVariation", kEffects, "", kPercent, "each lifetime is up to this much longer, at random",
       kOpen, "", kOpen, "", nullptr},
      {"limit", kEffects, "", "particles", "at most this many particles alive at once", 1,
       "no particle can be born", kOpen, "", nullptr},
      {"particleTag", kEffects, "", "",
       "a number copied into every particle for the host's own use; nothing in the picture changes", kOpen, "", kOpen,
       "", nullptr, true},
      {"particlesPerEmission", kEffects, "", "particles",
       "particles born at each emission (rateTrack, when it has keys, sets the rate instead)", 1,
       "no particle is ever born", kOpen, "", "rateTrack"},
      {"framesBetweenEmissions", kEffects, "", "frames", "frames from one emission to the next", 1,
       "no particle is ever born", kOpen, "", "rateTrack"},
      {"preroll", kEffects, "", "frames",
       "frames simulated before the first frame, so that the effect starts in full flow", 0,
       "a negative preroll simulates nothing", kOpen, "", nullptr},
      // --- <effectElement> ---
      {"size", kParticleEffects, "", "thousandths of the frame width",
       "the sprite's width at birth, before sizeVariation; its height follows the image's aspect", kAboveZero,
       "a sprite of size 0 or below is not drawn", 2000, "sizes above 2000 are drawn 1000 wide", nullptr},
      {"sizeVariation", kSpriteEffects, "", kPercent, "each size is up to this much larger, at random", kOpen, "",
       kOpen, "", nullptr},
      {"speed", kEffects, "", kTimesRateUnit,
       "the starting speed along the shape's direction, before speedVariation (100 at 25 fps: 2.5% of the frame "
       "width per frame)",
       kOpen, "", kOpen, "", nullptr},
      {"speedVariation", kEffects, "", kPercent, "each speed is up to this much faster, at random", kOpen, "",
       kOpen, "", nullptr},
      {"spin", kSpriteEffects, "", "degrees per frame, × frame rate ÷ 100",
       "how fast a particle turns, clockwise, before spinVariation (4 at 25 fps: one degree per frame)", kOpen, "",
       kOpen, "", nullptr},
      {"spinVariation", kSpriteEffects, "", kPercent, "each spin is up to this much faster, at random", kOpen, "",
       kOpen, "", nullptr},
      {"gravity", "ParticleEffect SpriteParticleEffect TrailEffect SparkEffect FlareEffect", "", "thousandths of the frame height per frame, per frame, × frame rate ÷ 100",
       "pull towards the bottom of the frame, added to the speed every frame; negative values pull up", kOpen, "",
       kOpen, "", nullptr},
      {"bounce", "ParticleEffect", "", "factor",
       "0: particles fall through the bottom edge; above 0 they bounce off it keeping this share of their speed "
       "(with edgeInteraction also off the edges of the picture)",
       0, "a negative bounce lets particles fall on through the bottom edge", kOpen, "", nullptr},
      {"bounce", "TrailEffect", "", "factor",
       "0: trails fall through the bottom edge; above 0 they bounce off it keeping this share of their speed", 0,
       "a negative bounce lets trails fall on through the bottom edge", kOpen, "", nullptr},
      {"additive", kEffects, "", "",
       "1: the particles' colour is added to the picture (light: fire, sparks, glows); 0: painted over it", kOpen, "",
       kOpen, "", nullptr},
      {"centered", kParticleEffects, "", "", "1: the sprite is centred on the particle; 0: its top-left corner is",
       kOpen, "", kOpen, "", nullptr},
      {"edgeInteraction", kParticleEffects, "", "",
       "1: particles react to the edges in the picture under the effect (the background and the effects drawn "
       "before it, looked at every third frame; a preroll sees the first frame's picture): ParticleEffect "
       "particles bounce off them (with bounce above 0), SpriteParticleEffect particles come to rest on them",
       kOpen, "", kOpen, "", nullptr},
      {"edgeInteraction", "SparkEffect", "", "",
       "1: sparks bounce off the edges in the picture under the effect (the background and the effects drawn "
       "before it, looked at every third frame; a preroll sees the first frame's picture), however fast they fly",
       kOpen, "", kOpen, "", nullptr},
      {"kernelOrientation", "ParticleEffect SpriteParticleEffect SparkEffect", "", "",
       "which edges edgeInteraction finds: 0 edges that run across the picture (roofs, floors), 1 edges that run "
       "up and down (walls)",
       kOpen, "", kOpen, "", nullptr},
      {"swayJitter", "SpriteParticleEffect", "", kPercent,
       "each swing of the sway lasts up to this much longer or shorter, at random", 0,
       "a negative jitter works as its opposite", 100, "above 100 some swings never end and particles drift off",
       nullptr},
      {"swayHalfPeriod", "SpriteParticleEffect", "", "frames, × frame rate",
       "the sway swings from one side to the other in 2 × (this ÷ frame rate, whole) frames (50 at 25 fps: 4 "
       "frames), before swayHalfPeriodVariation; below the frame rate there is no sway",
       kOpen, "", kOpen, "", nullptr},
      {"swayHalfPeriodVariation", "SpriteParticleEffect", "", kPercent,
       "each half period is up to this much longer, at random", kOpen, "", kOpen, "", nullptr},
      {"swayAmplitude", "SpriteParticleEffect", "", kTimesRateUnit,
       "how strongly particles sway sideways, across their direction of travel (added to the sideways speed "
       "every frame, reversed every half period)",
       kOpen, "", kOpen, "", nullptr},
      {"swayAmplitudeVariation", "SpriteParticleEffect", "", kPercent,
       "each sway amplitude is up to this much larger, at random", kOpen, "", kOpen, "", nullptr},
      {"randomSpinDirection", "SpriteParticleEffect SmokeEffect", "", "",
       "1 (any byte but 0): each particle spins one way or the other at random; 0: all spin as spin says", kOpen,
       "", kOpen, "", nullptr},
      {"sequencePath", "SpriteParticleEffect", "", "",
       "the first image of a sequence in the media folder: the name up to its first '_' and the extension pick "
       "every image of the sequence, loaded in name order (spark_01.png loads spark_*.png); \"none\" for no "
       "sequence",
       kOpen, "", kOpen, "", nullptr},
      {"sequenceCycle", "SpriteParticleEffect", "", "frames",
       "frames over which each particle plays the sequence once from its birth, over and over; 0 or below: the "
       "particles use the sprite list (or the sequence's first image)",
       kOpen, "", kOpen, "", nullptr},
      // --- the stroke-drawn effects ---
      {"trailWidth", "TrailEffect", "", kWidthUnit,
       "the trail's width at its head, before sizeVariation; it narrows towards the tail by tailWidth and "
       "widthOverTrail",
       kAboveZero, "a trail of width 0 or below is not drawn", kOpen, "", nullptr},
      {"sparkWidth", "SparkEffect", "", kWidthUnit, "the streak's width at its head, before sizeVariation",
       kAboveZero, "a spark of width 0 or below is not drawn", kOpen, "", nullptr},
      {"sizeVariation", kStrokeEffects, "", kPercent, "each width is up to this much larger, at random", kOpen, "",
       kOpen, "", nullptr},
      {"trailLength", "TrailEffect", "", "frames",
       "how far back a trail reaches: the positions its particle held over this many frames", 1,
       "read as 1", 256, "read as 256", nullptr},
      {"tailWidth", "TrailEffect", "", "factor",
       "the trail's width at its oldest position as a share of its width at the head, narrowing evenly between "
       "(widthOverTrail shapes it further)",
       0, "a negative share draws nothing towards the tail", kOpen, "", nullptr},
      {"tailWidth", "SparkEffect", "", "factor", "the streak's width at its tail as a share of its width at the head",
       0, "a negative share ends the streak in a point", kOpen, "", nullptr},
      {"tailAlpha", kStrokeEffects, "", "factor",
       "the opacity at the tail as a share of the head's, changing evenly between: 0 fades to nothing, 1 keeps "
       "the tail as bright as the head",
       0, "below 0 the tail fades out before it ends", 1, "above 1 the tail is at most as opaque as its colour",
       nullptr},
      {"feather", "TrailEffect SparkEffect FlareEffect", "", "pixels",
       "soft edges: the edge fades over this many pixels (half inside, half outside); below 1 the edge is the "
       "sharp anti-aliased one",
       kOpen, "", kOpen, "", nullptr},
      {"drag", "SparkEffect", "", kPercent, "air resistance: the share of its speed a spark loses every frame", 0,
       "a negative drag speeds sparks up", 100, "drag above 100 stops a spark in one frame", nullptr},
      {"restitution", "SparkEffect", "", "factor",
       "the share of its speed across an obstacle a spark keeps when it bounces (the floor, edges); 0 stops it "
       "there",
       0, "a negative restitution sends sparks on into the obstacle's side they came from", kOpen, "", nullptr},
      {"floor", "SparkEffect", "", "", "1: sparks bounce off the bottom of the frame; 0: they fall out of the picture",
       kOpen, "", kOpen, "", nullptr},
      {"stretch", "SparkEffect", "", "frames",
       "the streak reaches back along the path the spark flew over this many frames (motion blur; it turns where "
       "the spark bounced)",
       0,
       "a negative stretch draws the streak ahead of the spark", kOpen, "", nullptr},
      {"minLength", "SparkEffect", "", "pixels", "the shortest streak a moving spark draws", kOpen, "", kOpen, "",
       nullptr},
      {"splitCount", "SparkEffect", "", "sparks",
       "a spark's first bounce splits it into this many smaller, dimmer sparks flying apart (0 or 1: it stays "
       "whole); the pieces count against limit",
       0, "read as 0", 16, "read as 16", nullptr},
      // --- bursts: <burstElement> ---
      {"burstCount", kBurstEffects, "", "particles",
       "a particle that bursts gives birth to this many children of the same effect where it is (0: no bursts); "
       "the children count against limit",
       0, "read as 0", 1024, "read as 1024", nullptr},
      {"burstOnDeath", kBurstEffects, "", "", "1: a particle bursts where its life ends", kOpen, "", kOpen, "",
       nullptr},
      {"burstOnBounce", kBurstEffects, "", "",
       "1: a particle bursts where it first bounces (the floor, the edges of the picture) and ends there", kOpen, "",
       kOpen, "", nullptr},
      {"burstGenerations", kBurstEffects, "", "generations",
       "how deep bursts go: 1, only the particles born of the emitter burst; 2, their children burst too (once "
       "each), and so on",
       1, "read as 1", 4, "read as 4", nullptr},
      {"burstSpread", kBurstEffects, "", "degrees",
       "children fly off within this angle to either side of the middle of their fan (burstAngle), evenly spread "
       "(180: all round)",
       0, "a negative spread mirrors the fan", 180, "past 180 the fan goes round more than once", nullptr},
      {"burstAngle", kBurstEffects, "", "degrees",
       "the middle of the children's fan, clockwise from the parent's direction of motion (0: on the way it "
       "went; 180: back the way it came, as the splash of a falling drop)",
       kOpen, "", kOpen, "", nullptr},
      {"burstSphere", kBurstEffects, "", "",
       "1: children fly out as from a sphere seen from the side (a firework shell): the ring fills to a disc; 0: a "
       "flat ring",
       kOpen, "", kOpen, "", nullptr},
      {"burstSpeed", kBurstEffects, "", kTimesRateUnit, "the children's speed, before burstSpeedVariation", kOpen,
       "", kOpen, "", nullptr},
      {"burstSpeedVariation", kBurstEffects, "", kPercent, "each child's speed is up to this much larger, at random",
       kOpen, "", kOpen, "", nullptr},
      {"burstInherit", kBurstEffects, "", "factor",
       "the share of the parent's velocity (after its bounce) added to every child's: 0 a burst in place, 1 the "
       "children carry on with the parent",
       kOpen, "", kOpen, "", nullptr},
      {"burstLifetime", kBurstEffects, "", "frames", "how long the children live, before burstLifetimeVariation", 1,
       "children of no life end in their first frame", kOpen, "", nullptr},
      {"burstLifetimeVariation", kBurstEffects, "", kPercent,
       "each child's lifetime is up to this much longer, at random", kOpen, "", kOpen, "", nullptr},
      {"burstSize", "ParticleEffect", "", kWidthUnit, "the children's size, before burstSizeVariation", kAboveZero,
       "a child of size 0 or below is not drawn", kOpen, "", nullptr},
      {"burstSize", "TrailEffect SparkEffect", "", kWidthUnit,
       "the children's width at the head, before burstSizeVariation", kAboveZero,
       "a child of width 0 or below is not drawn", kOpen, "", nullptr},
      {"burstSizeVariation", kBurstEffects, "", kPercent, "each child's size is up to this much larger, at random",
       kOpen, "", kOpen, "", nullptr},
      {"burstGlow", kBurstEffects, "", kWidthUnit,
       "a soft glow round every child in its colour, out to this radius (0: none); it follows burstSizeOverLife",
       0, "below 0 there is no glow", kOpen, "", nullptr},
      {"burstFlash", kBurstEffects, "", kWidthUnit,
       "a flash of light where a particle bursts, of this radius, fading over a quarter of a second (0: none); "
       "it is one more child, in the children's first colour whitened",
       0, "below 0 there is no flash", kOpen, "", nullptr},
      {"fadeIn", "SparkEffect", "", "",
       "0: sparks are born at full brightness (hottest as they leave the grinder) and only fade out; 1: they fade "
       "in after their birth like other particles",
       kOpen, "", kOpen, "", nullptr},
      // --- SmokeEffect ---
      {"size", "SmokeEffect", "", kWidthUnit,
       "the puff's diameter at birth, before sizeVariation; it grows by growth over its life", kAboveZero,
       "a puff of size 0 or below is not drawn", 2000, "puffs larger than 2000 (growth included) are drawn 1000 wide",
       nullptr},
      {"growth", "SmokeEffect", "", "factor",
       "the puff's size at the end of its life as a multiple of its size at birth, growing evenly (sizeOverLife "
       "shapes it further): 1 keeps it, 3 makes it three times as large",
       0, "below 0 puffs shrink to nothing and are not drawn from then on", kOpen, "", nullptr},
      {"turbulence", "SmokeEffect", "", kTimesRateUnit,
       "how fast the eddies of the air carry the puffs about (their typical speed); they take hold of a puff over "
       "the first half of its life, so the plume widens as it rises",
       kOpen, "", kOpen, "", nullptr},
      {"noiseScale", "SmokeEffect", "", kWidthUnit, "how large the eddies are", 0.001,
       "below 0.001 there are no eddies", kOpen, "", nullptr},
      {"noiseSpeed", "SmokeEffect", "", "changes per second",
       "how fast the eddies change: about this many times a second (0: they stay as they are)", kOpen, "", kOpen, "",
       nullptr},
      {"windX", "SmokeEffect", "", kTimesRateUnit,
       "wind blowing to the right (negative: to the left), added to every puff's motion every frame", kOpen, "",
       kOpen, "", nullptr},
      {"windY", "SmokeEffect", "", "thousandths of the frame height per frame, × frame rate ÷ 100",
       "wind blowing down (negative: up), added to every puff's motion every frame", kOpen, "", kOpen, "", nullptr},
      {"buoyancy", "SmokeEffect", "", "thousandths of the frame height per frame, per frame, × frame rate ÷ 100",
       "lift: added to a puff's upward speed every frame, less as it ages and nothing at the end of its life; "
       "negative values sink it (cold fog)",
       kOpen, "", kOpen, "", nullptr},
      {"drag", "SmokeEffect", "", kPercent,
       "the share of its own speed (from its start and its lift; not the wind's or the eddies') a puff loses every "
       "frame",
       0, "a negative drag speeds puffs up", 100, "drag above 100 stops a puff's own motion in one frame", nullptr},
      {"density", "SmokeEffect", "", "factor",
       "how opaque a puff is at its thickest, 0 to 1; where puffs overlap the smoke is thicker", 0,
       "puffs of density 0 or below are not drawn", 1, "above 1 a puff is as opaque as at 1", nullptr},
      // --- FlareEffect ---
      {"coreSize", "FlareEffect", "", kWidthUnit, "the radius of the flare's bright core, drawn in its full colour",
       0, "below 0 there is no core: the glow falls off from the centre", kOpen, "", nullptr},
      {"haloSize", "FlareEffect", "", kWidthUnit,
       "the radius at which the glow round the core has faded to nothing (falloff says how)", 0,
       "a halo not beyond the core draws the core alone", kOpen, "", nullptr},
      {"falloff", "FlareEffect", "", "exponent",
       "how the glow fades from the core's edge to the halo's, as (1 − x)^falloff: 1 evenly, 2 or more quickly "
       "at first with a long soft tail, below 1 bright almost out to the halo",
       kAboveZero, "0 or below: a flat disc the halo's size", kOpen, "", nullptr},
      {"sizeVariation", "FlareEffect", "", kPercent,
       "each flare's sizes (core, halo, rays, ghosts) are up to this much larger, at random", kOpen, "", kOpen, "",
       nullptr},
      {"rays", "FlareEffect", "", "rays", "star rays from the centre, evenly round it", 0, "read as 0", 16,
       "read as 16", nullptr},
      {"rayLength", "FlareEffect", "", kWidthUnit, "how far each ray reaches from the centre, fading to its tip",
       kAboveZero, "rays of length 0 or below are not drawn", kOpen, "", nullptr},
      {"rayWidth", "FlareEffect", "", kWidthUnit, "each ray's width at the centre; it narrows to a point at its tip",
       kAboveZero, "rays of width 0 or below are not drawn", kOpen, "", nullptr},
      {"rayAngle", "FlareEffect", "", "degrees", "the direction of the first ray, clockwise from pointing right",
       kOpen, "", kOpen, "", nullptr},
      {"raySpin", "FlareEffect", "", "degrees per frame, × frame rate ÷ 100",
       "how fast the rays turn as the flare ages, clockwise (4 at 25 fps: one degree per frame)", kOpen, "", kOpen,
       "", nullptr},
      {"flicker", "FlareEffect", "", "factor",
       "how much the flare twinkles: its brightness is 1 − flicker × a share from 0 to 1 that moves smoothly "
       "between random levels (flickerFrequency), different for every flare (and the same on every render)",
       0, "below 0 there is no flicker", 1, "above 1 a flare flickers as at 1", nullptr},
      {"flickerFrequency", "FlareEffect", "", "levels per second",
       "how fast the flicker moves: a new random level this many times a second, eased from one to the next "
       "(4: a twinkle; 25 at 25 fps: a new level every frame)",
       0, "0 or below: each flare keeps one brightness", kOpen, "", nullptr},
      {"lensGhosts", "FlareEffect", "", "ghosts",
       "discs along the line from the flare through the frame's centre, as a camera's lens makes them", 0,
       "read as 0", 16, "read as 16", nullptr},
      {"ghostSpacing", "FlareEffect", "", "share of the way to the frame's centre",
       "ghost k sits k × this of the way from the flare to the frame's centre: at 0.5 the second ghost is at the "
       "centre and the fourth at the flare's mirror image",
       kOpen, "", kOpen, "", nullptr},
      {"ghostSize", "FlareEffect", "", kWidthUnit, "the first ghost's radius", kAboveZero,
       "ghosts of size 0 or below are not drawn", kOpen, "", nullptr},
      {"ghostGrowth", "FlareEffect", "", "factor", "each ghost's radius as a multiple of the one before", kAboveZero,
       "0 or below: only the first ghost is drawn", 4, "read as 4", nullptr},
      {"ghostRed", "FlareEffect", "", "colour byte", "the ghosts' tint: their red is the flare's red × this ÷ 255", 0,
       "below 0 the ghosts have no red", 255, "above 255 their red is brighter than the flare's, up to 255", nullptr},
      {"ghostGreen", "FlareEffect", "", "colour byte", "the ghosts' green: the flare's green × this ÷ 255", 0,
       "below 0 the ghosts have no green", 255, "above 255 their green is brighter than the flare's, up to 255",
       nullptr},
      {"ghostBlue", "FlareEffect", "", "colour byte", "the ghosts' blue: the flare's blue × this ÷ 255", 0,
       "below 0 the ghosts have no blue", 255, "above 255 their blue is brighter than the flare's, up to 255",
       nullptr},
      {"ghostAlpha", "FlareEffect", "", "factor", "the ghosts' opacity as a share of the flare's", 0,
       "below 0 the ghosts are not drawn", 1, "above 1 the ghosts are more opaque than the flare, at most fully",
       nullptr},
      // --- <fileReference> ---
      {"imagePath", kSpriteEffects, "fileReference", "",
       "an image file (PNG) relative to the media folder, or \"attached:N\" for image N (1 to 10) attached by the "
       "host",
       kOpen, "", kOpen, "", nullptr},
      {"secondImagePath", kSpriteEffects, "fileReference", "", "a second image kept with the sprite; never drawn",
       kOpen, "", kOpen, "", nullptr},
      {"resourceName", kSpriteEffects, "fileReference", "",
       "a built-in image instead of a file: dot (soft and round), star, flake or streak (a falling drop); when given, imagePath is not read",
       kOpen, "", kOpen, "", nullptr},
      {"resourceId", kSpriteEffects, "fileReference", "pixels", "side of the built-in image", 8,
       "sides below 8 give the built-in size of 64", 512, "sides above 512 give the built-in size of 64", nullptr},
      // --- the keys of every track ---
      {"t", "", "key", "seconds, or 0 to 1 of the life",
       "the key's time: seconds of the scene (frame ÷ timeBase) for tracks over time, the share of the particle's "
       "life (0 birth, 1 end) for tracks over life, the place along a trail or a streak (0 its head, 1 its tail) "
       "for tracks along one",
       kOpen, "", kOpen, "", nullptr},
      {"v", "", "key", "", "the key's value (the track says what it does)", kOpen, "", kOpen, "", nullptr},
      {"r", "", "key", "colour byte", "red of the particle's tint", 0, "only the low 8 bits are kept (-1 is 255)", 255,
       "only the low 8 bits are kept (256 is 0)", nullptr},
      {"g", "", "key", "colour byte", "green of the particle's tint", 0, "only the low 8 bits are kept (-1 is 255)",
       255, "only the low 8 bits are kept (256 is 0)", nullptr},
      {"b", "", "key", "colour byte", "blue of the particle's tint", 0, "only the low 8 bits are kept (-1 is 255)",
       255, "only the low 8 bits are kept (256 is 0)", nullptr},
      {"a", "", "key", "colour byte", "the particle's opacity (255 opaque)", 0,
       "only the low 8 bits are kept (-1 is 255)", 255, "only the low 8 bits are kept (256 is 0)", nullptr},
      {"x", "", "key", "frame widths", "offset across, added to the shape's position", kOpen, "", kOpen, "", nullptr},
      {"y", "", "key", "frame heights", "offset down, added to the shape's position", kOpen, "", kOpen, "", nullptr},
      {"tx", "", "key", "", "tangent across; computed from the neighbouring keys when the scene loads", kOpen, "",
       kOpen, "", nullptr},
      {"ty", "", "key", "", "tangent down; computed from the neighbouring keys when the scene loads", kOpen, "", kOpen,
       "", nullptr},
      {"ax", "", "key", "", "kept with the key and saved; unused", kOpen, "", kOpen, "", nullptr},
      {"ay", "", "key", "", "kept with the key and saved; unused", kOpen, "", kOpen, "", nullptr},
  };
  return rows;
}

const std::vector<TrackDescription>& Tracks() {
  static const std::vector<TrackDescription> tracks = {
      {"positionTrack", "PathShape PointShape MaskShape CircleShape", false, "x, y: an offset added to the shape's position",
       "moves the shape over time along a smooth curve through the keys", 6, {0, 0, 0, 0, 0, 0}},
      {"countTrack", "CircleShape", false, "factor on count", "grows or shrinks the ring's number of points", 1, {1}},
      {"colorOverLife", kEffects, true, "r, g, b, a: the particle's tint and opacity",
       "the particle's colour over its life", 4, {255, 255, 255, 255}},
      {"sizeOverLife", kStrokeEffects, true, "factor on the width at birth", "widens or narrows particles as they age",
       1, {1}},
      {"sizeOverLife", kParticleEffects, true, "factor on the size at birth", "grows or shrinks particles as they age",
       1, {1}},
      {"sizeOverLife", "SmokeEffect", true, "factor on the size (growth included)",
       "grows or shrinks puffs as they age, beyond their growth", 1, {1}},
      {"sizeOverLife", "FlareEffect", true, "factor on every size of the flare at birth",
       "grows or shrinks flares (core, halo, rays, ghosts) as they age", 1, {1}},
      {"velocityOverLife", "ParticleEffect SpriteParticleEffect TrailEffect", true, "factor on the speed at birth",
       "speeds particles up or slows them down as they age", 1, {1}},
      {"gravityOverLife", kFallingEffects, true, "factor on gravity", "strengthens or weakens gravity as they age", 1,
       {1}},
      {"spinOverLife", kSpriteEffects, true, "factor on the spin at birth", "spins particles faster or slower as they age",
       1, {1}},
      {"angleOverLife", "SpriteParticleEffect", true, "the particle's angle in degrees, clockwise (instead of spin)",
       "turns particles to set angles as they age", 0, {0}},
      {"swayOverLife", "SpriteParticleEffect", true, "factor on the sway at birth", "more or less sway as they age", 1,
       {1}},
      {"swayHalfPeriodOverLife", "SpriteParticleEffect", true, "factor on the swing length at birth",
       "faster or slower swings as they age", 1, {1}},
      {"sizeTrack", kSpriteEffects, false, "factor on size", "the size of new particles over time", 1, {1}},
      {"sizeTrack", "TrailEffect", false, "factor on trailWidth", "the width of new trails over time", 1, {1}},
      {"sizeTrack", "SparkEffect", false, "factor on sparkWidth", "the width of new sparks over time", 1, {1}},
      {"sizeTrack", "FlareEffect", false, "factor on every size of new flares (core, halo, rays, ghosts)",
       "the size of new flares over time", 1, {1}},
      {"turbulenceTrack", "SmokeEffect", false, "factor on turbulence",
       "how hard the eddies of the air carry the puffs over time", 1, {1}},
      {"windXTrack", "SmokeEffect", false, "factor on windX",
       "the wind across over time: gusts and calms (with windX 0 there is none to scale)", 1, {1}},
      {"windYTrack", "SmokeEffect", false, "factor on windY",
       "the wind down over time (with windY 0 there is none to scale)", 1, {1}},
      {"sizeVariationTrack", kEffects, false, "factor on sizeVariation", "the size (width) variation over time", 1,
       {1}},
      {"speedVariationTrack", kEffects, false, "factor on speedVariation", "the speed variation over time", 1,
       {1}},
      {"swayHalfPeriodVariationTrack", "SpriteParticleEffect", false, "factor on swayHalfPeriodVariation",
       "the half-period variation over time", 1, {1}},
      {"rateTrack", kEffects, false,
       "particles per second, whole (0 or below: none); replaces particlesPerEmission and framesBetweenEmissions",
       "the emission rate over time", 0, {0}},
      {"lifetimeTrack", kEffects, false, "factor on lifetime", "the lifetime of new particles over time", 1,
       {1}},
      {"lifetimeVariationTrack", kEffects, false, "factor on lifetimeVariation",
       "the lifetime variation over time", 1, {1}},
      {"limitTrack", kEffects, false, "factor on limit", "the particle limit over time", 1, {1}},
      {"widthOverTrail", "TrailEffect", false, "factor on the width",
       "the trail's width along its length (with tailWidth)", 1, {1}, kAlongTrail},
      {"colorOverTrail", "TrailEffect", false, "r, g, b, a: factors on the colour, 255 keeps it",
       "the trail's colour along its length: the particle's colour times this ÷ 255 (with tailAlpha)", 4,
       {255, 255, 255, 255}, kAlongTrail},
      {"colorOverStreak", "SparkEffect", false, "r, g, b, a: factors on the colour, 255 keeps it",
       "the streak's colour: the spark's colour times this ÷ 255 along it, every key in its place and blended "
       "evenly between (with tailAlpha)",
       4, {255, 255, 255, 255}, "the streak (0 its head, 1 its tail)"},
      {"burstColorOverLife", kBurstEffects, true, "r, g, b, a: the child's tint and opacity",
       "a burst child's colour over its life (without keys, children keep the colour their parent had when it "
       "burst)",
       4, {255, 255, 255, 255}},
      {"burstSizeOverLife", kBurstEffects, true, "factor on burstSize", "grows or shrinks burst children as they age",
       1, {1}},
      {"burstVelocityOverLife", "ParticleEffect TrailEffect", true, "factor on the child's speed at birth",
       "speeds burst children up or slows them down as they age", 1, {1}},
  };
  return tracks;
}

const std::vector<ElementDescription>& Elements() {
  static const std::vector<ElementDescription> elements = {
      {"shapeBase", kShapes, "what every shape has: its position and its emission directions",
       "Position and direction"},
      {"shapeElement", kShapes, "the shape's own settings", "Shape"},
      {"point", "PathShape",
       "one point of the path, relative to the shape's position; the points in order make an open path",
       "Path points"},
      {"effectBase", kEffects, "lifetime and emission: how many particles are born, how often, for how long",
       "Lifetime and emission"},
      {"effectElement", kEffects, "the look and the motion of the particles", "Look and motion"},
      {"burstElement", kBurstEffects,
       "the burst: the children a particle gives birth to where it ends or first bounces, drawn by the same effect",
       "Bursts"},
      {"fileReference", kSpriteEffects,
       "one sprite image; each particle picks one of the list at random and keeps it", "Sprites"},
  };
  return elements;
}

template <class Row>
const Row* Find(const std::vector<Row>& rows, std::string_view type, std::string_view key) {
  for (const Row& r : rows) {
    if (key == r.key && KeyDescriptions::ServesType(r.types, type)) return &r;
  }
  return nullptr;
}

}  // namespace

std::string KeyDescriptions::RangeText(const KeyDescription& row) {
  auto number = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", v);
    return std::string(buffer);
  };
  const bool low = !std::isnan(row.low), high = !std::isnan(row.high);
  if (low && row.low == kAboveZero) return high ? "above 0, at most " + number(row.high) : "above 0";
  if (low && high) return number(row.low) + " to " + number(row.high);
  if (low) return number(row.low) + " or more";
  if (high) return "at most " + number(row.high);
  return "";
}

std::string KeyDescriptions::Words(std::string_view key) {
  // Split before every capital; a run of capitals or digits stays one word
  // ("positionX", "ghostRGB"); the scene format's "color" reads "colour"
  // as the descriptions do.
  std::vector<std::string> words;
  for (std::size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    const bool upper = c >= 'A' && c <= 'Z';
    const bool startsWord = i == 0 || (upper && !(key[i - 1] >= 'A' && key[i - 1] <= 'Z'));
    if (startsWord) words.emplace_back();
    words.back() += c;
  }
  std::string text;
  for (std::size_t w = 0; w < words.size(); ++w) {
    std::string word = words[w];
    const bool acronym = word.size() > 1 && word[1] >= 'A' && word[1] <= 'Z';
    const bool single = word.size() == 1 && word[0] >= 'A' && word[0] <= 'Z';
    if (!acronym && !single) {
      for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    if (word == "color") word = "colour";
    if (w == 0 && word[0] >= 'a' && word[0] <= 'z') word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += (w == 0 ? "" : " ") + word;
  }
  return text;
}

std::string KeyDescriptions::TrackWords(std::string_view type, std::string_view key) {
  const TrackDescription* row = Track(type, key);
  constexpr std::string_view kSuffix = "Track";
  const bool overTime = row != nullptr && !row->overLife && row->along == nullptr;
  if (overTime && key.size() > kSuffix.size() && key.substr(key.size() - kSuffix.size()) == kSuffix) {
    return Words(key.substr(0, key.size() - kSuffix.size())) + " over time";
  }
  return Words(key);
}

bool KeyDescriptions::ServesType(const char* types, std::string_view type) {
  const std::string_view list(types);
  if (list.empty()) return true;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(' ', start), list.size());
    if (list.substr(start, end - start) == type) return true;
    start = end + 1;
  }
  return false;
}

const KeyDescription* KeyDescriptions::Attribute(std::string_view type, std::string_view element, std::string_view key) {
  const bool inKey = element == "key";
  for (const KeyDescription& r : Rows()) {
    if (key != r.key || !ServesType(r.types, type)) continue;
    const std::string_view scope(r.element);
    if (inKey ? scope == "key" : (scope.empty() || scope == element)) return &r;
  }
  return nullptr;
}

const TrackDescription* KeyDescriptions::Track(std::string_view type, std::string_view key) {
  return Find(Tracks(), type, key);
}

const ElementDescription* KeyDescriptions::Element(std::string_view type, std::string_view key) {
  return Find(Elements(), type, key);
}

const std::vector<KeyDescription>& KeyDescriptions::AttributeRows() { return Rows(); }
const std::vector<TrackDescription>& KeyDescriptions::TrackRows() { return Tracks(); }
const std::vector<ElementDescription>& KeyDescriptions::ElementRows() { return Elements(); }

const std::vector<HostAttribute>& KeyDescriptions::SceneAttributes() {
  static const std::vector<HostAttribute> attributes = {
      {"width", "whole number 1 to 8192", "720", "frame width in pixels"},
      {"height", "whole number 1 to 8192", "480", "frame height in pixels"},
      {"frameRate", "whole number 1 to 1000", "25",
       "frames per second; the effects' speeds, spins and fades are set per frame and scale with it"},
      {"timeBase", "whole number 1 to 1000", "frameRate",
       "frames per second of track time: tracks over time are keyed at frame ÷ timeBase seconds"},
      {"start", "whole number 0 to 99999", "0", "the first frame"},
      {"end", "whole number 0 to 99999", "99", "the last frame (not before start)"},
      {"seed", "whole number 0 to 4294967295", "1",
       "the random seed: the same scene and seed give the same frames, byte for byte"},
      {"background", "colour #rrggbb or #rrggbbaa", "#000000",
       "the frame's colour under everything; an alpha below ff gives transparent frames (see Transparent output)"},
      {"backgroundImage", "text", "(none)",
       "a PNG in the media folder, stretched over the frame on top of the background colour"},
      {"media", "text", ".", "the folder of the scene's images, relative to the scene file"},
      {"renderMode", "whole number 0 to 3", "2",
       "how the effects blend: 0 without smoothing, 1 without smoothing and with alpha composited, 2 with "
       "smoothing, 3 with smoothing and alpha composited; a background with alpha below ff turns 0 into 1 and 2 "
       "into 3"},
      {"pixelAspect", "number 0.1 to 10", "1",
       "width ÷ height of a pixel as displayed, for anamorphic output: sprites, directions and the drawn looks "
       "(trails, sparks, glows, rays, ghosts, puffs) are stretched so that they look right on that display"},
  };
  return attributes;
}

const std::vector<HostAttribute>& KeyDescriptions::ObjectAttributes() {
  static const std::vector<HostAttribute> attributes = {
      {"type", "text", "", "the object's type, one the module announces and builds"},
      {"name", "text", "", "the object's name, unique in the scene"},
      {"shape", "text", "", "effects only: the name of the emitter shape the particles are born from"},
  };
  return attributes;
}

}  // namespace motes::host
