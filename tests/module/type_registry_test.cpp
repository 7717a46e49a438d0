/*
 * Checks that the shape and effect registries list their types in a fixed order, and that FindType
 * returns the registry's own entry for an exact name and null otherwise.
 */
#include "module/type_registry.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "motes/keys.h"

namespace motes {
namespace {

std::vector<std::string> Names(std::span<const RegisteredType> types) {
  std::vector<std::string> names;
  for (const RegisteredType& t : types) names.emplace_back(t.name);
  return names;
}

TEST(TypeRegistryTest, FamiliesInRegistrationOrder) {
  EXPECT_EQ(Names(ShapeTypes()), (std::vector<std::string>{kPathShapeName, kPointShapeName, kRectShapeName,
                                                           kMaskShapeName, kCircleShapeName}));
  const std::vector<std::string> effects = Names(EffectTypes());
  // Guards the indexing below.
  ASSERT_EQ(effects.size(), 6u);
  EXPECT_EQ(effects[0], kSpriteParticleEffectName);
  EXPECT_EQ(effects[2], kParticleEffectName);
}

TEST(TypeRegistryTest, FindTypeMatchesExactNamesOnly) {
  const RegisteredType* circle = FindType(ShapeTypes(), "CircleShape");
  ASSERT_NE(circle, nullptr);
  // Compares addresses, not names: the lookup must point into the table, and ShapeTypes must refer
  // to the same storage on each call.
  EXPECT_EQ(circle, &ShapeTypes()[4]);
  EXPECT_EQ(FindType(ShapeTypes(), "Circle"), nullptr);
  // Together with "Circle" above, this rules out prefix matching in either direction.
  EXPECT_EQ(FindType(ShapeTypes(), "CircleShapes"), nullptr);
  EXPECT_EQ(FindType(ShapeTypes(), "circleShape"), nullptr);
  EXPECT_EQ(FindType(ShapeTypes(), nullptr), nullptr);
  EXPECT_EQ(FindType(EffectTypes(), "CircleShape"), nullptr);
  EXPECT_EQ(FindType(EffectTypes(), "ParticleEffect"), &EffectTypes()[2]);
}

}  // namespace
}  // namespace motes
