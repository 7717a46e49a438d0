// The scene format in words, for `motes describe`: one type's elements,
// attributes and tracks as text or as JSON (for scripts), and the whole
// format as the Markdown of docs/scene-format.md. Everything a type reads, with its kind and default,
// comes from the module (TypeLayout); units, ranges and meanings from the
// host's KeyDescriptions; the general rules from the text here.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "host/check/type_catalog.h"
#include "host/check/type_layout.h"

namespace motes::host {

class SceneFormatWriter {
 public:
  // "effect ParticleEffect" and then every element, attribute and track.
  static std::string TypeText(const TypeLayout& layout);
  // The same as a JSON object: type, family, elements [{name, repeated,
  // meaning, attributes [{name, kind, default, unit, range, meaning}]}],
  // tracks [{name, time, keyAttributes, value, meaning}]; texts a type
  // has none of are null.
  static nlohmann::ordered_json TypeJson(const TypeLayout& layout);
  // The whole scene format document.
  static std::string Markdown(TypeCatalog& catalog, int32_t moduleVersion);
};

}  // namespace motes::host
