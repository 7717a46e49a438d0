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

void Renderer::SeekTo(int32_t frame) {
  Restart();
  for (int32_t f = scene_.Settings().start; f < frame; ++f) Replay(f);
}

void Renderer::Restart() {
  host_.ResetRandom();
  // The preroll inside Rewind may refresh edge maps from the frame: let it
  // see the background, not whatever the frame held before.
  background_.Fill(host_.Frame());
  for (EffectObject* e : scene_.Effects()) e->Rewind(scene_.Settings().start);
}

void Renderer::Replay(int32_t frame) {
  const std::vector<EffectObject*>& effects = scene_.Effects();
  if (anyEdges_) background_.Fill(host_.Frame());
  for (EmitterShape* s : scene_.Shapes()) s->Update(frame);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (drawsInReplay_[i]) {
      effects[i]->Update(frame);
    } else {
      effects[i]->Simulate(frame);
    }
  }
}

void Renderer::Render(int32_t frame) {
  background_.Fill(host_.Frame());
  for (EmitterShape* s : scene_.Shapes()) s->Update(frame);
  for (EffectObject* e : scene_.Effects()) e->Update(frame);
}

int64_t Renderer::LiveCount() const {
  int64_t n = 0;
  for (const EffectObject* e : scene_.Effects()) n += e->GetLiveCount();
  return n;
}

}  // namespace motes::host
