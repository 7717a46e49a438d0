// One checkpoint of a scene: the state every object of the scene stands in
// just before `frame` — each effect's snapshot (in document order) and the
// host's random stream, which is all a replay reads that the next frames do
// not write afresh (shapes and the frame are rebuilt by every frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/scene/seeded_random.h"

namespace motes::host {

struct Checkpoint {
  // One effect's snapshot (left uninitialised until the effect writes it:
  // a large one is written once, not cleared first).
  struct Snapshot {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;      // of the snapshot
    std::size_t capacity = 0;  // of `bytes`, which a later capture may reuse
  };

  int32_t frame = 0;
  SeededRandom random;
  std::vector<Snapshot> effects;

  // Bytes held, what the store's budget counts.
  std::size_t Bytes() const {
    std::size_t n = sizeof(Checkpoint) + effects.capacity() * sizeof(Snapshot);
    for (const Snapshot& e : effects) n += e.capacity > e.size ? e.capacity : e.size;
    return n;
  }
};

}  // namespace motes::host
