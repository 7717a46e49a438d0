// RecordKindOf<Record>(): the RecordKind of a record type, built once per
// type from the record's own operations, size and state list (see
// model/effect_base.h for what a record type provides).
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "model/particle_base.h"
#include "model/particle_pool.h"
#include "model/record_kind.h"

namespace motes {

namespace record_kind_detail {

// The fields of one record's state laid end to end in a block the caller
// has sized (stateSize bytes): no bounds to check per field.
class FieldWriter {
 public:
  explicit FieldWriter(unsigned char* out) : out_(out) {}
  template <class Field>
  void operator()(const Field& field) {
    static_assert(std::is_trivially_copyable_v<Field>, "state fields are plain values");
    std::memcpy(out_, &field, sizeof field);
    out_ += sizeof field;
  }

 private:
  unsigned char* out_;
};

class FieldReader {
 public:
  explicit FieldReader(const unsigned char* in) : in_(in) {}
  template <class Field>
  void operator()(Field& field) {
    static_assert(std::is_trivially_copyable_v<Field>, "state fields are plain values");
    std::memcpy(&field, in_, sizeof field);
    in_ += sizeof field;
  }

 private:
  const unsigned char* in_;
};

// Counts the bytes of the fields.
struct FieldCounter {
  template <class Field>
  void operator()(const Field& field) {
    bytes += sizeof field;
  }
  std::size_t bytes = 0;
};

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
  FieldCounter counter;
  Record::VisitState(std::as_const(*record), counter);
  record->Record::~Record();
  return counter.bytes;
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
        source->Record::~Record();
      },
      [](void* record) noexcept { std::launder(static_cast<Record*>(record))->Record::~Record(); },
      [](void* record) noexcept -> ParticleBase* { return std::launder(static_cast<Record*>(record)); },
      [](const ParticleBase& record, unsigned char* out) noexcept {
        record_kind_detail::FieldWriter writer(out);
        Record::VisitState(static_cast<const Record&>(record), writer);
      },
      [](ParticleBase& record, const unsigned char* in) noexcept {
        record_kind_detail::FieldReader reader(in);
        Record::VisitState(static_cast<Record&>(record), reader);
        return record.StateIsSound();
      },
      [](ParticlePool& pool, int32_t frame, bool drawing) {
        pool.Sweep<Record>(
            [&](Record& r) {
              r.Advance();
              r.ApplyLifeTracks(frame);
              if (drawing) r.Draw();
            },
            [](const Record& r) { return r.age >= r.lifetime; });
      },
  };
  return kind;
}

}  // namespace motes
