// The live particles of one effect, in one contiguous block: records of one
// type (RecordKind) at a fixed stride, in birth order, and beside them an
// optional side array of plain bytes per record, indexed like the records
// and moved with them. Births construct records in place after the last
// one (no allocation per birth); Sweep visits every record in order, then
// ends those whose time is up and packs the survivors in order, so the
// drawing order stays the birth order.
//
// The block is used as a ring: the population starts at a head slot and
// may wrap past the block's end. The oldest particles end first, so the
// ended ones mostly sit at the head: packing moves the survivors in front
// of the last ended record back towards the newest ones and moves the head
// on, or those behind the first ended record forwards, whichever moves
// fewer. With lives of equal length nothing moves at all.
//
// Storage grows by a forty-eighth past what is asked for, so a steady
// population with turnover holds at most a few per cent more records than
// it has alive, and shrinks when the population falls below a quarter of
// it. The side bytes per record start at the kind's and may change while
// records live (a trail's length is a property): SetSideSize lays every
// record's bytes out again. Allocation never throws out of the pool: a
// block that cannot be had leaves the pool as it was and the caller learns
// it from the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "model/particle_base.h"
#include "model/record_kind.h"

namespace motes {

class ParticlePool {
 public:
  ParticlePool() = default;
  // Ends every record and gives the storage back.
  ~ParticlePool();
  ParticlePool(ParticlePool&& other) noexcept;
  ParticlePool& operator=(ParticlePool&& other) noexcept;
  ParticlePool(const ParticlePool&) = delete;
  ParticlePool& operator=(const ParticlePool&) = delete;
  void Swap(ParticlePool& other) noexcept;

  // The record type; set before the first record and kept from then on.
  const RecordKind* Kind() const { return kind_; }
  // False when the pool already holds records of another kind. A new kind
  // starts with its own side bytes (RecordKind::sideSize).
  bool SetKind(const RecordKind* kind);

  // Side bytes per record.
  std::size_t SideSize() const { return sideSize_; }
  // Carries one live record's side bytes from its old layout (`from`,
  // `fromBytes`) to the new one (`to`, `toBytes`, zeroed beforehand).
  using SideRelayout = void (*)(const ParticleBase& record, const unsigned char* from, std::size_t fromBytes,
                                unsigned char* to, std::size_t toBytes, void* context);
  // Makes the side array `bytes` per record. Live records keep what
  // `relayout` carries over (null: the common prefix). False, with nothing
  // changed, without a kind or when the block cannot be had.
  bool SetSideSize(std::size_t bytes, SideRelayout relayout, void* context) noexcept;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t Capacity() const { return capacity_; }
  // Bytes of storage held: records and side array, live or not.
  std::size_t BytesHeld() const;

  // Record i (< size()) in birth order.
  ParticleBase* operator[](std::size_t i) const {
    return std::launder(reinterpret_cast<ParticleBase*>(SlotAddress(Slot(i)) + baseOffset_));
  }
  ParticleBase* front() const { return (*this)[0]; }
  ParticleBase* back() const { return (*this)[count_ - 1]; }
  // The side bytes of record i (< size()); null without a side array.
  unsigned char* SideAt(std::size_t i) const { return side_ == nullptr ? nullptr : side_ + Slot(i) * sideSize_; }
  // The side bytes of `record` when it is a live record of this pool (not
  // a copy made elsewhere); null otherwise or without a side array.
  unsigned char* SideOf(const ParticleBase* record) const {
    if (side_ == nullptr || count_ == 0) return nullptr;
    // Compared as addresses: a record outside the block has no slot here,
    // and a slot of the ring outside the population holds no record.
    const auto at = reinterpret_cast<std::uintptr_t>(record) - static_cast<std::uintptr_t>(baseOffset_);
    const auto first = reinterpret_cast<std::uintptr_t>(records_);
    if (at < first || at >= first + capacity_ * kind_->size || (at - first) % kind_->size != 0) return nullptr;
    const std::size_t slot = (at - first) / kind_->size;
    const std::size_t index = slot >= head_ ? slot - head_ : slot + capacity_ - head_;
    return index < count_ ? side_ + slot * sideSize_ : nullptr;
  }
  // The index of a record of this pool.
  std::size_t IndexOf(const ParticleBase* record) const {
    const auto slot =
        static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(record) - baseOffset_ - records_) / kind_->size;
    return slot >= head_ ? slot - head_ : slot + capacity_ - head_;
  }

  // Room for `count` records in all, grown with the pool's margin but not
  // past `most` (at least `count`). False (nothing changed) without a kind
  // or when the block cannot be had.
  bool Reserve(std::size_t count, std::size_t most = SIZE_MAX) noexcept;
  // The raw storage of the next record (size() < Capacity()), to construct
  // it in; Append then adds it. A side array's bytes start zeroed.
  void* NextSlot() const { return SlotAddress(Slot(count_)); }
  void Append(ParticleBase* record);

  // Ends every record; the storage stays for the next run.
  void Clear() noexcept;
  // Gives storage back when fewer than a quarter of it is in use.
  void Trim() noexcept;

  // One pass over the population, Record being the pool's record type:
  // visit(Record&) for every record in order, then the records for which
  // ended(const Record&) holds (a test of the record's own members only)
  // are ended and the rest packed in order. If visit throws, the records it
  // has visited are packed the same way, the one it threw on and all after
  // it are kept, and the exception goes on.
  template <class Record, class Visit, class Ended>
  void Sweep(Visit&& visit, Ended&& ended);

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ParticleBase*;
    using difference_type = std::ptrdiff_t;
    using pointer = ParticleBase* const*;
    using reference = ParticleBase*;
    iterator() = default;
    iterator(const ParticlePool* pool, std::size_t i) : pool_(pool), i_(i) {}
    ParticleBase* operator*() const { return (*pool_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++i_;
      return old;
    }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    const ParticlePool* pool_ = nullptr;
    std::size_t i_ = 0;
  };
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, count_); }

 private:
  // The slot of record i (i <= size() < Capacity(), or i < size()).
  std::size_t Slot(std::size_t i) const {
    const std::size_t s = head_ + i;
    return s >= capacity_ ? s - capacity_ : s;
  }
  unsigned char* SlotAddress(std::size_t slot) const { return records_ + slot * kind_->size; }
  // Moves the records into a block of `capacity` (>= count_), unwrapped;
  // false when it cannot be had.
  bool Reallocate(std::size_t capacity) noexcept;
  // Packs records [0, region) of which `ended` holds for `deaths` records,
  // the first at `first` and the last at `last`; the records from `region`
  // on stay where they are. Forwards moves the survivors after `first`
  // down (region must be size()); backwards moves those before `last` up
  // and the head on.
  template <class Record, class Ended>
  void PackForwards(std::size_t first, std::size_t deaths, Ended& ended) noexcept;
  template <class Record, class Ended>
  void PackBackwards(std::size_t last, std::size_t deaths, Ended& ended) noexcept;
  template <class Record>
  void Move(std::size_t to, std::size_t from) noexcept;

  const RecordKind* kind_ = nullptr;
  unsigned char* records_ = nullptr;
  unsigned char* side_ = nullptr;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::size_t sideSize_ = 0;
  // Where a record's ParticleBase lies in it (0 for every ordinary record
  // type); learnt from the first record appended.
  std::ptrdiff_t baseOffset_ = 0;
};

template <class Record>
void ParticlePool::Move(std::size_t to, std::size_t from) noexcept {
  const std::size_t a = Slot(to);
  const std::size_t b = Slot(from);
  // The record's own type: the move is inlined, no call through the kind.
  Record* source = std::launder(reinterpret_cast<Record*>(SlotAddress(b)));
  new (SlotAddress(a)) Record(std::move(*source));
  source->Record::~Record();
  if (side_ != nullptr) std::memcpy(side_ + a * sideSize_, side_ + b * sideSize_, sideSize_);
}

template <class Record, class Ended>
void ParticlePool::PackForwards(std::size_t first, std::size_t deaths, Ended& ended) noexcept {
  std::size_t to = first;
  for (std::size_t i = first; i < count_; ++i) {
    Record* r = std::launder(reinterpret_cast<Record*>(SlotAddress(Slot(i))));
    if (ended(std::as_const(*r))) {
      r->Record::~Record();
    } else {
      if (to != i) Move<Record>(to, i);
      ++to;
    }
  }
  count_ -= deaths;
}

template <class Record, class Ended>
void ParticlePool::PackBackwards(std::size_t last, std::size_t deaths, Ended& ended) noexcept {
  std::size_t to = last;
  for (std::size_t i = last + 1; i-- > 0;) {
    Record* r = std::launder(reinterpret_cast<Record*>(SlotAddress(Slot(i))));
    if (ended(std::as_const(*r))) {
      r->Record::~Record();
    } else {
      if (to != i) Move<Record>(to, i);
      --to;
    }
  }
  head_ = Slot(deaths);
  count_ -= deaths;
  if (count_ == 0) head_ = 0;
}

template <class Record, class Visit, class Ended>
void ParticlePool::Sweep(Visit&& visit, Ended&& ended) {
  if (count_ == 0 || kind_->size != sizeof(Record)) return;
  const std::size_t count = count_;
  std::size_t deaths = 0;
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t slot = head_;
  std::size_t i = 0;
  try {
    for (; i < count; ++i) {
      Record& r = *std::launder(reinterpret_cast<Record*>(SlotAddress(slot)));
      visit(r);
      if (ended(std::as_const(r))) {
        if (deaths++ == 0) first = i;
        last = i;
      }
      if (++slot == capacity_) slot = 0;
    }
  } catch (...) {
    // Record i and those after it were not (wholly) visited: they stay.
    if (deaths > 0) PackBackwards<Record>(last, deaths, ended);
    throw;
  }
  if (deaths == 0) return;
  // Survivors that would move: behind the first ended record, or in front
  // of the last one.
  const std::size_t forwards = count - first - deaths;
  const std::size_t backwards = last + 1 - deaths;
  if (forwards < backwards) {
    PackForwards<Record>(first, deaths, ended);
  } else {
    PackBackwards<Record>(last, deaths, ended);
  }
}

}  // namespace motes
