// The settings of a burst, as property rows shared by every type whose
// particles burst (ParticleEffect, TrailEffect, SparkEffect): a particle
// that ends, or first bounces, gives birth to burstCount children of the
// same effect where it is. The rows are set, read, saved and loaded like
// the type's own, in their own element (kBurstElement) after the rest of
// the object, in this order. Only burstSize says something different for
// the types drawn as strokes (their children's width at the head).
#pragma once

#include <array>

#include "effects/effect_constants.h"
#include "effects/effect_rows.h"
#include "effects/effect_tables.h"
#include "motes/keys.h"

namespace motes {

namespace burst_rows_detail {

namespace ec = effect_constants;
using effect_rows::kPercent;
using effect_rows::kTimesRateUnit;
using effect_rows::kWidthUnit;

constexpr std::array<PropertyRow, 16> BurstRows(const KeyMeaning& size) {
  return {
      BoundedRow(kBurstCount, Param::BurstCount, 0.0f, 0, ec::kBurstCountMax,
                 Means("particles",
                       "a particle that bursts gives birth to this many children of the same effect "
                       "where it is (0: no bursts); the children count against limit")
                     .From(0, "read as 0")
                     .To(1024, "read as 1024")),
      Row(kBurstOnDeath, Param::BurstOnDeath, Storage::kFlag, 1.0f,
          Means("", "1: a particle bursts where its life ends")),
      Row(kBurstOnBounce, Param::BurstOnBounce, Storage::kFlag, 0.0f,
          Means("",
                "1: a particle bursts where it first bounces (the floor, the edges of the picture) and ends "
                "there")),
      BoundedRow(kBurstGenerations, Param::BurstGenerations, 1.0f, 1, ec::kBurstGenerationsMax,
                 Means("generations",
                       "how deep bursts go: 1, only the particles born of the emitter burst; 2, "
                       "their children burst too (once each), and so on")
                     .From(1, "read as 1")
                     .To(4, "read as 4")),
      Row(kBurstSpread, Param::BurstSpread, Storage::kFloat, ec::kBurstSpreadDefault,
          Means("degrees",
                "children fly off within this angle to either side of the middle of their fan "
                "(burstAngle), evenly spread (180: all round)")
              .From(0, "a negative spread mirrors the fan")
              .To(180, "past 180 the fan goes round more than once")),
      Row(kBurstAngle, Param::BurstAngle, Storage::kFloat, 0.0f,
          Means("degrees",
                "the middle of the children's fan, clockwise from the parent's direction of motion (0: "
                "on the way it went; 180: back the way it came, as the splash of a falling drop)")),
      Row(kBurstSphere, Param::BurstSphere, Storage::kFlag, 0.0f,
          Means("",
                "1: children fly out as from a sphere seen from the side (a firework shell): the ring fills "
                "to a disc; 0: a flat ring")),
      Row(kBurstSpeed, Param::BurstSpeed, Storage::kPerFrame, ec::kBurstSpeedDefault,
          Means(kTimesRateUnit, "the children's speed, before burstSpeedVariation")),
      Row(kBurstSpeedVariation, Param::BurstSpeedVariation, Storage::kFloat, ec::kVariationDefault,
          Means(kPercent, "each child's speed is up to this much larger, at random")),
      Row(kBurstInherit, Param::BurstInherit, Storage::kFloat, 0.0f,
          Means("factor",
                "the share of the parent's velocity (after its bounce) added to every child's: 0 a "
                "burst in place, 1 the children carry on with the parent")),
      Row(kBurstLifetime, Param::BurstLifetime, Storage::kInteger, ec::kBurstLifetimeDefault,
          Means("frames", "how long the children live, before burstLifetimeVariation")
              .From(1, "children of no life end in their first frame")),
      Row(kBurstLifetimeVariation, Param::BurstLifetimeVariation, Storage::kFloat, ec::kVariationDefault,
          Means(kPercent, "each child's lifetime is up to this much longer, at random")),
      Row(kBurstSize, Param::BurstSize, Storage::kFloat, ec::kBurstSizeDefault, size),
      Row(kBurstSizeVariation, Param::BurstSizeVariation, Storage::kFloat, ec::kVariationDefault,
          Means(kPercent, "each child's size is up to this much larger, at random")),
      Row(kBurstGlow, Param::BurstGlow, Storage::kFloat, 0.0f,
          Means(kWidthUnit,
                "a soft glow round every child in its colour, out to this radius (0: none); it "
                "follows burstSizeOverLife")
              .From(0, "below 0 there is no glow")),
      Row(kBurstFlash, Param::BurstFlash, Storage::kFloat, 0.0f,
          Means(kWidthUnit,
                "a flash of light where a particle bursts, of this radius, fading over a quarter of a "
                "second (0: none); it is one more child, in the children's first colour whitened")
              .From(0, "below 0 there is no flash")),
  };
}

}  // namespace burst_rows_detail

// The rows of a type whose particles are drawn as sprites, and of the types
// drawn as strokes.
inline constexpr std::array<PropertyRow, 16> kBurstRows =
    burst_rows_detail::BurstRows(Means(effect_rows::kWidthUnit, "the children's size, before burstSizeVariation")
                                     .AboveZero("a child of size 0 or below is not drawn"));
inline constexpr std::array<PropertyRow, 16> kStrokeBurstRows = burst_rows_detail::BurstRows(
    Means(effect_rows::kWidthUnit, "the children's width at the head, before burstSizeVariation")
        .AboveZero("a child of width 0 or below is not drawn"));

inline constexpr KeyFacts kBurstElementFacts = ElementFactsOf(
    kBurstElement,
    "the burst: the children a particle gives birth to where it ends or first bounces, drawn by the same effect",
    "Bursts");

// A type's table with the burst rows.
constexpr EffectTypeTable WithBursts(EffectTypeTable table, const std::array<PropertyRow, 16>& rows = kBurstRows) {
  table.bursts = rows;
  return table;
}

}  // namespace motes
