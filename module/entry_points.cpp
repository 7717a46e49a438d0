/*
 * Exports the C functions through which a host enumerates the shape and effect types and creates
 * objects by name, each enumeration handing out the create function that searches the same table.
 */
#include "motes/entry_points.h"

#include "model/boundary_guard.h"
#include "module/type_registry.h"

namespace {

int32_t Announce(std::span<const motes::RegisteredType> types, TypeRegistrar registrar, ObjectFactory factory) {
  // A null registrar is refused up front, because calling it would not raise a C++ exception the
  // guard could stop.
  if (registrar == nullptr) return MOTES_E_FAIL;
  // The registrar is the host's; whatever it throws stops here.
  return motes::Guarded(MOTES_E_FAIL, [&] {
    for (const motes::RegisteredType& t : types) registrar(t.name, factory);
    return int32_t{0};
  });
}

void* Create(std::span<const motes::RegisteredType> types, void* hostContext, const char* typeName, void* owner) {
  if (hostContext == nullptr || typeName == nullptr || owner == nullptr) return nullptr;
  const motes::RegisteredType* type = motes::FindType(types, typeName);
  // An unknown name and a listed type without a constructor both give null, so a name can be
  // announced that cannot be built here.
  if (type == nullptr || type->construct == nullptr) return nullptr;
  return type->construct(hostContext, owner);
}

}  // namespace

extern "C" {

MOTES_EXPORT int32_t EnumerateShapeTypes(TypeRegistrar registrar) {
  return Announce(motes::ShapeTypes(), registrar, &CreateShape);
}

MOTES_EXPORT int32_t EnumerateEffectTypes(TypeRegistrar registrar) {
  return Announce(motes::EffectTypes(), registrar, &CreateEffect);
}

MOTES_EXPORT int32_t GetPluginVersion(void) { return MOTES_PLUGIN_VERSION; }

MOTES_EXPORT void* CreateShape(void* hostContext, const char* typeName, void* owner) {
  return Create(motes::ShapeTypes(), hostContext, typeName, owner);
}

MOTES_EXPORT void* CreateEffect(void* hostContext, const char* typeName, void* owner) {
  return Create(motes::EffectTypes(), hostContext, typeName, owner);
}

}  // extern "C"
