// The cheapest pass through a scene that knows where every object stands:
// it replays frame after frame (Renderer::Replay: simulation only, except
// that in the frames an edge-interacting effect reads, the layers below it
// are drawn for its edge map; nothing is encoded) and captures a checkpoint
// at each frame it is asked for, handing it on. A render's scout runs one
// step ahead of its workers, so each worker restores the state before the
// frames it renders instead of replaying the others' frames; `motes scout`
// runs it alone to write a farm's checkpoints to disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "host/render/checkpoint.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"

namespace motes::host {

class Scout {
 public:
  // Whether the state before `frame` is wanted.
  using Wants = std::function<bool(int32_t frame)>;
  // Takes a checkpoint the scout captured; false ends the walk.
  using Take = std::function<bool(Checkpoint&& checkpoint)>;
  // Gives a checkpoint whose buffers the next capture may reuse (one a
  // worker has restored already), or leaves it empty.
  using Spare = std::function<void(Checkpoint* checkpoint)>;

  // Over objects with a prepared renderer (the seeker's).
  explicit Scout(Seeker& seeker) : seeker_(seeker) {}

  // Brings the objects to `origin` (a checkpoint from disk, restored when
  // given and usable) or else to the scene's start, then walks forward until
  // they stand before `until`, offering every frame it stands before to
  // `wants` (the origin's frame included) and the wanted checkpoints to
  // `take`. False when a checkpoint could not be captured (an effect that
  // cannot save its state) or `take` ended the walk; `Problem()` says which.
  bool Walk(const Checkpoint* origin, int32_t until, const Wants& wants, const Take& take,
            const Spare& spare = nullptr);

  // The frame the objects stand before, for progress (any thread).
  int32_t Position() const { return position_.load(); }
  // Where the walk began: the origin's frame or the scene's start.
  int32_t Began() const { return began_.load(); }
  bool StartedFromOrigin() const { return fromOrigin_; }
  int64_t Captured() const { return captured_; }
  const std::string& Problem() const { return problem_; }

 private:
  Seeker& seeker_;
  std::atomic<int32_t> position_{0};
  std::atomic<int32_t> began_{0};
  bool fromOrigin_ = false;
  int64_t captured_ = 0;
  std::string problem_;
};

}  // namespace motes::host
