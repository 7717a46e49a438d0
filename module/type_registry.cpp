#include "module/type_registry.h"

#include <cstring>
#include <new>

#include "model/emitter_shape.h"
#include "model/keys.h"
#include "shapes/circle_shape.h"
#include "shapes/mask_shape.h"
#include "shapes/path_shape.h"
#include "shapes/point_shape.h"
#include "shapes/rect_shape.h"

namespace motes {
namespace {

// Allocation failure gives null; nothing escapes the module.
template <class T, class Interface>
void* Construct(void* hostContext, void* owner) {
  try {
    return static_cast<Interface*>(new (std::nothrow) T(hostContext, owner));
  } catch (...) {
    return nullptr;
  }
}

constexpr RegisteredType kShapeTypes[] = {
    {kPathShapeName, &Construct<PathShape, EmitterShape>},
    {kPointShapeName, &Construct<PointShape, EmitterShape>},
    {kRectShapeName, &Construct<RectShape, EmitterShape>},
    {kMaskShapeName, &Construct<MaskShape, EmitterShape>},
    {kCircleShapeName, &Construct<CircleShape, EmitterShape>},
};

// The further effect types hold their registry places; this module does
// not build them, so their factory answers null.
constexpr RegisteredType kEffectTypes[] = {
    {kSpriteParticleEffectName, nullptr},
    {kTrailEffectName, nullptr},
    {kParticleEffectName, nullptr},
    {kSparkEffectName, nullptr},
    {kSmokeEffectName, nullptr},
    {kFlareEffectName, nullptr},
};

}  // namespace

std::span<const RegisteredType> ShapeTypes() { return kShapeTypes; }
std::span<const RegisteredType> EffectTypes() { return kEffectTypes; }

const RegisteredType* FindType(std::span<const RegisteredType> types, const char* typeName) {
  if (typeName == nullptr) return nullptr;
  for (const RegisteredType& t : types) {
    if (std::strcmp(t.name, typeName) == 0) return &t;
  }
  return nullptr;
}

}  // namespace motes
