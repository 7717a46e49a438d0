/*
 * Turns type names into layouts, learning each one on its first lookup and answering later lookups
 * from the map. Adding to a std::map moves no entry, so a returned pointer stays good for as long
 * as the catalog lives.
 */
#include "host/check/type_catalog.h"

#include "host/check/key_descriptions.h"

namespace motes::host {

TypeCatalog::TypeCatalog(const ModuleLoader& module) : module_(module) { KeyDescriptions::LearnModule(module); }

const TypeLayout* TypeCatalog::Find(const std::string& type) {
  auto it = learned_.find(type);
  if (it != learned_.end()) return &it->second;
  const AnnouncedType* announced = module_.FindType(type);
  // Unknown names are not stored, so each lookup of one asks the module again.
  if (announced == nullptr) return nullptr;
  return &learned_.emplace(type, TypeLayout::Learn(*announced)).first->second;
}

std::vector<const TypeLayout*> TypeCatalog::All() {
  std::vector<const TypeLayout*> all;
  for (const AnnouncedType& t : module_.Types()) {
    if (const TypeLayout* layout = Find(t.name)) all.push_back(layout);
  }
  return all;
}

std::vector<std::string> TypeCatalog::Names() const {
  std::vector<std::string> names;
  for (const AnnouncedType& t : module_.Types()) names.push_back(t.name);
  return names;
}

}  // namespace motes::host
