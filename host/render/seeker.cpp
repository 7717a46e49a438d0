#include "host/render/seeker.h"

#include <algorithm>
#include <climits>
#include <new>
#include <utility>

namespace motes::host {

Seeker::Seeker(const Scene& scene, RenderHost& host, Renderer& renderer, CheckpointStore* store)
    : scene_(scene), host_(host), renderer_(renderer), store_(store) {
  if (store_ != nullptr) store_->SetOrigin(scene_.Settings().start);
}

void Seeker::Restart() {
  renderer_.Restart();
  known_ = true;
  position_ = scene_.Settings().start;
  ++counts_.restarts;
  TakeCheckpoint();
}

bool Seeker::Capture(Checkpoint* c) const {
  c->frame = position_;
  c->random = host_.RandomStream();
  const std::vector<EffectObject*>& effects = scene_.Effects();
  c->effects.resize(effects.size());
  for (std::size_t i = 0; i < effects.size(); ++i) {
    Checkpoint::Snapshot& snapshot = c->effects[i];
    // A buffer kept from an earlier capture is written straight away (a
    // snapshot of the same effect rarely grows); only when it is too small
    // is the size asked and a larger one made.
    if (snapshot.bytes != nullptr && snapshot.capacity > 0) {
      const int32_t written = effects[i]->SaveState(
          snapshot.bytes.get(), static_cast<int32_t>(std::min<std::size_t>(snapshot.capacity, INT32_MAX)));
      if (written > 0) {
        snapshot.size = static_cast<std::size_t>(written);
        continue;
      }
    }
    const int32_t size = effects[i]->SaveState(nullptr, 0);
    if (size <= 0) return false;
    snapshot.bytes.reset(new unsigned char[static_cast<std::size_t>(size)]);
    snapshot.size = snapshot.capacity = static_cast<std::size_t>(size);
    if (effects[i]->SaveState(snapshot.bytes.get(), size) != size) return false;
  }
  return true;
}

void Seeker::TakeCheckpoint() {
  if (store_ == nullptr || !store_->Wants(position_)) return;
  try {
    Checkpoint c;
    if (Capture(&c) && store_->Add(std::move(c))) ++counts_.checkpoints;
  } catch (const std::bad_alloc&) {
    // No room for this checkpoint: the seek goes on without it.
  }
}

bool Seeker::Restore(const Checkpoint& checkpoint) {
  const std::vector<EffectObject*>& effects = scene_.Effects();
  if (checkpoint.effects.size() != effects.size()) return false;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const Checkpoint::Snapshot& snapshot = checkpoint.effects[i];
    if (effects[i]->RestoreState(snapshot.bytes.get(), static_cast<int32_t>(snapshot.size)) != 1) return false;
  }
  // The stream and position change only after all effects have accepted their snapshots.
  host_.SetRandomStream(checkpoint.random);
  known_ = true;
  position_ = checkpoint.frame;
  ++counts_.restored;
  return true;
}

void Seeker::SeekTo(int32_t frame, const Renderer::Progress& progress) {
  const int32_t start = scene_.Settings().start;
  if (frame < start) frame = start;
  const bool goOn = known_ && position_ <= frame;
  const Checkpoint* nearest = store_ != nullptr ? store_->Nearest(frame) : nullptr;
  // Standing at 40 and seeking 100, a checkpoint at 80 is taken and leaves 20 frames to replay,
  // while one at 30 is passed over.
  if (nearest != nullptr && (!goOn || nearest->frame > position_)) {
    // The number is copied because Remove may destroy the checkpoint that nearest points to.
    const int32_t at = nearest->frame;
    if (!Restore(*nearest)) {
      // An effect refused it: the objects are partly restored, so begin
      // again at the start, without that checkpoint.
      store_->Remove(at);
      Restart();
    }
  } else if (!goOn) {
    Restart();
  }
  // Measured after any restore or restart, so progress covers just the frames this seek replays.
  const int32_t from = position_;
  while (position_ < frame) {
    renderer_.Replay(position_);
    ++counts_.replayed;
    ++position_;
    TakeCheckpoint();
    if (progress) progress(int64_t{position_} - from, int64_t{frame} - from);
  }
}

void Seeker::Render(int32_t frame, const Renderer::Progress& progress) {
  SeekTo(frame, progress);
  renderer_.Render(frame);
  position_ = frame + 1;
  TakeCheckpoint();
}

}  // namespace motes::host
