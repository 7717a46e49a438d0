// The module's outward face: plain C functions with C linkage. None throws.
#pragma once

#include <stdint.h>

#ifdef _WIN32
#define MOTES_EXPORT __declspec(dllexport)
#else
#define MOTES_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A factory: (host context, type name, owner) -> the new object's primary
// interface (EmitterShape* or EffectObject*), or null.
typedef void* (*ObjectFactory)(void* hostContext, const char* typeName, void* owner);
// The host's callback; its result, if any, is ignored.
typedef void (*TypeRegistrar)(const char* typeName, ObjectFactory factory);

#define MOTES_E_FAIL ((int32_t)0x80004005)
#define MOTES_PLUGIN_VERSION 1000

MOTES_EXPORT int32_t EnumerateShapeTypes(TypeRegistrar registrar);
MOTES_EXPORT int32_t EnumerateEffectTypes(TypeRegistrar registrar);
MOTES_EXPORT int32_t GetPluginVersion(void);
MOTES_EXPORT void* CreateShape(void* hostContext, const char* typeName, void* owner);
MOTES_EXPORT void* CreateEffect(void* hostContext, const char* typeName, void* owner);

#ifdef __cplusplus
}
#endif
