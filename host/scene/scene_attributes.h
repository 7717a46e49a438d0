// The attributes of the scene's own elements, <scene> and <object>, each
// once: its name, what kind of value it takes, its default, what it means,
// and for <scene> how its value is read into the settings and written back.
// The scene's reader and writer, `motes check`, the scene format document
// and the fuzz dictionaries read these tables and nothing else.
#pragma once

#include <span>
#include <string>

#include "host/scene/scene_settings.h"

namespace motes::host {

struct SceneAttribute {
  enum class Kind {
    kWholeNumber,  // a decimal integer from low to high
    kNumber,       // a decimal number from low to high
    kColour,       // #rrggbb or #rrggbbaa
    kText,
  };
  const char* name;
  Kind kind;
  double low;
  double high;
  // The default as the documentation states it; null: the value a new
  // scene's settings write.
  const char* defaultText;
  const char* meaning;
  // Whether the root of a new scene (motes new) carries it.
  bool inNewScene;
  // Reads a value into the settings; false when the value is not one of
  // the kind (Problem says why).
  bool (*read)(const char* value, SceneSettings* settings);
  // The value of the settings as the document writes it.
  std::string (*write)(const SceneSettings& settings);
};

// The attributes of <object>.
inline constexpr char kObjectTypeAttribute[] = "type";
inline constexpr char kObjectNameAttribute[] = "name";
inline constexpr char kObjectShapeAttribute[] = "shape";

struct ObjectAttribute {
  const char* name;
  const char* meaning;
};

class SceneAttributes {
 public:
  // <scene>'s attributes in the order the documentation lists them.
  static std::span<const SceneAttribute> Scene();
  static const SceneAttribute* Find(const std::string& name);
  static std::span<const ObjectAttribute> Object();
  static const ObjectAttribute* FindObject(const std::string& name);
  // The names of a table, as a message lists them: "type, name, shape".
  static std::string SceneNames();
  static std::string ObjectNames();
  // What kind of value the attribute takes, in words: "whole number 1 to
  // 8192", "colour #rrggbb or #rrggbbaa", "text".
  static std::string KindText(const SceneAttribute& attribute);
  // The default in words: "720", "frameRate", "(none)".
  static std::string DefaultText(const SceneAttribute& attribute);
  // What a message says of a value `read` refused: "attribute
  // width=\"0\" must be a whole number from 1 to 8192".
  static std::string Problem(const SceneAttribute& attribute, const char* value);
};

}  // namespace motes::host
