// What the particle pool needs to know of one record type, gathered once
// per type by RecordKindOf<Record>() (model/record_kind_of.h): its size in
// the pool, the bytes of its side array, and the operations that depend on
// the type (relocating a record, ending it, finding its ParticleBase, the
// effect base's pass over the population, and writing and reading its run
// state for snapshots). How a record type plugs in is described in
// model/effect_base.h.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motes {

class ParticleBase;
class ParticlePool;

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
  // The record's run state (VisitState) out to and in from exactly
  // stateSize bytes; loading answers false for a state no run can reach
  // (ParticleBase::StateIsSound).
  void (*saveState)(const ParticleBase& record, unsigned char* out) noexcept;
  bool (*loadState)(ParticleBase& record, const unsigned char* in) noexcept;
  // The effect base's pass of one update over the population, compiled for
  // the record type (so that a final record's operations are called
  // directly and its moves are inlined): every record in order gets
  // Advance, ApplyLifeTracks(frame) and, when drawing, Draw, and ends once
  // its age reaches its lifetime; the survivors keep their order.
  void (*update)(ParticlePool& pool, int32_t frame, bool drawing);
};

}  // namespace motes
