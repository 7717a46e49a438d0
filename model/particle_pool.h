// The live particles of one effect, in one contiguous block: records of one
// type (RecordKind) at a fixed stride, in birth order, and beside them an
// optional side array of plain bytes per record, indexed like the records
// and moved with them. Births construct records in place at the end (no
// allocation per birth); Sweep visits every record in order and closes the
// gaps of the records that end as it goes, so the survivors keep their
// order (which is the drawing order) and stay packed.
//
// Storage grows by a thirty-second past what is asked for, so a steady
// population with turnover holds at most a few per cent more records than
// it has alive, and shrinks when the population falls below a quarter of
// it. The side bytes per record start at the kind's and may change while
// records live (a trail's length is a property): SetSideSize lays every
// record's bytes out again. Allocation never throws out of the pool: a block that cannot be had
// leaves the pool as it was and the caller learns it from the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>

#include "model/record_kind.h"

namespace motes {

class ParticleBase;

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
  using SideRelayout = void (*)(const ParticleBase& record, const unsigned char* from,
                                std::size_t fromBytes, unsigned char* to, std::size_t toBytes,
                                void* context);
  // Makes the side array `bytes` per record. Live records keep what
  // `relayout` carries over (null: the common prefix). False, with nothing
  // changed, without a kind or when the block cannot be had.
  bool SetSideSize(std::size_t bytes, SideRelayout relayout, void* context) noexcept;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  std::size_t Capacity() const { return capacity_; }
  // Bytes of storage held: records and side array, live or not.
  std::size_t BytesHeld() const;

  // Record i (< size()).
  ParticleBase* operator[](std::size_t i) const {
    return std::launder(reinterpret_cast<ParticleBase*>(records_ + i * kind_->size + baseOffset_));
  }
  ParticleBase* front() const { return (*this)[0]; }
  ParticleBase* back() const { return (*this)[count_ - 1]; }
  // The side bytes of record i (< size()); null without a side array.
  unsigned char* SideAt(std::size_t i) const {
    return side_ == nullptr ? nullptr : side_ + i * sideSize_;
  }
  // The side bytes of `record` when it is a live record of this pool (not
  // a copy made elsewhere); null otherwise or without a side array.
  unsigned char* SideOf(const ParticleBase* record) const {
    if (side_ == nullptr || count_ == 0) return nullptr;
    // Compared as addresses: a record outside the block has no index here.
    const auto at = reinterpret_cast<std::uintptr_t>(record) - static_cast<std::uintptr_t>(baseOffset_);
    const auto first = reinterpret_cast<std::uintptr_t>(records_);
    if (at < first || at >= first + count_ * kind_->size || (at - first) % kind_->size != 0) return nullptr;
    return SideAt((at - first) / kind_->size);
  }
  // The index of a record of this pool.
  std::size_t IndexOf(const ParticleBase* record) const {
    return static_cast<std::size_t>(reinterpret_cast<const unsigned char*>(record) - baseOffset_ - records_) /
           kind_->size;
  }

  // Room for `count` records in all, grown with the pool's margin. False
  // (nothing changed) without a kind or when the block cannot be had.
  bool Reserve(std::size_t count) noexcept;
  // The raw storage of the next record (size() < Capacity()), to construct
  // it in; Append then adds it. A side array's bytes start zeroed.
  void* NextSlot() const { return records_ + count_ * kind_->size; }
  void Append(ParticleBase* record);

  // Ends every record; the storage stays for the next run.
  void Clear() noexcept;
  // Gives storage back when fewer than a quarter of it is in use.
  void Trim() noexcept;

  // Visits every record in order with keep(ParticleBase&) and ends those
  // it answers false for, closing the gaps in order. If keep throws, the
  // record it was visiting and all after it are kept, packed after the
  // survivors, and the exception goes on.
  template <class Keep>
  void Sweep(Keep&& keep);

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
  // Moves the records into a block of `capacity` (>= count_); false when it
  // cannot be had.
  bool Reallocate(std::size_t capacity) noexcept;
  unsigned char* RecordAt(std::size_t i) const { return records_ + i * kind_->size; }
  // Record `from` into the empty slot `to`, side bytes with it.
  void Relocate(std::size_t to, std::size_t from) noexcept;
  // Closes the gap [kept, next) by moving the records from `next` on down.
  void Close(std::size_t kept, std::size_t next) noexcept;

  const RecordKind* kind_ = nullptr;
  unsigned char* records_ = nullptr;
  unsigned char* side_ = nullptr;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;
  std::size_t sideSize_ = 0;
  // Where a record's ParticleBase lies in it (0 for every ordinary record
  // type); learnt from the first record appended.
  std::ptrdiff_t baseOffset_ = 0;
};

template <class Keep>
void ParticlePool::Sweep(Keep&& keep) {
  // Records [0, kept) are the survivors so far, [kept, next) are empty
  // slots and [next, count_) are still to be visited.
  struct Gap {
    ParticlePool& pool;
    std::size_t kept = 0;
    std::size_t next = 0;
    ~Gap() { pool.Close(kept, next); }
  } gap{*this};
  for (; gap.next < count_; ++gap.next) {
    const std::size_t i = gap.next;
    if (keep(*(*this)[i])) {
      if (gap.kept != i) Relocate(gap.kept, i);
      ++gap.kept;
    } else {
      kind_->destroy(RecordAt(i));
    }
  }
}

}  // namespace motes
