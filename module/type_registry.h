// The fixed registry: two ordered lists of type names, each with the
// constructor that builds an object of that type.
#pragma once

#include <cstdint>
#include <span>

namespace motes {

// Builds an object of one type with (host context, owner) and returns its
// primary interface, or null. Types not built in this module have none.
using TypeConstructor = void* (*)(void* hostContext, void* owner);

struct RegisteredType {
  const char* name;
  TypeConstructor construct;
};

// In registration order: PathShape, PointShape, RectShape, MaskShape,
// CircleShape.
std::span<const RegisteredType> ShapeTypes();
// In registration order: SpriteParticleEffect, a further type,
// ParticleEffect, three further types.
std::span<const RegisteredType> EffectTypes();

// The first entry whose name equals typeName exactly, or null.
const RegisteredType* FindType(std::span<const RegisteredType> types, const char* typeName);

}  // namespace motes
