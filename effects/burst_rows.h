// The settings of a burst, as property rows shared by every type whose
// particles burst (ParticleEffect, TrailEffect, SparkEffect): a particle
// that ends, or first bounces, gives birth to burstCount children of the
// same effect where it is. The rows are set, read, saved and loaded like
// the type's own, in their own element (kBurstElement) after the rest of
// the object, in this order.
#pragma once

#include "effects/effect_constants.h"
#include "effects/effect_tables.h"
#include "motes/keys.h"

namespace motes {

inline constexpr PropertyRow kBurstRows[] = {
    {kBurstCount, Param::BurstCount, Storage::kBounded, DocForm::kInt, DocForm::kFloat, 0.0f, 0,
     effect_constants::kBurstCountMax},
    {kBurstOnDeath, Param::BurstOnDeath, Storage::kFlag, DocForm::kInt, DocForm::kInt, 1.0f},
    {kBurstOnBounce, Param::BurstOnBounce, Storage::kFlag, DocForm::kInt, DocForm::kInt, 0.0f},
    {kBurstGenerations, Param::BurstGenerations, Storage::kBounded, DocForm::kInt, DocForm::kFloat, 1.0f, 1,
     effect_constants::kBurstGenerationsMax},
    {kBurstSpread, Param::BurstSpread, Storage::kFloat, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kBurstSpreadDefault},
    {kBurstAngle, Param::BurstAngle, Storage::kFloat, DocForm::kFloat, DocForm::kFloat, 0.0f},
    {kBurstSphere, Param::BurstSphere, Storage::kFlag, DocForm::kInt, DocForm::kInt, 0.0f},
    {kBurstSpeed, Param::BurstSpeed, Storage::kPerFrame, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kBurstSpeedDefault},
    {kBurstSpeedVariation, Param::BurstSpeedVariation, Storage::kFloat, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kVariationDefault},
    {kBurstInherit, Param::BurstInherit, Storage::kFloat, DocForm::kFloat, DocForm::kFloat, 0.0f},
    {kBurstLifetime, Param::BurstLifetime, Storage::kInteger, DocForm::kInt, DocForm::kFloat,
     effect_constants::kBurstLifetimeDefault},
    {kBurstLifetimeVariation, Param::BurstLifetimeVariation, Storage::kFloat, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kVariationDefault},
    {kBurstSize, Param::BurstSize, Storage::kFloat, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kBurstSizeDefault},
    {kBurstSizeVariation, Param::BurstSizeVariation, Storage::kFloat, DocForm::kFloat, DocForm::kFloat,
     effect_constants::kVariationDefault},
    {kBurstGlow, Param::BurstGlow, Storage::kFloat, DocForm::kFloat, DocForm::kFloat, 0.0f},
    {kBurstFlash, Param::BurstFlash, Storage::kFloat, DocForm::kFloat, DocForm::kFloat, 0.0f},
};

// A type's table with the burst rows.
constexpr EffectTypeTable WithBursts(EffectTypeTable table) {
  table.bursts = kBurstRows;
  return table;
}

}  // namespace motes
