/*
 * Packs the saved states of bursting parents end to end in one byte buffer, with an entry for each
 * and a running child total that Accepts tests but Push does not.
 */
#include "effects/burst_queue.h"

#include <utility>

#include "model/effect_base.h"
#include "model/record_kind.h"

namespace motes {

bool BurstQueue::Accepts(int32_t children) const {
  // The sum is taken in 64 bits, so a large count cannot wrap past the bound.
  return children >= 0 && children_ + children <= EffectBase::kMaxBirthsPerFrame;
}

void BurstQueue::Push(const RecordKind& kind, const ParticleBase& parent, BurstStarter starter, int32_t children) {
  const std::size_t offset = bytes_.size();
  // Room for the entry comes first, so the push_back below cannot throw once the bytes have grown.
  entries_.reserve(entries_.size() + 1);
  bytes_.resize(offset + kind.stateSize);
  kind.saveState(parent, bytes_.data() + offset);
  entries_.push_back({offset, starter});
  children_ += children;
}

void BurstQueue::Clear() {
  entries_.clear();
  bytes_.clear();
  children_ = 0;
}

void BurstQueue::Swap(BurstQueue& other) noexcept {
  entries_.swap(other.entries_);
  bytes_.swap(other.bytes_);
  std::swap(children_, other.children_);
}

}  // namespace motes
