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
#include "shapes/shape_constants.h"
#include "shapes/tracked_shape.h"

namespace motes {

class CircleShape : public TrackedShape {
 public:
  CircleShape(void* hostContext, void* owner);
  ~CircleShape() override = default;

  void GetBirthPosition(int32_t index, float* x, float* y) override;
  void GetBirthDirection(int32_t index, float* dx, float* dy) override;
  // kRadius (float), kOrdered, kOutline (integer bits), kCount (float, 1 to
  // kMaxRingPoints); kCount, kCurrentX / Y and kRadius are answered.
  bool SetProperty(const char* key, const float* value) override;
  bool GetProperty(const char* key, float* value) override;
  int32_t Save(DomElement* node) override;
  int32_t Load(DomElement* node) override;
  EmitterShape* Clone() const override;
  EditorCompanion* CreateEditor(void* context) override;

  // Absolute ring points as of the last rebuild.
  const std::vector<Point2>& RingPoints() const { return ring_; }
  // Ring points in use: the base count times the count track's factor.
  int32_t ActiveCount() const { return count_; }
  const ScalarTrack& CountTrack() const { return countTrack_; }

 protected:
  ScalarTrack* FindScalarTrack(const char* trackKey) override;
  void EvaluateFurtherTracks(float trackTime) override;
  void DoFrameWork() override;

 private:
  // Clones are member-wise copies made by ShapeBase::CopyForClone.
  friend class ShapeBase;
  CircleShape(const CircleShape& other);

  // Direction of ring point i of the active count, vertical factor applied.
  Point2 RingDirection(int32_t i);
  // On allocation failure the previous ring stays.
  void RebuildRing();

  ScalarTrack countTrack_;
  int32_t rememberedAspect_[2] = {0, 0};
  int32_t rememberedHeight_ = 0;
  int32_t outline_ = 1;
  int32_t ordered_ = 0;
  float radius_ = kDefaultRadius;
  int32_t count_ = 1;
  int32_t baseCount_ = 1;
  std::vector<Point2> ring_;
};

}  // namespace motes
