// What the particle pool needs to know of one record type, gathered once
// per type by RecordKindOf<Record>(): its size in the pool, the bytes of its
// side array, and the few operations that depend on the type (relocating a
// record, ending it, finding its ParticleBase, and writing and reading its
// run state for snapshots). How a record type plugs in is described in
// model/effect_base.h.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "model/particle_base.h"
#include "model/state_reader.h"
#include "model/state_writer.h"

namespace motes {

struct RecordKind {
  // Bytes of one record in the pool (its sizeof); records lie at this
  // stride in one block.
  std::size_t size;
  // Bytes per record of the side array kept beside the pool (indexed like
  // it, moved with it); 0 for none. Plain bytes: copied with memcpy.
  std::size_t sideSize;
  // Bytes of one record's run state in a snapshot.
  std::size_t stateSize;
  // Moves the record at `from` into the raw storage at `to` and ends the
  // one at `from`; the two never overlap.
  void (*relocate)(void* to, void* from) noexcept;
  // Ends the record at `record` (its destructor; the storage stays).
  void (*destroy)(void* record) noexcept;
  // The ParticleBase of the record constructed at `record`.
  ParticleBase* (*base)(void* record) noexcept;
  // The record's run state (VisitState) out and in; loading answers false
  // for a state no run can reach (ParticleBase::StateIsSound).
  void (*saveState)(const ParticleBase& record, StateWriter& out);
  bool (*loadState)(ParticleBase& record, StateReader& in);
};

namespace record_kind_detail {

template <class Record>
constexpr std::size_t SideBytes() {
  if constexpr (requires { Record::kSideBytes; }) {
    return Record::kSideBytes;
  } else {
    return 0;
  }
}

template <class Record>
std::size_t StateBytes() {
  // Measured on a record of its own: VisitState names the members, and
  // counting them needs an object to name them on.
  alignas(Record) unsigned char storage[sizeof(Record)];
  Record* record = new (storage) Record(nullptr);
  StateWriter counter;
  Record::VisitState(std::as_const(*record), counter);
  record->~Record();
  return counter.Size();
}

}  // namespace record_kind_detail

template <class Record>
const RecordKind& RecordKindOf() {
  static_assert(std::is_base_of_v<ParticleBase, Record>, "records derive from ParticleBase");
  static_assert(std::is_nothrow_move_constructible_v<Record>, "records move without failing");
  static_assert(alignof(Record) <= alignof(std::max_align_t), "the pool's blocks are max_align_t aligned");
  static const RecordKind kind = {
      sizeof(Record),
      record_kind_detail::SideBytes<Record>(),
      record_kind_detail::StateBytes<Record>(),
      [](void* to, void* from) noexcept {
        Record* source = std::launder(static_cast<Record*>(from));
        new (to) Record(std::move(*source));
        source->~Record();
      },
      [](void* record) noexcept { std::launder(static_cast<Record*>(record))->~Record(); },
      [](void* record) noexcept -> ParticleBase* { return std::launder(static_cast<Record*>(record)); },
      [](const ParticleBase& record, StateWriter& out) {
        Record::VisitState(static_cast<const Record&>(record), out);
      },
      [](ParticleBase& record, StateReader& in) {
        Record::VisitState(static_cast<Record&>(record), in);
        return in.Ok() && record.StateIsSound();
      },
  };
  return kind;
}

}  // namespace motes
