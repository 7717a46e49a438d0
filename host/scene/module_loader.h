// Opens the module at run time, exactly as the host program does, and
// reaches it only through its five entry points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "motes/entry_points.h"

namespace motes::host {

struct AnnouncedType {
  enum class Family { kShape, kEffect };
  Family family;
  std::string name;
  ObjectFactory factory;
};

class ModuleLoader {
 public:
  ModuleLoader() = default;
  ~ModuleLoader();
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  // Opens the library and looks up the entry points; false with a message
  // in Error() when it cannot.
  bool Open(const std::string& path);
  const std::string& Error() const { return error_; }
  // The file the library was loaded from (as the dynamic loader found it).
  const std::string& Path() const { return path_; }

  int32_t Version() const;
  // Every announced type, shapes first, each family in registration order.
  const std::vector<AnnouncedType>& Types() const { return types_; }
  const AnnouncedType* FindType(const std::string& name) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
  std::string path_;
  int32_t (*getVersion_)() = nullptr;
  std::vector<AnnouncedType> types_;
};

// The default module path: libmotes.so beside the running program, or else
// the module of the install tree the program stands in (lib/libmotes.so.0
// from bin/), when that is there.
std::string DefaultModulePath();

}  // namespace motes::host
