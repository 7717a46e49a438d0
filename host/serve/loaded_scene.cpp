#include "host/serve/loaded_scene.h"

namespace motes::host {

LoadedScene::~LoadedScene() = default;

bool LoadedScene::Build(const ModuleLoader& module, const std::string& text, const std::string& path,
                        DecodedImageCache& images, std::unique_ptr<LoadedScene>* loaded, std::string* error) {
  std::unique_ptr<LoadedScene> next(new LoadedScene());
  next->host_ = std::make_unique<RenderHost>(images);
  next->scene_ = std::make_unique<Scene>(module, *next->host_);
  Diagnostic problem;
  if (!next->scene_->LoadText(text, path, &problem)) {
    *error = problem.Format();
    return false;
  }
  next->renderer_ = std::make_unique<Renderer>(*next->scene_, *next->host_);
  if (!next->renderer_->Prepare()) {
    *error = path + ": cannot build the background";
    return false;
  }
  next->checkpoints_ = std::make_unique<CheckpointStore>();
  next->seeker_ = std::make_unique<Seeker>(*next->scene_, *next->host_, *next->renderer_, next->checkpoints_.get());
  *loaded = std::move(next);
  return true;
}

void LoadedScene::Invalidate() {
  seeker_->Invalidate();
  checkpoints_->Clear();
}

}  // namespace motes::host
