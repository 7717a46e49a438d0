// Where the host's random stream stood at every effect's turn of every
// frame a renderer simulated: before effect i's update of frame f (turn i)
// and after the last effect's (turn = the number of effects), with the
// turns of the rewind at the scene's start filed under frame start - 1.
// Every effect draws from the one stream in document order, so an effect
// that draws as many numbers as it did leaves the stream where the log
// says the next one found it: that is how a re-simulation of one edited
// effect knows the others' states still hold (EditReplay).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/scene/seeded_random.h"

namespace motes::host {

class StreamLog {
 public:
  // Forgets everything; turns of `effects` effects from `start` on.
  void Reset(std::size_t effects, int32_t start);
  void Record(int32_t frame, std::size_t turn, const SeededRandom& stream);
  // Null when that turn was not recorded.
  const SeededRandom* At(int32_t frame, std::size_t turn) const;
  // Forgets the turns of `frame` and after.
  void DropFrom(int32_t frame);

 private:
  std::size_t Index(int32_t frame, std::size_t turn) const;

  std::size_t turns_ = 1;
  int32_t first_ = -1;
  std::vector<SeededRandom> states_;
  std::vector<bool> recorded_;
};

}  // namespace motes::host
