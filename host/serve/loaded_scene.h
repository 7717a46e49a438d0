// One loaded copy of the served scene with everything that renders it: the
// host (over the process's one decoded-image cache), the objects, the
// renderer, the checkpoints and the seeker. Playing on goes on from the
// frame before; any other frame starts from the nearest checkpoint, so a
// scrub costs the same wherever it lands.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/render/stream_log.h"
#include "host/scene/decoded_image_cache.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class LoadedScene {
 public:
  // Loads `text` (named `path` in messages; its media folder placed by
  // it); false with the problem ("FILE:LINE: what"). The images come from
  // `images`, which must outlive the scene: every copy of the served scene
  // shares its pixels and its one budget.
  static bool Build(const ModuleLoader& module, const std::string& text, const std::string& path,
                    DecodedImageCache& images, std::unique_ptr<LoadedScene>* loaded, std::string* error);
  ~LoadedScene();
  LoadedScene(const LoadedScene&) = delete;
  LoadedScene& operator=(const LoadedScene&) = delete;

  RenderHost& Host() { return *host_; }
  const RenderHost& Host() const { return *host_; }
  const Scene& Objects() const { return *scene_; }
  Seeker& Seeks() { return *seeker_; }
  const Seeker& Seeks() const { return *seeker_; }
  CheckpointStore& Checkpoints() { return *checkpoints_; }

  // The objects changed from outside: where they stand and every
  // checkpoint are stale.
  void Invalidate();
  // Effects `changed` (document order) were edited: the checkpoints keep
  // the other effects' states where that is exact (EditReplay), up to the
  // frame last rendered; where the objects stand is stale. `edges`: the
  // edit may have changed which effects read edges.
  void AfterEdit(const std::vector<std::size_t>& changed, bool edges, const Renderer::Progress& progress = nullptr);
  // Edits whose checkpoints were kept in part, and those that dropped them.
  int64_t EditsKept() const { return editsKept_; }
  int64_t EditsDropped() const { return editsDropped_; }

 private:
  LoadedScene() = default;

  // Members end in reverse order: the seeker and renderer before the
  // objects, the objects before the host whose images they hold.
  std::unique_ptr<RenderHost> host_;
  std::unique_ptr<Scene> scene_;
  // The renderer's record of the random stream (outlives it).
  StreamLog log_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<CheckpointStore> checkpoints_;
  std::unique_ptr<Seeker> seeker_;
  int64_t editsKept_ = 0;
  int64_t editsDropped_ = 0;
};

}  // namespace motes::host
