// The scene `motes serve` shows and edits: loaded from its file through
// the module (DiskSync), rendered frame by frame on request and described
// to the page (SceneViews), edited through the objects' own properties and
// track operations with undo and redo (SceneEdits), saved back to its
// file, and reloaded when the file changes on the disk (DiskSync). The
// parts share one LiveState.
//
// Not thread-safe: the server calls it under one lock.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "host/serve/disk_sync.h"
#include "host/serve/live_state.h"
#include "host/serve/media_folder.h"
#include "host/serve/object_edits.h"
#include "host/serve/scene_edits.h"
#include "host/serve/scene_views.h"

namespace motes::host {

class LiveScene {
 public:
  // `imageBudget` bounds the decoded images of every copy of the scene
  // together (an undo builds its copy beside the live one).
  LiveScene(const ModuleLoader& module, std::string path, int64_t imageBudget = DecodedImageCache::kDefaultBudget)
      : state_(module, std::move(path), imageBudget),
        views_(state_),
        edits_(state_),
        objects_(state_),
        media_(state_),
        disk_(state_) {}
  LiveScene(const LiveScene&) = delete;
  LiveScene& operator=(const LiveScene&) = delete;

  bool Open(std::string* error) { return disk_.Open(error); }

  // Grows with every change of what the page shows: an edit, an undo or
  // redo, a reload, a new problem with the file on the disk.
  int64_t Version() const { return state_.version; }
  const SceneSettings& Settings() const { return state_.live->Objects().Settings(); }
  // The saved text of the scene as it is now.
  const std::string& Text() const { return state_.text; }
  // Whether the scene differs from its file.
  bool Dirty() const { return state_.Dirty(); }

  nlohmann::json Summary() const { return views_.Summary(); }
  bool DescribeObject(const std::string& name, nlohmann::json* view, ApiError* error) {
    return views_.DescribeObject(name, view, error);
  }
  bool Frame(int32_t frame, std::string* png, ApiError* error) { return views_.Frame(frame, 1, png, error); }
  bool Frame(int32_t frame, int32_t draft, std::string* png, ApiError* error) {
    return views_.Frame(frame, draft, png, error);
  }
  nlohmann::json Findings() { return views_.Findings(); }
  // What a check of the scene as it is now reads (SceneViews::Check).
  SceneViews::CheckSubject CheckSubject() const { return views_.Subject(); }
  const ModuleLoader& Module() const { return state_.module; }
  // How far the frame being rendered has come: frames replayed of how many
  // (0 of 0 when no frame is rendering). Safe to call from any thread.
  void ReplayProgress(int64_t* done, int64_t* total) const {
    *total = state_.replayTotal;
    *done = state_.replayDone;
  }

  bool SetField(const std::string& object, const std::string& key, const nlohmann::json& value, ApiError* error) {
    return edits_.SetField(object, key, value, error);
  }
  bool SetFields(const std::string& object, const nlohmann::json& values, ApiError* error,
                 const std::string& gesture = "") {
    return edits_.SetFields(object, values, error, gesture);
  }
  bool SetTrack(const std::string& object, const std::string& track, const nlohmann::json& keys, ApiError* error,
                const std::string& gesture = "") {
    return edits_.SetTrack(object, track, keys, error, gesture);
  }
  // Where new objects come from (the command line's presets and
  // templates).
  void SetSources(ObjectSources sources) { objects_.SetSources(std::move(sources)); }
  ObjectEdits& Objects() { return objects_; }
  const MediaFolder& Media() const { return media_; }
  // The text the page's text view edits: the file's bytes while they do
  // not load, else the scene's saved text.
  const std::string& SourceText() const { return disk_.Loads() ? state_.text : state_.diskBytes; }
  bool FileLoads() const { return disk_.Loads(); }

  bool Undo(ApiError* error) { return edits_.Undo(error); }
  bool Redo(ApiError* error) { return edits_.Redo(error); }

  bool Save(ApiError* error) { return disk_.Save(false, error); }
  bool Save(bool replaceUnloadable, ApiError* error, bool* unloadable) {
    return disk_.Save(replaceUnloadable, error, unloadable);
  }
  bool CheckDisk() { return disk_.CheckDisk(); }
  bool Keep(bool keepDisk, ApiError* error) { return disk_.Keep(keepDisk, error); }

  // Frames rendered, and what the seeks of the scene as loaded now did
  // (for the tests and the benchmark).
  int64_t FramesRendered() const { return views_.FramesRendered(); }
  const Seeker::Counts& SeekCounts() const { return state_.live->Seeks().Stats(); }
  // Edits since the scene was loaded that kept the other effects'
  // checkpoints (EditReplay), and those that dropped them all.
  int64_t EditsKept() const { return state_.live->EditsKept(); }
  int64_t EditsDropped() const { return state_.live->EditsDropped(); }
  const DecodedImageCache& Images() const { return state_.images; }

 private:
  LiveState state_;
  SceneViews views_;
  SceneEdits edits_;
  ObjectEdits objects_;
  MediaFolder media_;
  DiskSync disk_;
};

}  // namespace motes::host
