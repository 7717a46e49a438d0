// What one type of the module reads from a scene document, learned from the
// module itself: the fields of its editor companion (and the facts of its
// keys, kept by KeyDescriptions), the elements and
// attributes its Save writes (for a default object, and for one given a
// sprite, a path point and a key in every track), and what its Load asks
// for (through a recording document). Nothing here is a list of our own, so
// a new type of the module is described the moment it is built.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/check/value_reader.h"
#include "host/scene/module_loader.h"

namespace motes::host {

struct AttributeLayout {
  std::string name;
  ValueKind kind = ValueKind::kText;
  // As a default object of the type saves it; `hasDefault` false when a
  // default object does not write the attribute.
  std::string defaultText;
  bool hasDefault = false;
  // Save writes it (false: Load reads it when present, Save never writes it
  // for the object the host learned from).
  bool saved = false;
  bool read = false;
};

struct ElementLayout {
  enum class Role {
    kSettings,  // one element of attributes
    kRecords,   // repeated: one element per item (path points, sprites)
    kTrack,     // a keyframe track, one <key> child per key
    kKey,       // a key of a track
  };
  std::string name;
  Role role = Role::kSettings;
  std::vector<AttributeLayout> attributes;
  std::vector<ElementLayout> children;
  bool read = false;  // Load looks for it
  // Tracks: the floats of one key's value, the attribute of its time, and
  // what a key's missing values read as (in key attribute order, the time
  // first): a key without a time is dropped when `timeRequired`.
  int32_t keyFloats = 0;
  std::string timeAttribute;
  bool timeRequired = false;

  const AttributeLayout* FindAttribute(const std::string& attribute) const;
  const ElementLayout* FindChild(const std::string& child) const;
};

struct CompanionField {
  std::string key;
  int32_t kind;  // FieldKind of motes/editor_companion.h
  float defaultValue;
};

struct TypeLayout {
  std::string type;
  AnnouncedType::Family family = AnnouncedType::Family::kShape;
  bool built = false;
  std::vector<CompanionField> fields;
  // The children of the object's element.
  std::vector<ElementLayout> elements;

  const ElementLayout* FindElement(const std::string& name) const;
  bool IsEffect() const { return family == AnnouncedType::Family::kEffect; }

  // Learns the type through its factory; `built` false when it makes no
  // object (the layout is then empty).
  static TypeLayout Learn(const AnnouncedType& type);
};

}  // namespace motes::host
