// The objects of the served scene as the page addresses them: by name, and
// by the fields their editor companions list.
#pragma once

#include <string>
#include <vector>

#include "host/scene/scene.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"

namespace motes::host {

struct ApiError;

class SceneFields {
 public:
  // The object of that name; null (and a 400) when the scene has none.
  static const SceneObject* Find(const Scene& scene, const std::string& name, ApiError* error);
  // Every field its editor companion lists, in its order.
  static std::vector<FieldDescription> Of(const SceneObject& object);
  static EditableObject* Editable(const SceneObject& object);
  // The page's name of a field's kind ("number", "flag", ...).
  static const char* KindName(FieldKind kind);
  // The command that sets a text field (the fields themselves are
  // read-only texts); null for a text the page cannot set.
  static const char* TextCommand(const std::string& key);
};

}  // namespace motes::host
