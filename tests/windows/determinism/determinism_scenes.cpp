/*
 * Holds the scenes the determinism driver plays through the module, as plain data: which shape and
 * effect to make, on what host, and the settings, commands and track keys to apply to them. The
 * table is built once, on the first call for it: the base scenes are written out in full, then
 * some of them are copied onto other hosts and appended. The driver takes a copy of the list and
 * adds a plain scene for an effect type that the table does not name but the module can make.
 * Scenes carry their names and types as bare pointers, so the text behind them has to last as long
 * as they do.
 */
#include "tests/windows/determinism/determinism_scenes.h"

#include <cstring>
#include <list>
#include <string>

#include "motes/keys.h"

namespace motes_driver {

using namespace motes;

// MakeMediaFolder writes one small file per name into the media folder before the module is
// loaded. The scene with kLoadSequence starts its sequence from the first of these names, so that
// argument and this list have to change together. The other media names in the table (flake.png,
// dot.png, mask.png) are not listed here, so MakeMediaFolder writes no file for them.
const std::vector<const char*>& SequenceFiles() {
  // A static local, because the function returns a reference: the vector is made on the first call
  // and lives until the program exits.
  static const std::vector<const char*> files = {"spark_01.png", "spark_02.png", "spark_03.png",
                                                 "spark_04.png", "spark_05.png"};
  return files;
}

namespace {

// A scene of the list again, on another host (the scalar paths, say).
Scene Variant(const std::vector<Scene>& list, const char* of, const char* name, HostSetup host) {
  // The list may be the very vector the caller is about to append to. That works because the copy
  // is complete and returned by value before push_back can move the elements.
  for (const Scene& scene : list) {
    // Names are compared as text, not as pointers, and the first match wins, so a base scene's
    // name has to be unique in the list.
    if (std::strcmp(scene.name, of) == 0) {
      // Types, settings, commands and keys all come from the base; only the name and the host are
      // replaced below. A change to the base scene's settings therefore reaches its variants
      // without further edits.
      Scene variant = scene;
      variant.name = name;
      // The host is replaced whole, not merged: a field the caller leaves out takes HostSetup's
      // default, not the base scene's value. A base with seed 3 needs .seed = 3 in the variant's
      // host too, or the two runs start from different random streams.
      variant.host = host;
      return variant;
    }
  }
  // With no match the result carries only the new name; the base's contents and the given host are
  // both absent. Renaming a base scene therefore means changing the name passed here as well.
  return Scene{.name = name};
}

// Each object gets its settings, then commands, then track keys, in list order, so path points are
// added as written. With Slot::kBits a 1 reaches the property as the integer 1, not as 1.0f, whose
// bits are 0x3f800000; with Slot::kByte only the slot's first byte is written and the rest stays
// zero. A command passes its text if it has one, otherwise its three numbers, hence the nullptr in
// each kAddPoint. The designated initializers must keep the order in which the members are
// declared.
std::vector<Scene> MakeScenes() {
  // Frame-unit positions, degrees, frames; flags as integer bits.
  std::vector<Scene> scenes = {
      {.name = "path-particles-tracks",
       .shapeType = kPathShapeName,
       .effectType = kParticleEffectName,
       .host = {.backdrop = Backdrop::kDark},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.45f}, {kEmissionAngle, 20.0f},
                         {kSpreadAngle, 35.0f}, {kOrdered, 1, Slot::kBits}, {kCount, 7}},
       .shapeCommands = {{kAddPoint, nullptr, {-0.35f, 0.2f, 0}},
                         {kAddPoint, nullptr, {-0.1f, -0.25f, 0}},
                         {kAddPoint, nullptr, {0.15f, 0.1f, 0}},
                         {kAddPoint, nullptr, {0.33f, -0.2f, 0}}},
       .shapeKeys = {{kPositionTrack, 0.0f, {0, 0, 0, 0, 0, 0}},
                     {kPositionTrack, 1.0f, {0.05f, 0.1f, 0, 0, 0.5f, -0.5f}},
                     {kPositionTrack, 2.4f, {-0.1f, 0.03f, 0, 0, 0, 0}}},
       .effectSettings = {{kLifetime, 45}, {kLifetimeVariation, 20}, {kLimit, 400},
                          {kParticlesPerEmission, 3}, {kFramesBetweenEmissions, 1},
                          {kSize, 18}, {kSizeVariation, 60}, {kSpeed, 30}, {kSpeedVariation, 40},
                          {kGravity, 7.5f}, {kSpin, 3.3f}, {kSpinVariation, 45}},
       .effectKeys = {{kSizeOverLife, 0.0f, {0.3f}}, {kSizeOverLife, 0.4f, {1.2f}},
                      {kSizeOverLife, 1.0f, {0.1f}}, {kVelocityOverLife, 0.0f, {1.0f}},
                      {kVelocityOverLife, 1.0f, {0.35f}}, {kRateTrack, 0.0f, {40.0f}},
                      {kRateTrack, 1.5f, {90.0f}}, {kSpinOverLife, 0.5f, {2.0f}}}},

      {.name = "point-sprites-sway",
       .shapeType = kPointShapeName,
       .effectType = kSpriteParticleEffectName,
       .host = {.renderMode = 3, .backdrop = Backdrop::kDark, .seed = 7},
       .shapeSettings = {{kPositionX, 0.3f}, {kPositionY, 0.8f}, {kEmissionAngle, 10.0f},
                         {kSpreadAngle, 50.0f}, {kCount, 5}},
       .effectSettings = {{kLifetime, 50}, {kLimit, 300}, {kParticlesPerEmission, 2},
                          {kSize, 40}, {kSizeVariation, 30}, {kSpeed, 45}, {kSwayHalfPeriod, 12},
                          {kSwayAmplitude, 6}, {kSwayAmplitudeVariation, 40}, {kSwayJitter, 0.3f},
                          {kSpin, 4}, {kSpinVariation, 70},
                          {kRandomSpinDirection, 1, Slot::kByte}, {kCentered, 0, Slot::kBits}},
       .effectCommands = {{kAddImage, "flake.png"}, {kAddImage, "dot.png"}},
       .effectKeys = {{kColorOverLife, 0.0f, {1.0f, 0.6f, 0.2f, 0.9f}},
                      {kColorOverLife, 1.0f, {0.2f, 0.4f, 1.0f, 0.3f}},
                      {kSwayOverLife, 0.3f, {1.5f}}, {kAngleOverLife, 0.7f, {30.0f}}}},

      {.name = "rect-outline-edges-sse",
       .shapeType = kRectShapeName,
       .effectType = kParticleEffectName,
       .host = {.seed = 3},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.12f}, {kEmissionAngle, 180.0f},
                         {kSpreadAngle, 20.0f}, {kWidth, 0.7f}, {kHeight, 0.1f},
                         {kOutline, 1, Slot::kBits}, {kColumns, 6}, {kRows, 2}},
       .effectSettings = {{kLifetime, 70}, {kLimit, 500}, {kParticlesPerEmission, 4},
                          {kSize, 12}, {kSpeed, 35}, {kGravity, 20}, {kBounce, 0.6f},
                          {kEdgeInteraction, 1, Slot::kBits}}},

      {.name = "mask-sequence-edges-sse",
       .shapeType = kMaskShapeName,
       .effectType = kSpriteParticleEffectName,
       .host = {.width = 200, .height = 100, .seed = 11},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.3f}, {kWidth, 0.8f},
                         {kHeight, 0.4f}, {kSpreadAngle, 25.0f}},
       .shapeCommands = {{kSetFileName, "mask.png"}},
       .effectSettings = {{kLifetime, 60}, {kLimit, 600}, {kParticlesPerEmission, 3},
                          {kSize, 22}, {kSpeed, 28}, {kGravity, 12}, {kSequenceCycle, 20},
                          {kEdgeInteraction, 1, Slot::kBits}, {kKernelOrientation, 1, Slot::kBits}},
       .effectCommands = {{kLoadSequence, "spark_01.png"}},
       .effectKeys = {{kSizeTrack, 0.0f, {14.0f}}, {kSizeTrack, 2.0f, {30.0f}},
                      {kGravityOverLife, 0.0f, {0.5f}}, {kGravityOverLife, 1.0f, {1.5f}}}},

      {.name = "circle-count-track-additive",
       .shapeType = kCircleShapeName,
       .effectType = kParticleEffectName,
       .host = {.width = 120, .height = 200, .renderMode = 1, .backdrop = Backdrop::kDark,
                .seed = 5},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.5f}, {kRadius, 0.25f},
                         {kCount, 9}, {kOrdered, 1, Slot::kBits}, {kSpreadAngle, 5.0f}},
       .shapeKeys = {{kCountTrack, 0.0f, {3.0f}}, {kCountTrack, 2.0f, {16.0f}},
                     {kPositionTrack, 0.0f, {-0.1f, 0, 0, 0, 0, 0}},
                     {kPositionTrack, 1.2f, {0.1f, 0.05f, 0, 0, 0, 0}}},
       .effectSettings = {{kLifetime, 40}, {kLifetimeVariation, 35}, {kLimit, 800},
                          {kParticlesPerEmission, 5}, {kSize, 25}, {kSpeed, 15},
                          {kAdditive, 1, Slot::kBits}, {kCentered, 1, Slot::kBits}},
       .effectKeys = {{kLimitTrack, 0.0f, {120.0f}}, {kLimitTrack, 2.0f, {400.0f}},
                      {kLifetimeTrack, 1.0f, {30.0f}}, {kSpeedVariationTrack, 0.5f, {60.0f}}}},

      {.name = "circle-large-sprites-edges",
       .shapeType = kCircleShapeName,
       .effectType = kSpriteParticleEffectName,
       .host = {.quality = 2, .seed = 9},
       .shapeSettings = {{kPositionX, 0.4f}, {kPositionY, 0.2f}, {kRadius, 0.08f},
                         {kEmissionAngle, 200.0f}, {kSpreadAngle, 40.0f}},
       .effectSettings = {{kLifetime, 80}, {kLimit, 700}, {kParticlesPerEmission, 2},
                          {kSize, 90}, {kSizeVariation, 20}, {kSpeed, 22}, {kGravity, 15},
                          {kEdgeInteraction, 1, Slot::kBits}, {kPreroll, 10}},
       .effectCommands = {{kAddImage, "flake.png"}},
       .effectKeys = {{kSizeVariationTrack, 0.0f, {10.0f}}, {kSizeVariationTrack, 2.0f, {80.0f}},
                      {kSwayHalfPeriodOverLife, 0.5f, {0.5f}}}},

      {.name = "path-trails-floor-tracks",
       .shapeType = kPathShapeName,
       .effectType = kTrailEffectName,
       .host = {.backdrop = Backdrop::kDark, .seed = 13},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.6f}, {kEmissionAngle, 10.0f},
                         {kSpreadAngle, 40.0f}},
       .shapeCommands = {{kAddPoint, nullptr, {-0.3f, 0.1f, 0}}, {kAddPoint, nullptr, {0.3f, -0.1f, 0}}},
       .effectSettings = {{kLifetime, 45}, {kLimit, 200}, {kParticlesPerEmission, 2},
                          {kFramesBetweenEmissions, 1}, {kTrailWidth, 14}, {kSizeVariation, 40},
                          {kSpeed, 60}, {kSpeedVariation, 30}, {kGravity, 12}, {kBounce, 0.7f},
                          {kTrailLength, 24}, {kTailWidth, 0.1f}, {kTailAlpha, 0.2f}, {kFeather, 2.5f},
                          {kAdditive, 0, Slot::kBits}, {kPreroll, 15}},
       .effectKeys = {{kColorOverLife, 0.0f, {255, 220, 120, 255}}, {kColorOverLife, 1.0f, {255, 60, 20, 128}},
                      {kWidthOverTrail, 0.0f, {1.0f}}, {kWidthOverTrail, 0.3f, {1.6f}},
                      {kColorOverTrail, 0.5f, {255, 128, 255, 200}}, {kVelocityOverLife, 0.5f, {0.7f}},
                      {kRateTrack, 0.0f, {30.0f}}, {kRateTrack, 1.5f, {70.0f}}}},

      {.name = "point-sparks-edges-split",
       .shapeType = kPointShapeName,
       .effectType = kSparkEffectName,
       .host = {.renderMode = 3, .seed = 17},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.1f}, {kEmissionAngle, 170.0f},
                         {kSpreadAngle, 50.0f}},
       .effectSettings = {{kLifetime, 50}, {kLimit, 900}, {kParticlesPerEmission, 4},
                          {kSparkWidth, 6}, {kSpeed, 300}, {kSpeedVariation, 60}, {kGravity, 30},
                          {kDrag, 3}, {kRestitution, 0.45f}, {kStretch, 2}, {kMinLength, 3},
                          {kTailWidth, 0.2f}, {kTailAlpha, 0.1f}, {kFeather, 1.5f}, {kSplitCount, 3},
                          {kEdgeInteraction, 1, Slot::kBits}, {kPreroll, 20}},
       .effectKeys = {{kColorOverLife, 0.0f, {255, 255, 220, 255}}, {kColorOverLife, 1.0f, {255, 90, 10, 255}},
                      {kColorOverStreak, 0.4f, {255, 255, 160, 255}},
                      {kColorOverStreak, 1.0f, {255, 120, 40, 255}}, {kSizeOverLife, 1.0f, {0.4f}},
                      {kGravityOverLife, 0.0f, {0.5f}}}},

      {.name = "point-trails-bursts-flash-glow",
       .shapeType = kPointShapeName,
       .effectType = kTrailEffectName,
       .host = {.backdrop = Backdrop::kDark, .seed = 31},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.95f}, {kEmissionAngle, 0.0f}, {kSpreadAngle, 25.0f}},
       .effectSettings = {{kLifetime, 22}, {kLimit, 900}, {kFramesBetweenEmissions, 6}, {kTrailWidth, 5},
                          {kSpeed, 200}, {kGravity, 10}, {kTrailLength, 10}, {kBurstCount, 24},
                          {kBurstGenerations, 2}, {kBurstSpeed, 60}, {kBurstSpeedVariation, 30},
                          {kBurstInherit, 0.3f}, {kBurstLifetime, 14}, {kBurstSize, 3}, {kBurstGlow, 12},
                          {kBurstFlash, 60}, {kBurstSphere, 1, Slot::kBits}},
       .effectKeys = {{kColorOverLife, 0.0f, {255, 230, 180, 255}}, {kBurstColorOverLife, 0.0f, {255, 255, 230, 255}},
                      {kBurstColorOverLife, 1.0f, {255, 60, 160, 0}}, {kBurstSizeOverLife, 1.0f, {0.3f}},
                      {kBurstVelocityOverLife, 1.0f, {0.4f}}}},

      {.name = "point-sparks-bounce-bursts",
       .shapeType = kPointShapeName,
       .effectType = kSparkEffectName,
       .host = {.seed = 37},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.2f}, {kEmissionAngle, 180.0f}, {kSpreadAngle, 30.0f}},
       .effectSettings = {{kLifetime, 60}, {kLimit, 900}, {kParticlesPerEmission, 2}, {kSpeed, 150},
                          {kGravity, 20}, {kRestitution, 0.4f}, {kBurstCount, 5}, {kBurstSpread, 50},
                          {kBurstSpeed, 40}, {kBurstInherit, 0.6f}, {kBurstLifetime, 12}, {kBurstSize, 2},
                          {kBurstOnDeath, 0, Slot::kBits}, {kBurstOnBounce, 1, Slot::kBits}},
       .effectKeys = {{kBurstColorOverLife, 0.0f, {200, 220, 255, 255}}}},

      {.name = "point-smoke-sprites-wind",
       .shapeType = kPointShapeName,
       .effectType = kSmokeEffectName,
       .host = {.backdrop = Backdrop::kDark, .seed = 19},
       .shapeSettings = {{kPositionX, 0.4f}, {kPositionY, 0.9f}, {kEmissionAngle, 0.0f}, {kSpreadAngle, 25.0f}},
       .effectSettings = {{kLifetime, 55}, {kLimit, 300}, {kParticlesPerEmission, 2}, {kSize, 90},
                          {kSizeVariation, 40}, {kGrowth, 2.5f}, {kSpeed, 12}, {kSpin, 6}, {kSpinVariation, 80},
                          {kTurbulence, 35}, {kNoiseScale, 120}, {kNoiseSpeed, 0.7f}, {kWindX, 6},
                          {kWindY, -1}, {kBuoyancy, 2.5f}, {kDrag, 4}, {kDensity, 0.45f}, {kPreroll, 25}},
       .effectCommands = {{kAddImage, "flake.png"}},
       .effectKeys = {{kColorOverLife, 0.0f, {200, 200, 210, 255}}, {kColorOverLife, 1.0f, {90, 90, 100, 128}},
                      {kSizeOverLife, 0.5f, {1.3f}}, {kSpinOverLife, 1.0f, {0.2f}},
                      {kRateTrack, 0.0f, {30.0f}}, {kRateTrack, 2.0f, {60.0f}},
                      {kTurbulenceTrack, 0.0f, {0.3f}}, {kTurbulenceTrack, 2.0f, {1.8f}},
                      {kWindXTrack, 1.0f, {-0.5f}}, {kWindYTrack, 0.5f, {2.0f}}}},

      {.name = "rect-smoke-puffs-turbulence",
       .shapeType = kRectShapeName,
       .effectType = kSmokeEffectName,
       .host = {.renderMode = 3, .seed = 23},
       .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.7f}, {kWidth, 0.6f}, {kHeight, 0.1f}},
       .effectSettings = {{kLifetime, 40}, {kLimit, 500}, {kParticlesPerEmission, 5}, {kSize, 70},
                          {kTurbulence, 60}, {kNoiseScale, 80}, {kNoiseSpeed, 1.3f}, {kBuoyancy, -0.5f},
                          {kDensity, 0.6f}, {kAdditive, 1, Slot::kBits}},
       .effectKeys = {{kColorOverLife, 0.0f, {255, 180, 90, 255}}, {kColorOverLife, 1.0f, {120, 40, 20, 60}}}},

      {.name = "rect-flares-rays-ghosts",
       .shapeType = kRectShapeName,
       .effectType = kFlareEffectName,
       .host = {.backdrop = Backdrop::kDark, .seed = 29},
       .shapeSettings = {{kPositionX, 0.45f}, {kPositionY, 0.4f}, {kWidth, 0.7f}, {kHeight, 0.5f},
                         {kSpreadAngle, 180.0f}},
       .effectSettings = {{kLifetime, 45}, {kLimit, 200}, {kParticlesPerEmission, 2}, {kCoreSize, 5},
                          {kHaloSize, 35}, {kFalloff, 1.7f}, {kRays, 6}, {kRayLength, 50}, {kRayWidth, 3},
                          {kRayAngle, 15}, {kRaySpin, 20}, {kFeather, 1.5f}, {kFlicker, 0.6f},
                          {kFlickerFrequency, 3.5f}, {kLensGhosts, 3}, {kGhostSpacing, 0.5f}, {kGhostSize, 18},
                          {kGhostGrowth, 1.6f}, {kGhostAlpha, 0.3f}, {kSpeed, 20}, {kGravity, 3}, {kPreroll, 30}},
       .effectKeys = {{kColorOverLife, 0.0f, {255, 240, 200, 255}}, {kColorOverLife, 1.0f, {255, 120, 60, 200}},
                      {kSizeOverLife, 0.0f, {0.4f}}, {kSizeOverLife, 0.3f, {1.2f}},
                      {kSizeTrack, 0.0f, {0.7f}}, {kSizeTrack, 2.0f, {1.4f}}}},
  };
  // The scalar edge filter and pixel paths, and drawing without smoothing.
  scenes.push_back(Variant(scenes, "rect-outline-edges-sse", "rect-outline-edges-scalar",
                           {.simdLevel = 0, .seed = 3}));
  // Size and seed repeat the base scene's, so that the smaller frame and the random stream stay
  // the same; simdLevel and renderMode are what this host sets anew. The driver does not compare a
  // variant with its base: each scene's hashes are printed under its own name, and a difference
  // between the two scenes is no failure.
  scenes.push_back(Variant(scenes, "mask-sequence-edges-sse", "mask-sequence-edges-scalar-nearest",
                           {.width = 200, .height = 100, .simdLevel = 0, .renderMode = 0, .seed = 11}));
  // The drawn looks on pixels shown twice as wide as high, and half.
  scenes.push_back(Variant(scenes, "rect-flares-rays-ghosts", "rect-flares-wide-pixels",
                           {.backdrop = Backdrop::kDark, .seed = 29, .pixelAspect = 2.0f}));
  // Backdrop and seed are the base's, which leaves pixelAspect as the only change. The search runs
  // over everything already in the vector, so a base has to be added before its variants.
  scenes.push_back(Variant(scenes, "path-trails-floor-tracks", "path-trails-tall-pixels",
                           {.backdrop = Backdrop::kDark, .seed = 13, .pixelAspect = 0.5f}));
  // The base sets renderMode 3 and seed 17 and no backdrop, and so does this host. The 20 preroll
  // frames and the edge interaction need no repeating, since they are effect settings and come
  // with the copy.
  scenes.push_back(Variant(scenes, "point-sparks-edges-split", "point-sparks-wide-pixels",
                           {.renderMode = 3, .seed = 17, .pixelAspect = 2.0f}));
  // Thirteen scenes written out and five variants make 18. Their order here is the order in which
  // they run and print, so two outputs can only be compared when both drivers were built with the
  // same table.
  return scenes;
}

}  // namespace

// The driver looks through this table for each effect type the module lists and makes a default
// scene only for those not found. Shape types get no such check: they are only printed by name, so
// a new shape runs only once a scene here uses it.
const std::vector<Scene>& Scenes() {
  // Built on the first call and kept to the end of the program. The driver calls this again for
  // each effect type, and those calls return the same table without building it anew.
  static const std::vector<Scene> scenes = MakeScenes();
  return scenes;
}

// The effect gets no settings, commands or keys, so it runs on its type's own defaults, born from
// a point in the middle of the frame. effectType must not be null, as it is appended to a string;
// the driver drops null names when it collects the types.
Scene DefaultScene(const char* effectType) {
  // The names outlive the scenes made from them.
  static std::list<std::string> names;
  // A list keeps its elements in place as it grows. In a vector, growth could move the strings and
  // leave earlier scenes with dangling name pointers. Each call adds an entry, even for a type
  // seen before.
  names.push_back(std::string("point-defaults-") + effectType);
  // back() is the string just added, so the push has to come first. effectType is stored as the
  // caller's pointer, not copied: the driver passes text from gEffectTypes, which no longer
  // changes once the types are collected.
  return Scene{.name = names.back().c_str(),
               .shapeType = kPointShapeName,
               .effectType = effectType,
               .host = {.seed = 19},
               .shapeSettings = {{kPositionX, 0.5f}, {kPositionY, 0.5f}}};
}

}  // namespace motes_driver
