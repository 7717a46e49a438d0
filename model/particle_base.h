// The host-side base of every particle record.
#pragma once

#include <cstdint>

#include "model/point2.h"

namespace motes {

class EffectBase;
class HostServices;

class ParticleBase {
 public:
  explicit ParticleBase(EffectBase* effect) : owner(effect) {}
  virtual ~ParticleBase() = default;

  // Starts the particle: birth `index` of its effect, made in `frame`.
  virtual void Spawn(int32_t frame, int32_t index) = 0;
  virtual void MoveBy(int32_t amount) = 0;
  // One step of motion; starts with Step().
  virtual void Advance() = 0;
  virtual void ApplyLifeTracks(int32_t unused) = 0;
  // The default draws a small white dot at the particle's position; records
  // call it when their effect has no image to draw.
  virtual void Draw();
  // Deletes the record through its virtual destructor.
  virtual void Destroy() { delete this; }
  // An exact copy (owner included), or null.
  virtual ParticleBase* Clone() const = 0;

  // The base's own step: ages the particle by one.
  void Step() { ++age; }
  HostServices* GetHost() const;

  // The base's part of a record's run state, for the records' VisitState
  // (model/effect_base.h): every member but the owner, which a restored
  // record takes from the effect that restores it.
  template <class Self, class Visit>
  static void VisitBaseState(Self& record, Visit& visit) {
    visit(record.lifetime);
    visit(record.age);
    visit(record.position);
    visit(record.tag);
  }
  // Whether a restored record is one a run can hold: its age is never
  // negative and one more step cannot overflow it.
  bool StateIsSound() const { return age >= 0 && age < INT32_MAX; }

  EffectBase* owner;
  // Steps the particle lives, and has lived.
  int32_t lifetime = 0;
  int32_t age = 0;
  // Frame units: x 0 (left) to 1 (right), y 0 (top) to 1 (bottom).
  Point2 position;
  int32_t tag = 0;

 protected:
  ParticleBase(const ParticleBase&) = default;
  ParticleBase& operator=(const ParticleBase&) = default;
};

}  // namespace motes
