// A single emitting point: every particle is born at the current position
// (base position + position track); directions are random within the spread
// or, in ordered mode, stepped through a fan of `count` directions.
#pragma once

#include <cstdint>

#include "shapes/shape_constants.h"
#include "shapes/tracked_shape.h"

namespace motes {

class PointShape : public TrackedShape {
 public:
  PointShape(void* hostContext, void* owner);
  ~PointShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  // kOrdered (integer bits), kCount (float, at least 1); kCurrentX/Y read only.
  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  EmitterShape* Clone() const override;
  EditorCompanion* CreateEditor(void* context) override;

 private:
  // Clones are member-wise copies made by ShapeBase::CopyForClone.
  friend class ShapeBase;
  PointShape(const PointShape&) = default;

  int32_t ordered_ = 0;
  int32_t count_ = kDefaultPointCount;
};

}  // namespace motes
