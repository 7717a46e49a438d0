// The page's edits of the live scene, through the objects' own properties
// and track operations, and their undo and redo. Every change is checked
// before it reaches an object; one refused part way is taken back, so a
// refused request changes nothing.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "host/serve/live_state.h"

namespace motes::host {

class SceneEdits {
 public:
  explicit SceneEdits(LiveState& state) : state_(state) {}

  // Sets one field of an object to a value of the field's kind: a number,
  // a flag (true/false, or 0/1), a byte (0 to 255), or a file name (text,
  // inside the media folder). Nothing changes on an error.
  bool SetField(const std::string& object, const std::string& key, const nlohmann::json& value, ApiError* error);
  // `gesture` names one gesture of the page's (a drag): its changes of one
  // value are one undo step, and never merge with another gesture's.
  // Sets several number or flag fields of one object at once, one step
  // (a handle dragged moves x and y together): {"key": value, ...}.
  bool SetFields(const std::string& object, const nlohmann::json& values, ApiError* error,
                 const std::string& gesture = "");
  // Replaces every key of a track: an array of {"t": time, "v": [values]}.
  bool SetTrack(const std::string& object, const std::string& track, const nlohmann::json& keys, ApiError* error,
                const std::string& gesture = "");
  bool Undo(ApiError* error);
  bool Redo(ApiError* error);

 private:
  // Loads a text of this scene's own making (an undo step); false when it
  // no longer loads (an image gone from the disk).
  bool Restore(const std::string& text, ApiError* error);
  // Runs a change on the live objects and records it: `change` false means
  // nothing happened (the objects are brought back to the live text if it
  // may have done part of its work).
  // `what` names what it changes on `object` (changes of one `what` in a
  // row are one undo step); `edges` when it may change which effects read
  // edges.
  bool Change(const SceneObject& object, const std::string& what, bool edges, bool (*change)(const void*, ApiError*),
              const void* argument, ApiError* error);

  static bool ApplyField(const void* argument, ApiError* error);
  static bool ApplyFields(const void* argument, ApiError* error);
  static bool ApplyTrack(const void* argument, ApiError* error);

  LiveState& state_;
};

}  // namespace motes::host
