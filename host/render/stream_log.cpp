/*
 * Stores copies of a random stream in one flat vector, a row of effects + 1 turns per frame, with
 * parallel flags telling recorded slots from those a resize merely filled; Reset sets the row
 * width and first frame that all indexing rests on.
 */
#include "host/render/stream_log.h"

namespace motes::host {

void StreamLog::Reset(std::size_t effects, int32_t start) {
  turns_ = effects + 1;
  first_ = start - 1;
  states_.clear();
  recorded_.clear();
}

std::size_t StreamLog::Index(int32_t frame, std::size_t turn) const {
  // With 3 effects and start 10, turns_ is 4 and first_ is 9, so frame 11, turn 2 lands at 2 * 4 +
  // 2 = 10.
  return static_cast<std::size_t>(int64_t{frame} - first_) * turns_ + turn;
}

void StreamLog::Record(int32_t frame, std::size_t turn, const SeededRandom& stream) {
  if (frame < first_ || turn >= turns_) return;
  const std::size_t at = Index(frame, turn);
  if (at >= states_.size()) {
    states_.resize(at + 1);
    recorded_.resize(at + 1, false);
  }
  states_[at] = stream;
  recorded_[at] = true;
}

const SeededRandom* StreamLog::At(int32_t frame, std::size_t turn) const {
  if (frame < first_ || turn >= turns_) return nullptr;
  const std::size_t at = Index(frame, turn);
  return at < states_.size() && recorded_[at] ? &states_[at] : nullptr;
}

void StreamLog::DropFrom(int32_t frame) {
  if (frame <= first_) {
    states_.clear();
    recorded_.clear();
    return;
  }
  const std::size_t at = Index(frame, 0);
  if (at < states_.size()) {
    states_.resize(at);
    recorded_.resize(at);
  }
}

}  // namespace motes::host
