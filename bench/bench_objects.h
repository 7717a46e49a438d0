// What the benchmark programs drive effects with beside the host: an
// emitter shape whose births follow two rules of the program's own, and
// setters for property slots.
#pragma once

#include <cstdint>

#include "model/numeric.h"
#include "model/shape_base.h"
#include "motes/effect_object.h"

namespace motes::bench {

// A birth rule: where (or towards where) birth number `index` goes.
using BirthRule = void (*)(int32_t index, float* x, float* y);

// Births at Place(index), heading Direction(index). The rules are template
// arguments, so they are called as directly as a shape's own code would be.
template <BirthRule Place, BirthRule Direction>
class BenchShape final : public ShapeBase {
 public:
  explicit BenchShape(void* host) : ShapeBase(host, "BenchShape", this) {}
  void GetBirthPosition(int32_t index, float* x, float* y) override { Place(index, x, y); }
  void GetBirthDirection(int32_t index, float* dx, float* dy) override { Direction(index, dx, dy); }
  EmitterShape* Clone() const override { return nullptr; }
  EditorCompanion* CreateEditor(void*) override { return nullptr; }
};

inline void SetValue(EffectObject& effect, const char* key, float value) { effect.SetProperty(key, &value); }

// Flag properties carry integer bits in the slot.
inline void SetFlag(EffectObject& effect, const char* key, int32_t bits) {
  float slot;
  SetSlotBits(&slot, bits);
  effect.SetProperty(key, &slot);
}

}  // namespace motes::bench
