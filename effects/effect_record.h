// What every particle record shares, written once: it is made for its
// effect (or for none, to be measured), it reaches its effect as its own
// type, and its clone is a copy. A record derives from
// EffectRecord<Record, Owner> (Owner: its effect type) and writes only its members, its VisitState
// and its motion and drawing.
#pragma once

#include <new>

#include "model/particle_base.h"

namespace motes {

template <class Record, class Owner>
class EffectRecord : public ParticleBase {
 public:
  explicit EffectRecord(Owner* effect) : ParticleBase(effect) {}

  Owner* Effect() const { return static_cast<Owner*>(owner); }
  // Records are plain values: a clone is a copy, owner included.
  ParticleBase* Clone() const override { return new (std::nothrow) Record(static_cast<const Record&>(*this)); }
};

}  // namespace motes
