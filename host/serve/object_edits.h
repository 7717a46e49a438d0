// The page's edits of the scene's objects as a whole, and of the parts of
// an object that are lists of elements: add an object (a default one of a
// type, or the objects of a ready effect), duplicate, rename, delete and
// reorder objects, replace an effect's sprites or a path's points, and
// replace the whole text (the page's text view).
//
// Each works on the scene's saved text and loads the result into a copy
// of its own before anything changes: a refused edit changes nothing, and
// an accepted one is one undo step whose text is the objects' own save
// (so saving stays byte-stable).
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/serve/live_state.h"

namespace motes::host {

// Where new objects come from.
struct ObjectSources {
  // A ready effect: a whole scene, whose objects are added.
  struct Preset {
    std::string name;
    std::string summary;
    std::string scene;
  };
  // The scene `motes new TYPE` prints for a type (its default object, an
  // effect with a shape to emit from); false with a message. Without one a
  // default object of the type is made (an effect with a default
  // PointShape).
  std::function<bool(const std::string& type, std::string* scene, std::string* error)> typeScene;
  std::vector<Preset> presets;
};

class ObjectEdits {
 public:
  // Bounds on what one request may ask: no effect of an animator's needs
  // more sprites or a path more points, and the objects' names stay short
  // enough to show.
  static constexpr std::size_t kMaxSprites = 64;
  static constexpr std::size_t kMaxPoints = 4096;
  static constexpr std::size_t kMaxName = 128;

  explicit ObjectEdits(LiveState& state) : state_(state) {}

  void SetSources(ObjectSources sources) { sources_ = std::move(sources); }
  // The types the module builds and the presets, for the page's menu.
  nlohmann::json Catalogue() const;

  // Adds the objects of a type or a preset at the end of the scene (drawn
  // on top), named after it and unique; `added` names the one to select
  // (the effect, where there is one).
  bool Add(const std::string& type, const std::string& preset, std::string* added, ApiError* error);
  // A copy of the object after it, named after it; an effect's copy emits
  // from the same shape.
  bool Duplicate(const std::string& name, std::string* added, ApiError* error);
  // Renames an object; the effects that emit from a shape follow its name.
  bool Rename(const std::string& name, const std::string& to, ApiError* error);
  // Deletes an object; a shape that effects emit from is refused (400,
  // naming them).
  bool Delete(const std::string& name, ApiError* error);
  // Moves an object to `index` in the scene's order (the drawing order of
  // the effects).
  bool Move(const std::string& name, int64_t index, ApiError* error);
  // Replaces an effect's sprite references: each an object of the
  // reference's attributes (imagePath, resourceName, ...).
  bool SetSprites(const std::string& name, const nlohmann::json& sprites, ApiError* error);
  // Replaces a path's points: each {"x", "y"} (frame units, relative to
  // the shape's position).
  bool SetPoints(const std::string& name, const nlohmann::json& points, ApiError* error,
                 const std::string& gesture = "");
  // Loads a whole text typed on the page as the scene (400 with the
  // problem and its line when it does not load).
  bool SetText(const std::string& text, ApiError* error);

 private:
  // Loads `text` and makes it the live scene, one undo step named `what`
  // ("" never merges with the step before).
  bool Replace(const std::string& text, const std::string& what, ApiError* error);

  LiveState& state_;
  ObjectSources sources_;
};

}  // namespace motes::host
