/*
 * Walks the scene's objects forward one frame at a time through the seeker and moves a checkpoint
 * out to the caller wherever one is wanted.
 */
#include "host/render/scout.h"

#include <climits>
#include <new>
#include <utility>

namespace motes::host {

bool Scout::Walk(const Checkpoint* origin, int32_t until, const Wants& wants, const Take& take, const Spare& spare) {
  fromOrigin_ = origin != nullptr && origin->frame <= until && seeker_.Restore(*origin);
  if (!fromOrigin_) {
    // A refused origin leaves the objects partly restored: from the start.
    seeker_.Invalidate();
    // No start lies below INT32_MIN, so SeekTo raises it to the scene's start.
    seeker_.SeekTo(INT32_MIN);
  }
  began_.store(seeker_.Position());
  for (int32_t at = began_.load();; ++at) {
    position_.store(at);
    if (wants(at)) {
      Checkpoint checkpoint;
      bool captured = false;
      if (spare) spare(&checkpoint);
      try {
        captured = seeker_.Capture(&checkpoint);
      } catch (const std::bad_alloc&) {
        problem_ = "out of memory for a checkpoint of frame " + std::to_string(at);
        return false;
      }
      if (!captured) {
        problem_ = "an effect cannot save its state at frame " + std::to_string(at);
        return false;
      }
      ++captured_;
      if (!take(std::move(checkpoint))) {
        problem_ = "stopped";
        return false;
      }
    }
    // Tested after the offer, so `until` is offered too: a walk from 10 to 12 offers 10, 11 and 12
    // but replays only 10 and 11.
    if (at >= until) return true;
    seeker_.SeekTo(at + 1);
  }
}

}  // namespace motes::host
