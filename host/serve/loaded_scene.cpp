/*
 * Assembles a scene with its renderer, checkpoints and seeker, and settles after an edit what of
 * them still holds. Build fills a private copy and hands it over as its last step, so a failed
 * load leaves `loaded` as it was. AfterEdit and Invalidate both reset the seeker.
 */
#include "host/serve/loaded_scene.h"

#include "host/serve/edit_replay.h"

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
  next->renderer_->KeepStreamLog(&next->log_);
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

// `shown` is worked out before the seeker is invalidated, because it comes from the seeker's
// position: a known position of 41 means frame 40 was rendered last. When `edges` is set the
// refresh is skipped, so `kept` stays false and the checkpoints are cleared.
void LoadedScene::AfterEdit(const std::vector<std::size_t>& changed, bool edges, const Renderer::Progress& progress) {
  const int32_t start = scene_->Settings().start;
  // The frame last rendered: the objects stand just before the next one.
  const int32_t shown = seeker_->PositionKnown() ? seeker_->Position() - 1 : start;
  bool kept = false;
  if (edges) {
    renderer_->Prepare();
  } else {
    kept = EditReplay::Refresh(*scene_, *host_, *renderer_, *checkpoints_, log_, changed, shown, progress);
  }
  seeker_->Invalidate();
  if (kept) {
    ++editsKept_;
  } else {
    checkpoints_->Clear();
    ++editsDropped_;
  }
}

}  // namespace motes::host
