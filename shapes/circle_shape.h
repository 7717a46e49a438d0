// A ring of `count` evenly spaced points around the current position. In
// outline mode particle i is born on ring point i mod count and starts
// radially outward; otherwise every particle is born at the centre shifted
// by the radius on both axes and starts in a random direction. The count
// track scales the base count over time.
#pragma once

#include <cstdint>
#include <vector>

#include "model/keyframe_track.h"
#include "model/point2.h"
#include "shapes/tracked_shape.h"

namespace motes {

class CircleShape : public TrackedShape {
 public:
  // Properties (the type's table): kRadius (float), kOrdered, kOutline
  // (integer bits), kCount (float, 1 to kMaxRingPoints); kRadius, kCount and
  // kCurrentX / Y are answered.
  CircleShape(void* hostContext, void* owner);
  ~CircleShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  EmitterShape* Clone() const override;

  // Absolute ring points as of the last rebuild.
  const std::vector<Point2>& RingPoints() const { return ring_; }
  // Ring points in use: the base count times the count track's factor.
  int32_t ActiveCount() const { return count_; }
  const ScalarTrack& CountTrack() const { return countTrack_; }

 protected:
  // Clones are member-wise copies made by CloneOf (protected for its
  // GuardedShape).
  CircleShape(const CircleShape& other);

  // Rebuilds the ring from centre, radius, active count and angles. The new
  // ring is built aside: when memory runs out the previous one stays.
  void Rebuild() override;
  // A new kCount is also the active count; so is one taken back after a
  // failed rebuild, until the next update evaluates the count track again.
  void Stored(ShapeParam param) override;
  ScalarTrack* FindScalarTrack(const char* trackKey) override;
  void EvaluateFurtherTracks(float trackTime) override;
  void DoFrameWork() override;

 private:
  int32_t Outline() const { return Integer(ShapeParam::Outline); }
  float Radius() const { return Float(ShapeParam::Radius); }
  // kCount as the host set it.
  int32_t BaseCount() const { return Integer(ShapeParam::Count); }
  // Direction of ring point i of the active count, vertical factor applied.
  Point2 RingDirection(int32_t i);

  ScalarTrack countTrack_;
  int32_t rememberedAspect_[2] = {0, 0};
  int32_t rememberedHeight_ = 0;
  int32_t count_;
  std::vector<Point2> ring_;
};

}  // namespace motes
