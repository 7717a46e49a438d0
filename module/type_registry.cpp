/*
 * Ties the type names to constructors in two constant tables and searches them by name. Each
 * constructor is a template instance that builds the guarded form of one type and returns it
 * through its interface pointer. The tables have static storage, so the spans and entry pointers
 * handed out stay valid while the module is loaded.
 */
#include "module/type_registry.h"

#include <new>

#include "effects/flare_effect.h"
#include "effects/particle_effect.h"
#include "effects/smoke_effect.h"
#include "effects/spark_effect.h"
#include "effects/sprite_particle_effect.h"
#include "effects/trail_effect.h"
#include "model/guarded_effect.h"
#include "model/guarded_shape.h"
#include "motes/emitter_shape.h"
#include "motes/keys.h"
#include "shapes/circle_shape.h"
#include "shapes/mask_shape.h"
#include "shapes/path_shape.h"
#include "shapes/point_shape.h"
#include "shapes/rect_shape.h"

namespace motes {
namespace {

// The objects handed to the host are the guarded forms of the types: every
// operation the host calls catches what its body throws. Allocation failure
// gives null; nothing escapes the module.
template <class T, class Interface>
void* Construct(void* hostContext, void* owner) {
  // The cast to Interface has to come before the cast to void*: a base class need not sit at the
  // object's own address, and the receiver can only cast back to the type the void* was made from.
  // The nothrow form covers only the allocation; an exception from the constructor is left to
  // Guarded.
  return Guarded(static_cast<void*>(nullptr),
                 [&] { return static_cast<void*>(static_cast<Interface*>(new (std::nothrow) T(hostContext, owner))); });
}
template <class Shape>
constexpr TypeConstructor kShape = &Construct<GuardedShape<Shape>, EmitterShape>;
template <class Effect>
constexpr TypeConstructor kEffect = &Construct<GuardedEffect<Effect>, EffectObject>;

// Entries are announced from front to back, so reordering them changes the order the host sees.
constexpr RegisteredType kShapeTypes[] = {
    {kPathShapeName, kShape<PathShape>}, {kPointShapeName, kShape<PointShape>},   {kRectShapeName, kShape<RectShape>},
    {kMaskShapeName, kShape<MaskShape>}, {kCircleShapeName, kShape<CircleShape>},
};

constexpr RegisteredType kEffectTypes[] = {
    {kSpriteParticleEffectName, kEffect<SpriteParticleEffect>},
    {kTrailEffectName, kEffect<TrailEffect>},
    {kParticleEffectName, kEffect<ParticleEffect>},
    {kSparkEffectName, kEffect<SparkEffect>},
    {kSmokeEffectName, kEffect<SmokeEffect>},
    {kFlareEffectName, kEffect<FlareEffect>},
};

}  // namespace

std::span<const RegisteredType> ShapeTypes() { return kShapeTypes; }
std::span<const RegisteredType> EffectTypes() { return kEffectTypes; }

const RegisteredType* FindType(std::span<const RegisteredType> types, const char* typeName) {
  if (typeName == nullptr) return nullptr;
  for (const RegisteredType& t : types) {
    if (IsKey(typeName, t.name)) return &t;
  }
  return nullptr;
}

}  // namespace motes
