// Brings a scene's objects to any frame the quickest exact way: from where
// they stand when that is closest, else from the nearest checkpoint before
// the frame, else from the scene's start; the frames in between are
// replayed (Renderer::Replay) and checkpoints are made on the way, as the
// store asks for them. Every path gives the same bytes as a render from the
// start: the checkpoints hold the effects' whole run state and the host's
// random stream, and everything else a frame reads is rebuilt by the frame.
#pragma once

#include <cstdint>

#include "host/render/checkpoint_store.h"
#include "host/render/renderer.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class Seeker {
 public:
  // What the seeks did, for tests, benchmarks and the live preview.
  struct Counts {
    int64_t replayed = 0;     // frames replayed
    int64_t restarts = 0;     // seeks that began at the scene's start
    int64_t restored = 0;     // seeks that began at a checkpoint
    int64_t checkpoints = 0;  // checkpoints made
  };

  // Without a store every seek that cannot go on from where the objects
  // stand begins at the start. The renderer must be prepared.
  Seeker(const Scene& scene, RenderHost& host, Renderer& renderer, CheckpointStore* store = nullptr);

  // The objects just before `frame` (from the scene's start on).
  // `progress` (when given) hears of every frame replayed, of how many this
  // seek replays.
  void SeekTo(int32_t frame, const Renderer::Progress& progress = nullptr);
  // Frame `frame` drawn into the host's frame, seeking first; the objects
  // then stand just before frame + 1. `progress` as for SeekTo.
  void Render(int32_t frame, const Renderer::Progress& progress = nullptr);
  // The objects were changed from outside (an edit): where they stand is no
  // longer known. The checkpoints are stale too (CheckpointStore::Clear).
  void Invalidate() { known_ = false; }

  // Where the objects stand (which must be known), as a checkpoint another
  // copy of the scene can start from (Restore), reusing the snapshot
  // buffers `checkpoint` holds where they are large enough. False when an
  // effect cannot save its state.
  bool Capture(Checkpoint* checkpoint) const;
  // The objects brought to a checkpoint. False when an effect refuses its
  // snapshot: the objects are then partly restored, and the next seek
  // begins at the start.
  bool Restore(const Checkpoint& checkpoint);

  // The frame the objects stand just before, when known.
  bool PositionKnown() const { return known_; }
  int32_t Position() const { return position_; }
  const Counts& Stats() const { return counts_; }

 private:
  // Every object to the start; a checkpoint of it when wanted.
  void Restart();
  // A checkpoint of where the objects stand, when the store wants one.
  void TakeCheckpoint();

  const Scene& scene_;
  RenderHost& host_;
  Renderer& renderer_;
  CheckpointStore* store_;
  bool known_ = false;
  int32_t position_ = 0;
  Counts counts_;
};

}  // namespace motes::host
