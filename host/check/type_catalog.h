// The layouts of the module's types, learned once per type when first
// asked for.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/check/type_layout.h"
#include "host/scene/module_loader.h"

namespace motes::host {

class TypeCatalog {
 public:
  explicit TypeCatalog(const ModuleLoader& module) : module_(module) {}

  // Null for a type the module does not announce; an announced type that is
  // not built has a layout with `built` false.
  const TypeLayout* Find(const std::string& type);
  // Every announced type in registration order (shapes first).
  std::vector<const TypeLayout*> All();
  // The announced type names, for suggestions.
  std::vector<std::string> Names() const;

 private:
  const ModuleLoader& module_;
  std::map<std::string, TypeLayout> learned_;
};

}  // namespace motes::host
