/*
 * Advances a scene's effects over its background, either drawing a frame in full (Render) or with
 * as little drawing as the edge maps allow (Replay). Prepare comes first: it fills per-effect
 * tables, indexed in document order, that Restart and Replay consult. After Restart the caller
 * takes frames one by one in rising order, since each call moves the effects and their shared
 * random stream on. Render also tallies cut sprites and refused births, which AddCuts merges and
 * CutWarnings puts into words.
 */
#include "host/render/renderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "model/numeric.h"
#include "motes/keys.h"

namespace motes::host {

bool Renderer::Prepare() {
  const SceneSettings& s = scene_.Settings();
  if (!background_.Build(s.width, s.height, s.background, scene_.BackgroundImage())) return false;
  const std::vector<EffectObject*>& effects = scene_.Effects();
  std::vector<bool> edges(effects.size(), false);
  prerolls_.assign(effects.size(), 0);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    // A flag property: integer bits in the slot.
    float slot = 0.0f;
    SetSlotBits(&slot, 0);
    if (effects[i]->GetProperty(kEdgeInteraction, &slot)) edges[i] = SlotBits(&slot) != 0;
    float preroll = 0.0f;
    if (effects[i]->GetProperty(kPreroll, &preroll)) prerolls_[i] = TruncateToInt32(preroll);
  }
  readsEdges_ = edges;
  drawsInReplay_.assign(effects.size(), false);
  anyEdges_ = false;
  bool laterReadsEdges = false;
  // Walking down from the last effect, each one learns whether a reader comes after it before its
  // own flag counts. With three effects of which only effect 1 reads edges, effects 2 and 1 get
  // false and effect 0 gets true.
  for (std::size_t i = effects.size(); i-- > 0;) {
    drawsInReplay_[i] = laterReadsEdges;
    laterReadsEdges = laterReadsEdges || edges[i];
    anyEdges_ = anyEdges_ || edges[i];
  }
  return true;
}

void Renderer::SeekTo(int32_t frame, const Progress& progress) {
  const int32_t start = scene_.Settings().start;
  Restart();
  const int64_t total = int64_t{frame} - start;
  for (int32_t f = start; f < frame; ++f) {
    Replay(f);
    if (progress) progress(int64_t{f} - start + 1, total);
  }
}

void Renderer::Restart() {
  host_.ResetRandom();
  // A preroll reads its edge map from the frame: never whatever the frame
  // held before.
  background_.Fill(host_.Frame());
  const std::vector<EffectObject*>& effects = scene_.Effects();
  const int32_t start = scene_.Settings().start;
  if (log_ != nullptr) log_->Reset(effects.size(), start);
  bool composed = false;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    // readsEdges_ is empty until Prepare has run, so the size test also guards prerolls_, which
    // Prepare sizes alike.
    if (i < readsEdges_.size() && readsEdges_[i] && prerolls_[i] > 0) {
      FirstFrameUnder(i);
      composed = true;
    }
    // The row start - 1 stands for the rewinds: entry i is the stream as effect i finds it, the
    // entry past the last effect what they all leave behind.
    if (log_ != nullptr) log_->Record(start - 1, i, host_.RandomStream());
    effects[i]->Rewind(start);
  }
  if (log_ != nullptr) log_->Record(start - 1, effects.size(), host_.RandomStream());
  if (composed) background_.Fill(host_.Frame());
  prerollsRun_.resize(effects.size());
  for (std::size_t i = 0; i < effects.size(); ++i) prerollsRun_[i] = effects[i]->GetPrerollFramesRun();
  replayFramesDrawn_ = 0;
}

void Renderer::FirstFrameUnder(std::size_t i) {
  const std::vector<EffectObject*>& effects = scene_.Effects();
  const int32_t start = scene_.Settings().start;
  background_.Fill(host_.Frame());
  if (i == 0) return;
  // The updates below may advance the stream, so it is put back at the end; otherwise effect i's
  // own rewind would begin from other random numbers because a picture was painted for it.
  const SeededRandom random = host_.RandomStream();
  for (EmitterShape* s : scene_.Shapes()) s->Update(start);
  std::vector<uint8_t> snapshot;
  for (std::size_t j = 0; j < i; ++j) {
    const int32_t size = effects[j]->SaveState(nullptr, 0);
    if (size <= 0) continue;
    try {
      snapshot.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      continue;
    }
    // An effect is updated only once its whole state is saved; without a snapshot it could not be
    // returned to its rewound state.
    if (effects[j]->SaveState(snapshot.data(), size) != size) continue;
    effects[j]->Update(start);
    effects[j]->RestoreState(snapshot.data(), size);
  }
  host_.SetRandomStream(random);
}

void Renderer::Replay(int32_t frame) {
  const std::vector<EffectObject*>& effects = scene_.Effects();
  // The last effect that reads this frame; those before it draw. Asked
  // before any effect updates: an effect's answer depends on its own state
  // only.
  bool read = false;
  std::size_t drawBefore = 0;
  if (anyEdges_) {
    // The search runs from the end so that it stops at the last reader. If effects 1 and 2 of four
    // have edges but only 1 reads at this frame, drawBefore is 1: effect 0 draws, the others only
    // simulate. If the reader is effect 0, the background is still filled but no effect draws.
    for (std::size_t i = effects.size(); i-- > 0;) {
      if (readsEdges_[i] && effects[i]->ReadsFrameAt(frame)) {
        read = true;
        drawBefore = i;
        break;
      }
    }
  }
  // Even the first effect's map sees the background.
  if (read) background_.Fill(host_.Frame());
  if (drawBefore > 0) ++replayFramesDrawn_;
  for (EmitterShape* s : scene_.Shapes()) s->Update(frame);
  for (std::size_t i = 0; i < effects.size(); ++i) {
    if (log_ != nullptr) log_->Record(frame, i, host_.RandomStream());
    if (i < drawBefore) {
      effects[i]->Update(frame);
    } else {
      effects[i]->Simulate(frame);
    }
  }
  if (log_ != nullptr) log_->Record(frame, effects.size(), host_.RandomStream());
}

void Renderer::KeepStreamLog(StreamLog* log) { log_ = log; }

void Renderer::Render(int32_t frame, std::vector<bool>* changed) {
  background_.Fill(host_.Frame());
  for (EmitterShape* s : scene_.Shapes()) s->Update(frame);
  const std::vector<EffectObject*>& effects = scene_.Effects();
  cuts_.resize(effects.size());
  refusals_.resize(effects.size());
  const Bitmap& picture = host_.Frame();
  const auto bytes = static_cast<std::size_t>(picture.GetStride()) * static_cast<std::size_t>(picture.GetHeight());
  for (std::size_t i = 0; i < effects.size(); ++i) {
    // An entry already true is not watched again, which saves the copy and the compare. The copy
    // is taken after the earlier effects have drawn, so a difference is this effect's own. The
    // stride must be positive because bytes is computed from it as an unsigned size.
    const bool watched = changed != nullptr && i < changed->size() && !(*changed)[i] && picture.GetBits() != nullptr &&
                         picture.GetStride() > 0;
    if (watched) before_.assign(picture.GetBits(), picture.GetBits() + bytes);
    if (log_ != nullptr) log_->Record(frame, i, host_.RandomStream());
    effects[i]->Update(frame);
    if (log_ != nullptr && i + 1 == effects.size()) log_->Record(frame, effects.size(), host_.RandomStream());
    if (watched && std::memcmp(before_.data(), picture.GetBits(), bytes) != 0) (*changed)[i] = true;
    cuts_[i].Add(frame, effects[i]->GetSkippedSprites());
    refusals_[i].Add(frame, effects[i]->GetRefusedBirths());
  }
}

// firstFrame is set once, so it is the lowest only when frames come in rising order. Skips of 3 at
// frame 5 and 7 at frame 9 give frames 2, firstFrame 5, mostSkipped 7.
void Renderer::Cut::Add(int32_t frame, int32_t count) {
  if (count <= 0) return;
  if (frames++ == 0) firstFrame = frame;
  mostSkipped = std::max(mostSkipped, count);
}

void Renderer::Cut::Add(const Cut& other) {
  if (other.frames == 0) return;
  // An empty tally's firstFrame of 0 is no real frame and must not win the minimum. Merging 1
  // frame, first 3, into 2 frames, first 5, gives 3 frames, first 3.
  firstFrame = frames == 0 ? other.firstFrame : std::min(firstFrame, other.firstFrame);
  frames += other.frames;
  mostSkipped = std::max(mostSkipped, other.mostSkipped);
}

std::vector<std::string> Renderer::CutWarnings(const std::string& scenePath) const {
  std::vector<std::string> lines;
  const std::vector<EffectObject*>& effects = scene_.Effects();
  for (std::size_t i = 0; i < effects.size(); ++i) {
    std::string name;
    for (const SceneObject& object : scene_.Objects()) {
      if (object.effect == effects[i]) name = object.name;
    }
    const std::string effect = scenePath + ": warning: effect '" + name + "': ";
    auto frames = [](const Cut& cut) {
      return std::to_string(cut.frames) + (cut.frames == 1 ? " frame" : " frames") + " (first " +
             std::to_string(cut.firstFrame) + ")";
    };
    if (i < prerollsRun_.size() && i < prerolls_.size() && prerollsRun_[i] < prerolls_[i]) {
      lines.push_back(effect + "its preroll ran " + std::to_string(prerollsRun_[i]) + " of the " +
                      std::to_string(prerolls_[i]) +
                      " frames asked for: the rest would pass the effect's preroll work bound");
    }
    if (i < cuts_.size() && cuts_[i].frames > 0) {
      lines.push_back(effect + frames(cuts_[i]) + " drawn without some of their sprites, up to " +
                      std::to_string(cuts_[i].mostSkipped) +
                      " a frame: drawing them all would pass the effect's per-frame work bound");
    }
    if (i < refusals_.size() && refusals_[i].frames > 0) {
      lines.push_back(effect + frames(refusals_[i]) + " could not make all their births, up to " +
                      std::to_string(refusals_[i].mostSkipped) +
                      " refused a frame: the particles' side storage (a trail's past positions) is full, or "
                      "memory ran out");
    }
  }
  return lines;
}

void Renderer::AddCuts(const Renderer& other) {
  // Render gives cuts_ and refusals_ their size, so a renderer that drew no frame has empty ones
  // to grow here. Counts are summed, so each other renderer is to be added once.
  if (other.cuts_.size() > cuts_.size()) cuts_.resize(other.cuts_.size());
  if (other.refusals_.size() > refusals_.size()) refusals_.resize(other.refusals_.size());
  for (std::size_t i = 0; i < other.cuts_.size(); ++i) cuts_[i].Add(other.cuts_[i]);
  for (std::size_t i = 0; i < other.refusals_.size(); ++i) refusals_[i].Add(other.refusals_[i]);
  // Every copy of the scene prerolls alike; one that has not rewound yet
  // learns it from the other.
  if (prerollsRun_.empty()) prerollsRun_ = other.prerollsRun_;
}

int64_t Renderer::LiveCount() const {
  int64_t n = 0;
  for (const EffectObject* e : scene_.Effects()) n += e->GetLiveCount();
  return n;
}

}  // namespace motes::host
