// The scene `motes new TYPE` prints: a default object of the type (an effect
// with a default PointShape to emit from), given what shows the format and
// changes nothing in the picture: a sprite reference (a built-in image, so
// that the template renders anywhere) and one key in the first track of
// each kind (over life and over time, by key size), holding the value that
// leaves the picture as the defaults draw it.
#pragma once

#include <string>

#include "host/check/type_catalog.h"
#include "host/scene/module_loader.h"

namespace motes::host {

class SceneTemplate {
 public:
  // False with a message (an unknown or unbuilt type) or, in `balance`, an
  // image account that did not come out even.
  static bool Write(const ModuleLoader& module, TypeCatalog& catalog, const std::string& type, std::string* text,
                    std::string* error);
};

}  // namespace motes::host
