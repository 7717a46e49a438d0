// What the module's keys mean, as the module says it: the unit, useful
// range and meaning of every attribute, the time and value of every track,
// what every element holds. Each type's editor companion hands these out
// (EditorCompanion::GetKeyFacts); TypeLayout::Learn passes them here when
// it learns the type, and every other part of the host (the checker, the
// scene format document, the page, the templates) looks them up here. No
// key is described in the host. The scene's own attributes are the host's
// (host/scene/scene_attributes.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/scene/module_loader.h"
#include "motes/editor_companion.h"

namespace motes::host {

struct KeyDescription {
  const char* key;
  // The type the row is for.
  const char* types;
  // The element the attribute is saved in ("key": an attribute of a
  // track's keys).
  const char* element;
  const char* unit;
  const char* meaning;
  // The useful range, both ends inclusive (NaN: open), and why a value below
  // or above it does nothing useful.
  double low;
  const char* belowLow;
  double high;
  const char* aboveHigh;
  // A track that, when it has keys, replaces the value (so the range is not
  // checked then), or null.
  const char* replacedBy;
  // Kept for the host program's own use (nothing in the picture reads it):
  // editors keep it out of the artist's way.
  bool forHost = false;
  // The span an editor's slider covers where the useful range leaves an
  // end open (NaN: none given), and how the value reads (FieldKind).
  double sliderLow = 0;
  double sliderHigh = 0;
  FieldKind kind = FieldKind::kFloatField;
};

struct TrackDescription {
  const char* key;
  const char* types;
  // Over life: keyed at a particle's age ÷ its lifetime, 0 to 1. Otherwise
  // over time: keyed in seconds of the scene (frame ÷ time base).
  bool overLife;
  // What the key's value does.
  const char* value;
  const char* meaning;
  // A key value that leaves the picture as the type's defaults draw it, for
  // templates; `exampleCount` floats (0: the track gets no example key).
  int exampleCount;
  float example[6];
  // Neither over life nor over time: what the key times run along, 0 to 1
  // ("the trail, 0 its head, 1 its oldest position"); null for the others.
  const char* along = nullptr;
};

// An element that is not a track: what it holds.
struct ElementDescription {
  const char* key;
  const char* types;
  const char* meaning;
  // What an editor heads the element's attributes with ("Lifetime and
  // emission"); null: the element's name in words.
  const char* label = nullptr;
};

// An attribute of the scene's own elements (<scene>, <object>).
struct HostAttribute {
  std::string name;
  std::string kind;
  std::string defaultText;
  std::string meaning;
};

class KeyDescriptions {
 public:
  // Keeps what the type's companion says of its keys (a type learned again
  // with other facts replaces what was kept; earlier rows stay valid).
  static void Learn(std::string_view type, const EditorCompanion& companion);
  // Learns every type the module announces and builds (TypeCatalog does
  // so when it is made, before anyone looks a key up).
  static void LearnModule(const ModuleLoader& module);

  // The row for an attribute of the type in the element (a track's keys:
  // element "key"; "": in any element of the type's own), or null. Types
  // not learned yet have no rows.
  static const KeyDescription* Attribute(std::string_view type, std::string_view element, std::string_view key);
  static const TrackDescription* Track(std::string_view type, std::string_view key);
  static const ElementDescription* Element(std::string_view type, std::string_view key);

  // The attributes of <scene> and <object> (host/scene/scene_attributes.h).
  static std::vector<HostAttribute> SceneAttributes();
  static std::vector<HostAttribute> ObjectAttributes();

  // Every row of every type learned, for the checks that rows and module
  // agree.
  static std::vector<KeyDescription> AttributeRows();
  static std::vector<TrackDescription> TrackRows();
  static std::vector<ElementDescription> ElementRows();
  // The useful range in words ("1 or more", "0 to 255"), empty when open.
  static std::string RangeText(const KeyDescription& row);
  // A key as words an artist reads: "particlesPerEmission" is "Particles
  // per emission", "positionX" "Position X".
  static std::string Words(std::string_view key);
  // A track's name as words: an over-time track "sizeTrack" is "Size over
  // time"; the others are their key's words.
  static std::string TrackWords(std::string_view type, std::string_view key);
  // Whether the row's type list includes the type.
  static bool ServesType(const char* types, std::string_view type);
};

}  // namespace motes::host
