/*
 * Holds checkpoints in memory by frame and keeps them within a byte budget by thinning. When an
 * Add or Replace goes over, entries off twice the current spacing are dropped, oldest made first;
 * once none are left the spacing itself coarsens, and Wants follows it. `bytes_` is the sum of the
 * entries' recorded sizes, so whatever changes the map must adjust it too.
 */
#include "host/render/checkpoint_store.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace motes::host {

CheckpointStore::CheckpointStore(int32_t origin, int32_t interval, std::size_t budget)
    : origin_(origin), interval_(std::max(interval, 1)), budget_(budget) {}

void CheckpointStore::SetOrigin(int32_t origin) {
  if (origin == origin_) return;
  origin_ = origin;
  // The spacing is counted from the origin, so entries kept under the old one would no longer line
  // up.
  Clear();
}

bool CheckpointStore::Wants(int32_t frame) const {
  const int64_t offset = int64_t{frame} - origin_;
  return offset >= 0 && offset % Spacing() == 0 && byFrame_.find(frame) == byFrame_.end();
}

const Checkpoint* CheckpointStore::Nearest(int32_t frame) const {
  // Finds the first entry after `frame` and steps back one: with 0, 50 and 100 held, frame 99
  // gives 50 and frame 100 gives 100. The pointer lasts until that entry is removed.
  auto it = byFrame_.upper_bound(frame);
  if (it == byFrame_.begin()) return nullptr;
  return &std::prev(it)->second.checkpoint;
}

bool CheckpointStore::Add(Checkpoint checkpoint) {
  const std::size_t bytes = checkpoint.Bytes();
  if (bytes > budget_) return false;
  // An older entry for the same frame goes first, or its bytes would stay counted after being
  // overwritten.
  Remove(checkpoint.frame);
  const int32_t frame = checkpoint.frame;
  byFrame_[frame] = Entry{std::move(checkpoint), bytes, made_++};
  bytes_ += bytes;
  while (bytes_ > budget_ && ThinOnce(frame)) {
  }
  return byFrame_.find(frame) != byFrame_.end();
}

// Drops one entry other than `keep`; false when there is none to drop.
bool CheckpointStore::ThinOnce(int32_t keep) {
  if (byFrame_.size() <= 1) {
    // A single checkpoint over the budget cannot happen (Add refuses it).
    return false;
  }
  for (;;) {
    const int64_t coarser = Spacing() * 2;
    auto oldest = byFrame_.end();
    for (auto it = byFrame_.begin(); it != byFrame_.end(); ++it) {
      // With origin 0, spacing 50 and frames 0, 50, 100 and 150, the candidates are 50 and 150.
      // Once both are gone the next level tests against 200 and 100 goes. The origin lies on any
      // spacing, so it outlasts the rest.
      if ((int64_t{it->first} - origin_) % coarser == 0 || it->first == keep) continue;
      if (oldest == byFrame_.end() || it->second.made < oldest->second.made) oldest = it;
    }
    if (oldest != byFrame_.end()) {
      bytes_ -= oldest->second.bytes;
      byFrame_.erase(oldest);
      return true;
    }
    // Everything already lies on twice the spacing: ask for that from now
    // on and thin at the next coarser one. Past the range of frame offsets
    // only the start is left beside the new one; then the start goes too.
    if (Spacing() > (int64_t{1} << 31)) {
      for (auto it = byFrame_.begin(); it != byFrame_.end(); ++it) {
        if (it->first == keep) continue;
        bytes_ -= it->second.bytes;
        byFrame_.erase(it);
        return true;
      }
      return false;
    }
    ++level_;
  }
}

void CheckpointStore::Remove(int32_t frame) {
  auto it = byFrame_.find(frame);
  if (it == byFrame_.end()) return;
  bytes_ -= it->second.bytes;
  byFrame_.erase(it);
}

void CheckpointStore::RemoveAfter(int32_t frame) {
  for (auto it = byFrame_.upper_bound(frame); it != byFrame_.end();) {
    bytes_ -= it->second.bytes;
    it = byFrame_.erase(it);
  }
}

std::vector<int32_t> CheckpointStore::Frames() const {
  std::vector<int32_t> frames;
  frames.reserve(byFrame_.size());
  for (const auto& [frame, entry] : byFrame_) frames.push_back(frame);
  return frames;
}

bool CheckpointStore::Replace(int32_t frame, std::size_t effect, Checkpoint::Snapshot snapshot) {
  auto it = byFrame_.find(frame);
  if (it == byFrame_.end() || effect >= it->second.checkpoint.effects.size()) return false;
  Entry& entry = it->second;
  entry.checkpoint.effects[effect] = std::move(snapshot);
  // The new snapshot may differ in size, so the entry's old share is taken out and the recounted
  // one put in before the budget is tested.
  bytes_ -= entry.bytes;
  entry.bytes = entry.checkpoint.Bytes();
  bytes_ += entry.bytes;
  while (bytes_ > budget_ && ThinOnce(frame)) {
  }
  return true;
}

void CheckpointStore::Clear() {
  byFrame_.clear();
  bytes_ = 0;
  // The spacing returns to the starting interval, since the thinning belonged to the dropped
  // entries.
  level_ = 0;
}

}  // namespace motes::host
