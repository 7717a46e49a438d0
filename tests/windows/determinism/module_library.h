// The module opened the way the host opens it: the library loaded at run
// time and its five entry points found by name (dlopen on Linux,
// LoadLibraryA on Windows).
#pragma once

#include <cstdint>
#include <string>

#include "motes/entry_points.h"

namespace motes_driver {

class ModuleLibrary {
 public:
  ModuleLibrary() = default;
  ~ModuleLibrary();
  ModuleLibrary(const ModuleLibrary&) = delete;
  ModuleLibrary& operator=(const ModuleLibrary&) = delete;

  // False, with a reason, when the library or one of its entry points is
  // missing.
  bool Open(const std::string& path, std::string* reason);

  int32_t (*enumerateShapeTypes)(TypeRegistrar) = nullptr;
  int32_t (*enumerateEffectTypes)(TypeRegistrar) = nullptr;
  int32_t (*getPluginVersion)() = nullptr;
  ObjectFactory createShape = nullptr;
  ObjectFactory createEffect = nullptr;

 private:
  void* Find(const char* name);

  void* handle_ = nullptr;
};

}  // namespace motes_driver
