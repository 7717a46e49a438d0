// The editor companion an object hands the host's editing user interface:
// a description of the type's editable properties and tracks.
#pragma once

#include <cstddef>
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

// What a key of the type is, beyond what the companion's fields say: its
// unit, useful range and meaning, and where the type saves it. A host's
// editor labels and bounds its controls with these; a host's checker and
// documentation read them (the reference host derives everything it says
// about a key from here). Every text is the module's own and static: ""
// where there is nothing to say, never null.
enum class KeyRole : int32_t {
  kAttribute,  // an attribute of `element`
  kTrack,      // a keyframe track, saved as its own element
  kElement,    // an element that holds attributes (settings or records)
};

// When a track's keys are timed.
enum class TrackTime : int32_t {
  kNotATrack,
  kOverTime,  // seconds of the scene: frame ÷ time base
  kOverLife,  // a particle's age ÷ its lifetime, 0 to 1
  kAlong,     // a place along what `along` names, 0 to 1
};

// The low end of a useful range that is "above 0": values at or below 0
// fall out of it, the smallest positive float stays in.
inline constexpr double kAboveZero = 1e-30;

struct KeyFacts {
  // The useful range, both ends inclusive: outside it a value does nothing
  // useful (belowLow and aboveHigh say why). NaN where an end is open;
  // kAboveZero for a range above 0.
  double low;
  double high;
  // The span an editor's slider covers, where the useful range gives none
  // (NaN at an end the row leaves to the editor).
  double sliderLow;
  double sliderHigh;
  const char* key;
  // Where the key is saved: the element of an attribute (kKey, "key", for an
  // attribute of a track's keys), or "" for a track or an element.
  const char* element;
  const char* unit;
  const char* meaning;
  const char* belowLow;
  const char* aboveHigh;
  // A track whose keys, when it has any, replace the value.
  const char* replacedBy;
  // Elements: the heading of its attributes in an editor ("" for its name
  // in words).
  const char* label;
  // Tracks: what a key's value does, and what a track along something runs
  // along ("the trail (0 its head, 1 its oldest position)").
  const char* value;
  const char* along;
  KeyRole role;
  // Attributes: how the value is read (FieldKind); tracks: kTrackField.
  FieldKind kind;
  TrackTime time;
  // 1: kept for the host program's own use; nothing in the picture reads it.
  int32_t forHost;
  // Tracks: a key value (exampleCount floats) that leaves the picture as
  // the type's defaults draw it, for templates; 0 floats: no example key.
  int32_t exampleCount;
  float example[6];
};
static_assert(offsetof(KeyFacts, low) == 0 && offsetof(KeyFacts, sliderHigh) == 24);
static_assert(offsetof(KeyFacts, key) == 32);
static_assert(offsetof(KeyFacts, along) == 32 + 9 * sizeof(void*));
static_assert(offsetof(KeyFacts, role) == 32 + 10 * sizeof(void*));
static_assert(offsetof(KeyFacts, example) == 32 + 10 * sizeof(void*) + 20);

class EditorCompanion {
 public:
  virtual int32_t GetFieldCount() const = 0;
  // Null for an index out of range.
  virtual const FieldDescription* GetField(int32_t index) const = 0;
  // The type name of the object being edited.
  virtual const char* GetTypeName() const = 0;
  // Frees the companion inside the module.
  virtual void Destroy() = 0;

  // The deleting destructor; a host ends a companion with Destroy.
  MOTES_INTERFACE_DESTRUCTOR(EditorCompanion)

  // Appended for the reference host (a real host never calls it): the
  // facts of every key the type reads, one per index from 0, null past the
  // last. They live as long as the module.
  virtual const KeyFacts* GetKeyFacts(int32_t index) const = 0;
};

}  // namespace motes
