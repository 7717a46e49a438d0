// The host's descriptions of what the module's keys mean: unit, useful
// range and meaning of every attribute, and the time and value of every
// track. Which keys a type reads, their kinds and defaults come from the
// module itself (TypeLayout); this table adds only what the module cannot
// say. A new type needs rows here for the keys that are new to it; a row
// with an empty type list serves every type that reads its key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace motes::host {

struct KeyDescription {
  const char* key;
  // Space-separated type names the row is for; empty for every type.
  const char* types;
  // "" for any element of the type, or the one element the row is for
  // ("key": an attribute of a track's keys).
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
  const char* name;
  const char* kind;
  const char* defaultText;
  const char* meaning;
};

class KeyDescriptions {
 public:
  // The row for an attribute of the type in the element (a track's keys:
  // element "key"), or null.
  static const KeyDescription* Attribute(std::string_view type, std::string_view element, std::string_view key);
  static const TrackDescription* Track(std::string_view type, std::string_view key);
  static const ElementDescription* Element(std::string_view type, std::string_view key);

  static const std::vector<HostAttribute>& SceneAttributes();
  static const std::vector<HostAttribute>& ObjectAttributes();

  // Every row, for the checks that rows and module agree.
  static const std::vector<KeyDescription>& AttributeRows();
  static const std::vector<TrackDescription>& TrackRows();
  static const std::vector<ElementDescription>& ElementRows();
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
