// The part every shape with a position track shares: the track, the current
// position it yields each frame (answered under kCurrentX / kCurrentY where
// the type's table lists them), the per-frame update, the track operations
// of the editing interface, and saving and loading the tracks in the
// table's order. Types with further tracks (the circle's count track) hook
// in through FindScalarTrack and EvaluateFurtherTracks.
#pragma once

#include <cstdint>

#include "model/keyframe_track.h"
#include "model/point2.h"
#include "motes/dom.h"
#include "shapes/shape_tables.h"
#include "shapes/table_shape.h"

namespace motes {

class TrackedShape : public TableShape {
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
  TrackedShape(void* hostContext, void* owner, const ShapeTypeTable& table);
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

  // kCurrentX / kCurrentY.
  void ReadDerived(ShapeParam param, float* slot) const override;
  // The table's tracks under their keys.
  void SaveFurther(DomElement* node) override;
  void LoadFurther(DomElement* node) override;

  PointTrack positionTrack_;
  Point2 current_;
};

}  // namespace motes
