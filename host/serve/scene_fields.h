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
  // A file name the page may give an object: relative to the media folder
  // and inside it, so that a request can make the objects read no other
  // file on the machine. Empty when it is fine, else what it must be ("a
  // file name without control characters").
  static std::string FileNameProblem(const std::string& name);
  // The same name with symbolic links resolved against the media folder
  // (absolute, with its trailing '/'): a link inside it that leads out of
  // it is refused as a '..' is. Empty when it is fine, else why not.
  static std::string OutsideMediaFolder(const std::string& mediaFolder, const std::string& name);
  // The same for every image a sequence named `name` loads: the files of
  // the media folder its name picks (up to its first '_', and its
  // extension: spark_01.png picks spark_*.png), found as the module finds
  // them, so that a frame beside the named one that is a link out of the
  // folder is refused as the named one would be.
  static std::string SequenceOutsideMediaFolder(const std::string& mediaFolder, const std::string& name);
};

}  // namespace motes::host
