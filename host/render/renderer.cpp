#include "host/render/renderer.h"

#include "model/keys.h"
#include "model/numeric.h"

namespace motes::host {

bool Renderer::Prepare() {
  const SceneSettings& s = scene_.Settings();
  if (!background_.Build(s.width, s.height, s.background, scene_.BackgroundImage())) return false;
  const std::vector<EffectObject*>& effects = scene_.Effects();
  std::vector<bool> edges(effects.size(), false);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    // A flag property: integer bits in the slot.
    float slot = 0.0f;
    SetSlotBits(&slot, 0);
    if (effects[i]->GetProperty(kEdgeInteraction, &slot)) edges[i] = SlotBits(&slot) != 0;
  }
  readsEdges_ = edges;
  drawsInReplay_.assign(effects.size(), false);
  anyEdges_ = false;
  bool laterReadsEdges = false;
  for (std::size_t i = effects.size(); i-- > 0;) {
    drawsInReplay_[i] = laterReadsEdges;
    laterReadsEdges = laterReadsEdges || edges[i];
    anyEdges_ = anyEdges_ || edges[i];
  }
  return true;
}

void Renderer::SeekTo(int32_t frame, const Progress& progress) {
  const int32_t start = scene_.Settings().start;
  host_.ResetRandom();
  const std::vector<EffectObject*>& effects = scene_.Effects();
  // The preroll inside Rewind may refresh edge maps from the frame: let it
  // see the background, not whatever the frame held before.
  background_.Fill(host_.Frame());
  for (EffectObject* e : effects) e->Rewind(start);
  replayFramesDrawn_ = 0;
  Replay(start, frame, progress);
}

void Renderer::AdvanceTo(int32_t frame) {
  if (!positioned_ || frame < next_) {
    SeekTo(frame);
    return;
  }
  Replay(next_, frame, nullptr);
}

void Renderer::Replay(int32_t from, int32_t to, const Progress& progress) {
  const std::vector<EffectObject*>& effects = scene_.Effects();
  const int64_t total = int64_t{to} - from;
  for (int32_t f = from; f < to; ++f) {
    // The last effect that reads this frame; those before it draw. Asked
    // before any effect updates: an effect's answer depends on its own
    // state only.
    bool read = false;
    std::size_t drawBefore = 0;
    if (anyEdges_) {
      for (std::size_t i = effects.size(); i-- > 0;) {
        if (readsEdges_[i] && effects[i]->ReadsFrameAt(f)) {
          read = true;
          drawBefore = i;
          break;
        }
      }
    }
    // Even the first effect's map sees the background.
    if (read) background_.Fill(host_.Frame());
    if (drawBefore > 0) ++replayFramesDrawn_;
    for (EmitterShape* s : scene_.Shapes()) s->Update(f);
    for (std::size_t i = 0; i < effects.size(); ++i) {
      if (i < drawBefore) {
        effects[i]->Update(f);
      } else {
        effects[i]->Simulate(f);
      }
    }
    if (progress) progress(int64_t{f} - from + 1, total);
  }
  positioned_ = true;
  next_ = to;
}

void Renderer::Render(int32_t frame) {
  background_.Fill(host_.Frame());
  for (EmitterShape* s : scene_.Shapes()) s->Update(frame);
  for (EffectObject* e : scene_.Effects()) e->Update(frame);
  positioned_ = true;
  next_ = frame + 1;
}

int64_t Renderer::LiveCount() const {
  int64_t n = 0;
  for (const EffectObject* e : scene_.Effects()) n += e->GetLiveCount();
  return n;
}

}  // namespace motes::host
