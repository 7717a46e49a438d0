// The editor companion an object hands the host's editing user interface:
// a description of the type's editable properties and tracks.
#pragma once

#include <cstdint>

#include "motes/interface_destructor.h"

namespace motes {

enum class FieldKind : int32_t {
  kFloatField,    // a float in the slot
  kIntegerField,  // a float in the slot, stored as an integer (toward zero)
  kCountField,    // a float in the slot, stored as an integer of at least 1
  kFlagField,     // integer bits in the slot
  kByteField,     // one byte in the slot
  kTextField,     // read-only text into a 260-character buffer
  kTrackField,    // a keyframe track; defaultValue holds the key record's float count
};

struct FieldDescription {
  const char* key;
  FieldKind kind;
  float defaultValue;
};

class EditorCompanion {
 public:
  virtual int32_t GetFieldCount() const = 0;
  // Null for an index out of range.
  virtual const FieldDescription* GetField(int32_t index) const = 0;
  // The type name of the object being edited.
  virtual const char* GetTypeName() const = 0;
  // Frees the companion inside the module.
  virtual void Destroy() = 0;

  // The deleting destructor, last; a host ends a companion with Destroy.
  MOTES_INTERFACE_DESTRUCTOR(EditorCompanion)
};

}  // namespace motes
