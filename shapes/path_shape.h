// An open polyline of points relative to the current position. Ordered
// births walk it from the first point to the last in `steps` steps per
// segment; otherwise each birth lies at a random place on a random segment.
// Directions are random within the spread. The host edits the points with
// commands whose argument is three 32-bit fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "model/point2.h"
#include "shapes/tracked_shape.h"

namespace motes {

// The argument record of the point commands: f0 is x (kAddPoint) or an
// int32 index in its bits (the others); f1, f2 carry x and y. Each command
// reads only the fields it takes: kRemovePoint f0, kAddPoint f0 and f1.
struct PathPointRecord {
  float f0;
  float f1;
  float f2;
};

class PathShape : public TrackedShape {
 public:
  // Properties (the type's table): kOrdered (integer bits), kCount (float:
  // steps per segment, at least 1), both answered.
  PathShape(void* hostContext, void* owner);
  ~PathShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  // kAddPoint, kSetPoint, kRemovePoint, kGetPoint over a PathPointRecord.
  int32_t DoCommand(const char* key, void* argument) override;
  // Replaces the path by the document's points; a null node keeps it.
  int32_t Load(DomElement* node) override;
  EmitterShape* Clone() const override;

  const std::vector<Point2>& Points() const { return points_; }

 protected:
  // Clones are member-wise copies made by CloneOf (protected for its
  // GuardedShape).
  PathShape(const PathShape&) = default;

  // The points (one kPoint child each), then the position track.
  void SaveFurther(DomElement* node) override;
  void LoadFurther(DomElement* node) override;

 private:
  int32_t Ordered() const { return Integer(ShapeParam::Ordered); }
  int32_t Steps() const { return Integer(ShapeParam::Count); }
  // The in-range point index in the record's first field.
  std::optional<std::size_t> PointIndex(const PathPointRecord& record) const;

  std::vector<Point2> points_;
};

}  // namespace motes
