// The part every shape with a position track shares: the track, the current
// position it yields each frame, the per-frame update, the track operations
// of the editing interface, and the random and ordered birth directions.
// Types with further tracks (the circle's count track) hook in through
// FindScalarTrack and EvaluateFurtherTracks.
#pragma once

#include <cstdint>

#include "model/dom.h"
#include "model/keyframe_track.h"
#include "model/point2.h"
#include "model/shape_base.h"

namespace motes {

class TrackedShape : public ShapeBase {
 public:
  // Frame number -> current position (base position + track offset), the
  // type's own per-frame work, then the base update's result.
  int32_t Update(int32_t frame) override;
  void RecomputeTangents() override;

  // Track keys: kPositionTrack first, then the type's scalar tracks. Null
  // arguments, an unknown track key or an index outside [0, key count): 0,
  // nothing changes, no notification.
  int32_t InsertKey(const char* trackKey, float time, const float* value) override;
  int32_t RemoveKeyAt(const char* trackKey, int32_t index) override;
  int32_t GetKeyAtTime(const char* trackKey, float time, float* output) override;
  int32_t ClearKeys(const char* trackKey) override;
  int32_t GetKeyCount(const char* trackKey) override;
  int32_t GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) override;
  // Offset at a time in [0, 1] (both ends included).
  int32_t EvaluatePositionTrack(float time, float* x, float* y) override;

  const PointTrack& PositionTrack() const { return positionTrack_; }
  Point2 CurrentPosition() const { return current_; }

 protected:
  TrackedShape(void* hostContext, const char* typeName, void* owner);
  // Member-wise copy whose track belongs to the copy.
  TrackedShape(const TrackedShape& other);
  TrackedShape& operator=(const TrackedShape&) = delete;
  ~TrackedShape() override = default;

  // The type's scalar track under that key, or null.
  virtual ScalarTrack* FindScalarTrack(const char* trackKey);
  // Further tracks at the update's track time (only when the time base is
  // positive).
  virtual void EvaluateFurtherTracks(float trackTime);
  // The type's own per-frame work, after the current position is set.
  virtual void DoFrameWork();

  // One Random draw turned into a direction within the spread.
  Point2 RandomDirection();
  // Direction number i of an ordered fan of n (n >= 1).
  Point2 OrderedDirection(int32_t i, int32_t n) const;
  // Multiplies y by the host's vertical direction factor (GetScaleFactor(2)).
  void ScaleVertical(Point2* direction);

  // The kShapeElement child's attributes are the type's; these two write or
  // read the position track under kPositionTrack.
  void SavePositionTrack(DomElement* node) const;
  void LoadPositionTrack(DomElement* node);

  PointTrack positionTrack_;
  Point2 current_;
};

}  // namespace motes
