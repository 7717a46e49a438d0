// What the parts of the live scene share (LiveScene puts them together):
// the scene as it is now, its saved text, the undo steps and what the file
// on the disk held when last read or written.
//
// The scene's saved text (every object's own Save) is the record of its
// state: undo steps, the dirty mark and the saved file all are that text,
// so what the page shows is what the file renders.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "host/scene/decoded_image_cache.h"
#include "host/scene/module_loader.h"
#include "host/serve/edit_history.h"
#include "host/serve/loaded_scene.h"

namespace motes::host {

// Why a request was not carried out: the HTTP status (400 bad input, 409
// the file changed under it, 500 a failure while working) and a message.
struct ApiError {
  int status = 400;
  std::string message;
};

struct LiveState {
  LiveState(const ModuleLoader& loader, std::string file, int64_t imageBudget) : module(loader), path(std::move(file)) {
    images.SetBudget(imageBudget);
  }

  // A text of this scene loaded into a copy of its own, sharing the images.
  bool Build(const std::string& source, std::unique_ptr<LoadedScene>* loaded, std::string* error) {
    return LoadedScene::Build(module, source, path, images, loaded, error);
  }
  // Makes `loaded` the live scene with `saved` its saved text.
  void Install(std::unique_ptr<LoadedScene> loaded, std::string saved) {
    live = std::move(loaded);
    text = std::move(saved);
    ++version;
  }
  bool Dirty() const { return text != savedText; }

  const ModuleLoader& module;
  const std::string path;
  // Every decoded image of every copy of the scene (the live one, the one
  // an undo or a reload builds beside it), within one budget.
  DecodedImageCache images;
  std::unique_ptr<LoadedScene> live;
  // The saved text of the live objects.
  std::string text;
  // The text of the file as loaded or as last saved (after loading: the
  // objects' own save of it).
  std::string savedText;
  // The bytes on the disk when last read or written (what motes check
  // reads for an unedited scene).
  std::string diskBytes;
  // Why the file on the disk is not what the page shows, or empty.
  std::string diskProblem;
  // The file changed on the disk while the scene held unsaved edits, and
  // loads: neither is dropped until the page chooses which to keep.
  bool diskOffered = false;
  EditHistory history;
  // Grows with every change of what the page shows.
  int64_t version = 1;
  // The frames the frame being rendered replays first, and how many of
  // them are done (0 of 0 when none is): read from other threads.
  std::atomic<int64_t> replayDone{0};
  std::atomic<int64_t> replayTotal{0};
};

}  // namespace motes::host
