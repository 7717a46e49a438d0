// One loaded copy of the served scene with everything that renders it: the
// host (over the process's one decoded-image cache), the objects, the
// renderer, the checkpoints and the seeker. Playing on goes on from the
// frame before; any other frame starts from the nearest checkpoint, so a
// scrub costs the same wherever it lands.
#pragma once

#include <memory>
#include <string>

#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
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

  // The objects changed from outside (an edit): where they stand and every
  // checkpoint are stale.
  void Invalidate();

 private:
  LoadedScene() = default;

  // Members end in reverse order: the seeker and renderer before the
  // objects, the objects before the host whose images they hold.
  std::unique_ptr<RenderHost> host_;
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<CheckpointStore> checkpoints_;
  std::unique_ptr<Seeker> seeker_;
};

}  // namespace motes::host
