// An axis-aligned rectangle centred on the base position (origin corner =
// position - anchor factor x size). Outline mode: particles are born in turn
// on a cached list of points that walks once round the outline; area mode:
// at independent random points inside. Directions are random within the
// spread. No tracks, no per-frame work.
#pragma once

#include <cstdint>
#include <vector>

#include "model/point2.h"
#include "model/shape_base.h"
#include "shapes/shape_constants.h"

namespace motes {

class RectShape : public ShapeBase {
 public:
  RectShape(void* hostContext, void* owner);
  ~RectShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  // kWidth, kHeight (floats), kOrdered, kOutline (integer bits), kColumns,
  // kRows (counts). Only width and height are answered by GetProperty.
  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  EmitterShape* Clone() const override;
  EditorCompanion* CreateEditor(void* context) override;

  // The cached outline, absolute coordinates, 2 x (columns + rows) points.
  const std::vector<Point2>& OutlinePoints() const { return outline_; }

 private:
  // Clones are member-wise copies made by ShapeBase::CopyForClone.
  friend class ShapeBase;
  RectShape(const RectShape&) = default;

  Point2 Origin() const;
  // Recomputes the outline from the base position and size; on allocation
  // failure the previous list stays.
  void RebuildOutline();

  int32_t outlineFlag_ = 1;
  int32_t ordered_ = 0;
  int32_t columns_ = 1;
  int32_t rows_ = 1;
  std::vector<Point2> outline_;
  Point2 size_{kAnchorFactor, kAnchorFactor};
};

}  // namespace motes
