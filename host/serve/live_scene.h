// The scene `motes serve` shows and edits: loaded from its file through
// the module, rendered frame by frame on request, edited through the
// objects' own properties and track operations, with undo and redo, saved
// back to its file, and reloaded when the file changes on the disk.
//
// The scene's saved text (every object's own Save) is the record of its
// state: undo steps, the dirty mark and the saved file all are that text,
// so what the page shows is what the file renders.
//
// Not thread-safe: the server calls it under one lock.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "host/check/type_catalog.h"
#include "host/render/render_host.h"
#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/module_loader.h"
#include "host/scene/scene.h"
#include "host/serve/edit_history.h"

namespace motes::host {

// Why a request was not carried out: the HTTP status (400 bad input, 409
// the file changed under it, 500 a failure while working) and a message.
struct ApiError {
  int status = 400;
  std::string message;
};

class LiveScene {
 public:
  LiveScene(const ModuleLoader& module, std::string path,
            int64_t imageBudget = DecodedImageCache::kDefaultBudget);
  ~LiveScene();
  LiveScene(const LiveScene&) = delete;
  LiveScene& operator=(const LiveScene&) = delete;

  // Reads and loads the file; false with the problem ("FILE:LINE: what").
  bool Open(std::string* error);

  // Grows with every change of what the page shows: an edit, an undo or
  // redo, a reload, a new problem with the file on the disk.
  int64_t Version() const { return version_; }
  const SceneSettings& Settings() const { return live_->scene->Settings(); }
  // The saved text of the scene as it is now.
  const std::string& Text() const { return text_; }
  // Whether the scene differs from its file.
  bool Dirty() const { return text_ != savedText_; }

  // The scene's settings, its objects and the editing state.
  nlohmann::json Summary() const;
  // One object: its type and every field of its editor companion with its
  // value, kind, slider range, unit and meaning; tracks with their keys.
  bool DescribeObject(const std::string& name, nlohmann::json* view, ApiError* error);
  // The frame as a PNG.
  bool Frame(int32_t frame, std::string* png, ApiError* error);
  // Sets one field of an object to a value of the field's kind: a number,
  // a flag (true/false, or 0/1), a byte (0 to 255), or a file name (text,
  // inside the media folder). Nothing changes on an error.
  bool SetField(const std::string& object, const std::string& key, const nlohmann::json& value, ApiError* error);
  // Replaces every key of a track: an array of {"t": time, "v": [values]}.
  bool SetTrack(const std::string& object, const std::string& track, const nlohmann::json& keys, ApiError* error);
  bool Undo(ApiError* error);
  bool Redo(ApiError* error);
  // Writes the scene to its file (atomically, flushed to the disk). A file
  // changed on the disk since it was read is reloaded instead (409): the
  // edits are one undo away.
  bool Save(ApiError* error);
  // What motes check finds in the scene as it is now.
  nlohmann::json Findings();
  // Looks at the file: reloads the scene when its bytes changed (an edit in
  // a text editor); a file that does not load leaves the scene as it is and
  // is reported. True when the version moved.
  bool CheckDisk();

  // Frames rendered, and what the seeks of the scene as loaded now did
  // (for the tests and the benchmark).
  int64_t FramesRendered() const { return framesRendered_; }
  const Seeker::Counts& SeekCounts() const { return live_->seeker->Stats(); }

 private:
  // One loaded scene with everything that renders it; members end in
  // reverse order: the seeker and renderer before the objects, the
  // objects before the host whose images they hold. Playing on goes on
  // from the frame before; any other frame starts from the nearest
  // checkpoint, so a scrub costs the same wherever it lands.
  struct Loaded {
    std::unique_ptr<RenderHost> host;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<CheckpointStore> checkpoints;
    std::unique_ptr<Seeker> seeker;
  };
  // What identifies the file's contents on the disk without reading it.
  struct DiskStamp {
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const DiskStamp& o) const;
  };

  bool Build(const std::string& text, std::unique_ptr<Loaded>* loaded, std::string* error) const;
  // Makes `loaded` the live scene with `text` its saved text.
  void Install(std::unique_ptr<Loaded> loaded, const std::string& text);
  // Loads a text of this scene's own making (an undo step); false when it
  // no longer loads (an image gone from the disk).
  bool Restore(const std::string& text, ApiError* error);
  // Runs a change on the live objects and records it: `change` false means
  // nothing happened (the objects are brought back to `text_` if it may
  // have done part of its work).
  bool Change(const std::string& what, bool (*change)(LiveScene&, const void*, ApiError*), const void* argument,
              ApiError* error);
  const SceneObject* FindObject(const std::string& name, ApiError* error) const;
  // Every image the live objects asked for and did not get, as texts.
  nlohmann::json ImageProblems() const;
  // The saved element of an object in the parsed text.
  pugi::xml_node SavedElement(const std::string& name);
  DiskStamp Stamp() const;
  bool ReadDisk(std::string* bytes, std::string* error) const;
  // The disk's bytes differ from what was last read or written.
  bool DiskChanged(std::string* bytes);
  bool ReloadFrom(const std::string& bytes);

  static bool ApplyField(LiveScene& self, const void* argument, ApiError* error);
  static bool ApplyTrack(LiveScene& self, const void* argument, ApiError* error);

  const ModuleLoader& module_;
  const std::string path_;
  const int64_t imageBudget_;
  std::unique_ptr<Loaded> live_;
  std::string text_;
  // The text of the file as loaded or as last saved (after loading: the
  // objects' own save of it).
  std::string savedText_;
  // The bytes on the disk when last read or written, and their stamp.
  std::string diskBytes_;
  DiskStamp diskStamp_;
  std::string diskProblem_;
  EditHistory history_;
  int64_t version_ = 1;
  // text_ parsed, for reading values (kept for version parsedVersion_).
  pugi::xml_document parsed_;
  int64_t parsedVersion_ = 0;
  // The last frame encoded.
  std::string framePng_;
  int32_t frameShown_ = -1;
  int64_t frameVersion_ = 0;
  int64_t framesRendered_ = 0;
  TypeCatalog catalog_;
  nlohmann::json findings_;
  int64_t findingsVersion_ = 0;
};

}  // namespace motes::host
