// A single emitting point: every particle is born at the current position
// (base position + position track); directions are random within the spread
// or, in ordered mode, stepped through a fan of `count` directions.
#pragma once

#include <cstdint>

#include "shapes/tracked_shape.h"

namespace motes {

class PointShape : public TrackedShape {
 public:
  // Properties (the type's table): kOrdered (integer bits), kCount (float,
  // at least 1); kCurrentX / Y read only.
  PointShape(void* hostContext, void* owner);
  ~PointShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  EmitterShape* Clone() const override;

 protected:
  // Clones are member-wise copies made by CloneOf (protected for its
  // GuardedShape).
  PointShape(const PointShape&) = default;
};

}  // namespace motes
