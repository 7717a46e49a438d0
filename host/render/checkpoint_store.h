// The checkpoints of one scene, every `Interval()` frames from its start,
// within a memory budget. Past the budget the store thins itself: it drops
// every other checkpoint, the oldest made first, so the spacing doubles
// where the scene was visited longest ago; once none is left at the finest
// spacing it asks for checkpoints at twice the spacing from then on. So a
// seek always finds a checkpoint at most (spacing - 1) frames before it
// wherever one was made, and the store never holds more than its budget.
//
// The store knows nothing of the objects: the Seeker makes and restores
// the checkpoints. A change to an object (an edit) makes them stale:
// whoever edits calls Clear, or replaces what the edit changed (Replace).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "host/render/checkpoint.h"

namespace motes::host {

class CheckpointStore {
 public:
  // At most 256 MB of checkpoints per scene.
  static constexpr std::size_t kDefaultBudget = std::size_t{256} << 20;
  // Frames between two checkpoints: a seek replays fewer than this many
  // frames past the nearest one. Chosen by measurement (bench/seek_bench):
  // a snapshot costs about as much as simulating a frame or two of the same
  // population, so every 16 frames keeps the making of checkpoints to a few
  // per cent of a replay while a seek replays 8 frames on average.
  static constexpr int32_t kDefaultInterval = 16;

  explicit CheckpointStore(int32_t origin = 0, int32_t interval = kDefaultInterval,
                           std::size_t budget = kDefaultBudget);

  // The frame the spacing counts from (the scene's start); changing it
  // drops every checkpoint.
  void SetOrigin(int32_t origin);
  int32_t Origin() const { return origin_; }
  int32_t Interval() const { return interval_; }
  // The spacing checkpoints are asked for at now: the interval, doubled
  // once for every round of thinning.
  int64_t Spacing() const { return static_cast<int64_t>(interval_) << level_; }
  std::size_t Budget() const { return budget_; }

  // Whether a checkpoint of `frame` is wanted: it lies on the spacing and
  // is not held yet.
  bool Wants(int32_t frame) const;
  // The checkpoint nearest before or at `frame`, or null.
  const Checkpoint* Nearest(int32_t frame) const;
  // Takes the checkpoint (replacing one of the same frame) and thins the
  // store back into its budget. False, keeping nothing, when the checkpoint
  // alone is larger than the budget.
  bool Add(Checkpoint checkpoint);
  // Drops one checkpoint (one that would not restore).
  void Remove(int32_t frame);
  // Drops the checkpoints after `frame`.
  void RemoveAfter(int32_t frame);
  // The frames of the checkpoints held, in order.
  std::vector<int32_t> Frames() const;
  // Puts `snapshot` in the place of effect `effect`'s in the checkpoint of
  // `frame` (an edit re-simulated that effect alone) and thins the store
  // back into its budget. False when there is no such checkpoint or place.
  bool Replace(int32_t frame, std::size_t effect, Checkpoint::Snapshot snapshot);
  void Clear();

  std::size_t Count() const { return byFrame_.size(); }
  std::size_t Bytes() const { return bytes_; }

 private:
  struct Entry {
    Checkpoint checkpoint;
    std::size_t bytes = 0;
    uint64_t made = 0;  // order of making, for "oldest first"
  };
  // Drops the oldest checkpoint off twice the current spacing other than
  // `keep` (the one just made), raising the spacing when there is none;
  // false when nothing can go.
  bool ThinOnce(int32_t keep);

  int32_t origin_;
  int32_t interval_;
  std::size_t budget_;
  int32_t level_ = 0;
  std::map<int32_t, Entry> byFrame_;
  std::size_t bytes_ = 0;
  uint64_t made_ = 0;
};

}  // namespace motes::host
