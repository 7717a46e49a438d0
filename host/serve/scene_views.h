// What the page reads of the live scene: its summary, one object's fields,
// a frame as a PNG and what motes check finds. Each is kept for the
// version it was made for, so asking again costs nothing until the scene
// changes.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <string>

#include "host/check/type_catalog.h"
#include "host/serve/live_state.h"

namespace motes::host {

class SceneViews {
 public:
  explicit SceneViews(LiveState& state);

  // The scene's settings, its objects and the editing state.
  nlohmann::json Summary() const;
  // One object: its type and every field of its editor companion with its
  // value, kind, slider range, unit and meaning; tracks with their keys.
  bool DescribeObject(const std::string& name, nlohmann::json* view, ApiError* error);
  // The frame as a PNG, at full size (`draft` 1) or `draft` (2, 4) times
  // smaller each way: a draft for scrubbing and playing heavy scenes.
  bool Frame(int32_t frame, int32_t draft, std::string* png, ApiError* error);
  // What motes check reads of the scene as it is now: the file's bytes for
  // an unedited scene (so the lines are the file's own), else the edited
  // text as Save would write it.
  struct CheckSubject {
    std::string text;
    std::string path;
    bool dirty = false;
    std::string diskProblem;
    nlohmann::json imageProblems;
    int64_t version = 0;
  };
  CheckSubject Subject() const;
  // What motes check finds in a subject: a copy of the scene of its own,
  // through the module, so it may run beside the live scene on another
  // thread (with a catalog of that thread's own).
  static nlohmann::json Check(const ModuleLoader& module, TypeCatalog& catalog, const CheckSubject& subject);
  // What motes check finds in the scene as it is now.
  nlohmann::json Findings();
  // Every image the live objects asked for and did not get, as texts.
  nlohmann::json ImageProblems() const;

  int64_t FramesRendered() const { return framesRendered_; }

 private:
  // The scene drawn `draft` times smaller, built for the current version.
  LoadedScene* Draft(int32_t draft, ApiError* error);
  // The saved element of an object in the parsed text.
  pugi::xml_node SavedElement(const std::string& name);

  LiveState& state_;
  // The live text parsed, for reading values (kept for parsedVersion_).
  pugi::xml_document parsed_;
  int64_t parsedVersion_ = 0;
  // The last frame encoded.
  std::string framePng_;
  int32_t frameShown_ = -1;
  int32_t frameDraft_ = 1;
  int64_t frameVersion_ = 0;
  int64_t framesRendered_ = 0;
  std::unique_ptr<LoadedScene> draft_;
  int32_t draftScale_ = 0;
  int64_t draftVersion_ = 0;
  TypeCatalog catalog_;
  nlohmann::json findings_;
  int64_t findingsVersion_ = 0;
};

}  // namespace motes::host
