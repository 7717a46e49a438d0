#include "model/particle_pool.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "model/particle_base.h"

namespace motes {
namespace {

// Past what is asked for, a block grows by this fraction of it (and this
// many records more, so that small pools do not grow one by one). A steady
// population with turnover asks for its live count plus one frame's births;
// the margin over that keeps it within the record's size plus 8 bytes per
// live particle (measured by bench/particle_bench from 1,000 particles on)
// while a population ramping up by a hundredth a frame grows its block
// only every other frame.
constexpr std::size_t kGrowthDivisor = 48;
constexpr std::size_t kGrowthMinimum = 8;
// A pool in use below a quarter of its block gives storage back.
constexpr std::size_t kTrimDivisor = 4;

unsigned char* Allocate(std::size_t records, std::size_t bytesEach) noexcept {
  if (records == 0 || bytesEach == 0) return nullptr;
  if (records > std::numeric_limits<std::size_t>::max() / bytesEach) return nullptr;
  return static_cast<unsigned char*>(::operator new(records* bytesEach, std::nothrow));
}

void Free(unsigned char* block) noexcept { ::operator delete(block); }

}  // namespace

ParticlePool::~ParticlePool() {
  Clear();
  Free(records_);
  Free(side_);
}

ParticlePool::ParticlePool(ParticlePool&& other) noexcept { Swap(other); }

ParticlePool& ParticlePool::operator=(ParticlePool&& other) noexcept {
  ParticlePool old(std::move(other));
  Swap(old);
  return *this;
}

void ParticlePool::Swap(ParticlePool& other) noexcept {
  std::swap(kind_, other.kind_);
  std::swap(records_, other.records_);
  std::swap(side_, other.side_);
  std::swap(head_, other.head_);
  std::swap(count_, other.count_);
  std::swap(capacity_, other.capacity_);
  std::swap(sideSize_, other.sideSize_);
  std::swap(baseOffset_, other.baseOffset_);
}

bool ParticlePool::SetKind(const RecordKind* kind) {
  if (kind == kind_) return true;
  if (count_ > 0) return false;
  // Storage is laid out for the old kind's sizes.
  Free(records_);
  Free(side_);
  records_ = side_ = nullptr;
  head_ = 0;
  capacity_ = 0;
  baseOffset_ = 0;
  kind_ = kind;
  sideSize_ = kind != nullptr ? kind->sideSize : 0;
  return true;
}

bool ParticlePool::SetSideSize(std::size_t bytes, SideRelayout relayout, void* context) noexcept {
  if (kind_ == nullptr) return false;
  if (bytes == sideSize_) return true;
  unsigned char* side = nullptr;
  if (bytes > 0 && capacity_ > 0) {
    side = Allocate(capacity_, bytes);
    if (side == nullptr) return false;
    std::memset(side, 0, capacity_ * bytes);
  }
  if (side != nullptr && side_ != nullptr) {
    for (std::size_t i = 0; i < count_; ++i) {
      // Records stay in their slots; only the side array is laid out anew.
      const std::size_t slot = Slot(i);
      const unsigned char* from = side_ + slot * sideSize_;
      unsigned char* to = side + slot * bytes;
      if (relayout != nullptr) {
        relayout(*(*this)[i], from, sideSize_, to, bytes, context);
      } else {
        std::memcpy(to, from, bytes < sideSize_ ? bytes : sideSize_);
      }
    }
  }
  Free(side_);
  side_ = side;
  sideSize_ = bytes;
  return true;
}

std::size_t ParticlePool::BytesHeld() const {
  if (kind_ == nullptr) return 0;
  return capacity_ * (kind_->size + sideSize_);
}

bool ParticlePool::Reallocate(std::size_t capacity) noexcept {
  unsigned char* records = Allocate(capacity, kind_->size);
  if (records == nullptr && capacity > 0) return false;
  unsigned char* side = nullptr;
  if (sideSize_ > 0 && capacity > 0) {
    side = Allocate(capacity, sideSize_);
    if (side == nullptr) {
      Free(records);
      return false;
    }
  }
  for (std::size_t i = 0; i < count_; ++i) {
    const std::size_t slot = Slot(i);
    kind_->relocate(records + i * kind_->size, SlotAddress(slot));
    if (side != nullptr) std::memcpy(side + i * sideSize_, side_ + slot * sideSize_, sideSize_);
  }
  Free(records_);
  Free(side_);
  records_ = records;
  side_ = side;
  head_ = 0;
  capacity_ = capacity;
  return true;
}

bool ParticlePool::Reserve(std::size_t count, std::size_t most) noexcept {
  if (kind_ == nullptr) return false;
  if (count <= capacity_) return true;
  std::size_t margin = count / kGrowthDivisor + kGrowthMinimum;
  if (most > count && most - count < margin) margin = most - count;
  if (most <= count) margin = 0;
  if (margin > 0 && count <= std::numeric_limits<std::size_t>::max() - margin && Reallocate(count + margin)) {
    return true;
  }
  // Without room for the margin, exactly what was asked for.
  return Reallocate(count);
}

void ParticlePool::Append(ParticleBase* record) {
  if (count_ == 0) {
    baseOffset_ = reinterpret_cast<unsigned char*>(record) - SlotAddress(head_);
  }
  if (side_ != nullptr) std::memset(SideAt(count_), 0, sideSize_);
  ++count_;
}

void ParticlePool::Clear() noexcept {
  for (std::size_t i = 0; i < count_; ++i) kind_->destroy(SlotAddress(Slot(i)));
  count_ = 0;
  head_ = 0;
}

void ParticlePool::Trim() noexcept {
  if (kind_ == nullptr || capacity_ <= kGrowthMinimum || count_ >= capacity_ / kTrimDivisor) return;
  // A failed reallocation keeps the larger block, which is no loss.
  Reallocate(count_ == 0 ? 0 : count_ + count_ / kGrowthDivisor + kGrowthMinimum);
}

}  // namespace motes
