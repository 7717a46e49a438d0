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
  // Learns the facts of every type's keys at once (KeyDescriptions); the
  // layouts are learned when first asked for.
  explicit TypeCatalog(const ModuleLoader& module);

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
