/*
 * Loads a module from a shared library and resolves its five entry points by name into function
 * pointers. Open must succeed before any of them is called, and they hold only while this object
 * lives, because the destructor unloads the library.
 */
#include "tests/windows/determinism/module_library.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace motes_driver {

namespace {

template <class Function>
void Assign(Function* target, void* address) {
  *target = reinterpret_cast<Function>(address);
}

}  // namespace

// Also unloads a library that opened but lacked an entry point, since Open leaves the handle set
// then.
ModuleLibrary::~ModuleLibrary() {
  if (handle_ == nullptr) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle_));
#else
  dlclose(handle_);
#endif
}

void* ModuleLibrary::Find(const char* name) {
#ifdef _WIN32
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return dlsym(handle_, name);
#endif
}

bool ModuleLibrary::Open(const std::string& path, std::string* reason) {
#ifdef _WIN32
  handle_ = LoadLibraryA(path.c_str());
  if (handle_ == nullptr) {
    *reason = "LoadLibraryA failed with error " + std::to_string(GetLastError());
    return false;
  }
#else
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // Read once and kept, because dlerror clears its message when called.
    const char* error = dlerror();
    *reason = error ? error : "dlopen failed";
    return false;
  }
#endif
  Assign(&enumerateShapeTypes, Find("EnumerateShapeTypes"));
  Assign(&enumerateEffectTypes, Find("EnumerateEffectTypes"));
  Assign(&getPluginVersion, Find("GetPluginVersion"));
  Assign(&createShape, Find("CreateShape"));
  Assign(&createEffect, Find("CreateEffect"));
  if (!enumerateShapeTypes || !enumerateEffectTypes || !getPluginVersion || !createShape || !createEffect) {
    *reason = "an entry point is missing";
    return false;
  }
  return true;
}

}  // namespace motes_driver
