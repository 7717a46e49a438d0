// An axis-aligned rectangle centred on the base position (origin corner =
// position - anchor factor x size). Outline mode: particles are born in turn
// on a cached list of points that walks once round the outline; area mode:
// at independent random points inside. Directions are random within the
// spread. No tracks, no per-frame work.
#pragma once

#include <cstdint>
#include <vector>

#include "model/point2.h"
#include "shapes/table_shape.h"

namespace motes {

class RectShape : public TableShape {
 public:
  // Properties (the type's table): kWidth, kHeight (floats), kOrdered,
  // kOutline (integer bits), kColumns, kRows (counts). Only width and height
  // are answered by GetProperty.
  RectShape(void* hostContext, void* owner);
  ~RectShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  EmitterShape* Clone() const override;

  // The cached outline, absolute coordinates, 2 x (columns + rows) points.
  const std::vector<Point2>& OutlinePoints() const { return outline_; }

 protected:
  // Clones are member-wise copies made by CloneOf (protected for its
  // GuardedShape).
  RectShape(const RectShape&) = default;

  // Recomputes the outline from the base position and size. The new list
  // is built aside: when memory runs out the previous one stays.
  void Rebuild() override;

 private:
  Point2 Size() const { return Point2(Float(ShapeParam::Width), Float(ShapeParam::Height)); }
  Point2 Origin() const;

  std::vector<Point2> outline_;
};

}  // namespace motes
