// The particles that burst in one update, kept from the population's step
// (where no particle may be added) until the children are born after it:
// each parent's run state as its record kind writes it for snapshots, and
// the function that starts a child of its record type from that state.
// Bounded: the children of all the bursts of one update are at most the
// births of one update.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace motes {

class BurstBirths;
class ParticleBase;
struct RecordKind;

// Starts `child` (a new record of the parent's type, constructed, not
// spawned) as child `index` of the parent whose state is `parentState`;
// index -1 is the burst's flash.
using BurstStarter = void (*)(ParticleBase& child, const unsigned char* parentState, int32_t index,
                              const BurstBirths& births);

class BurstQueue {
 public:
  struct Entry {
    std::size_t offset;  // of the parent's state in the queue's bytes
    BurstStarter starter;
  };

  bool Empty() const { return entries_.empty(); }
  // Whether `children` more fit within the bound.
  bool Accepts(int32_t children) const;
  // The parent's state (kind.saveState) and starter; may throw when memory
  // runs out, leaving the queue as it was.
  void Push(const RecordKind& kind, const ParticleBase& parent, BurstStarter starter, int32_t children);
  const std::vector<Entry>& Entries() const { return entries_; }
  const unsigned char* State(const Entry& entry) const { return bytes_.data() + entry.offset; }
  void Clear();
  void Swap(BurstQueue& other) noexcept;

 private:
  std::vector<Entry> entries_;
  std::vector<unsigned char> bytes_;
  int64_t children_ = 0;
};

}  // namespace motes
