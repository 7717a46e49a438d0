/*
 * Gives a table-driven shape a position that moves over time. Update turns the frame into a time,
 * adds the position track's offset to the base position, lets the derived type evaluate its other
 * tracks at the same time, and then runs its frame work. The key-editing calls compare the key
 * with the position track first and then ask FindScalarTrack, so a derived type plugs in its
 * scalar tracks there. Saving and loading walk the type's track table instead.
 */
#include "shapes/tracked_shape.h"

#include <cmath>
#include <new>

#include "motes/keys.h"

namespace motes {
namespace {

// Writes six floats, so a caller's output for the position track needs room for six; a scalar
// track writes one.
void CopyPointKey(const PointKey& key, float* out) {
  out[0] = key.x;
  out[1] = key.y;
  out[2] = key.tangentX;
  out[3] = key.tangentY;
  out[4] = key.auxX;
  out[5] = key.auxY;
}

// Reads six floats unconditionally: InsertKey on the position track needs a full array, while a
// scalar key uses only value[0].
PointKey PointKeyFrom(const float* in) { return PointKey{in[0], in[1], in[2], in[3], in[4], in[5]}; }

}  // namespace

TrackedShape::TrackedShape(void* hostContext, void* owner, const ShapeTypeTable& table)
    : TableShape(hostContext, owner, table), positionTrack_(true, this) {}

TrackedShape::TrackedShape(const TrackedShape& other)
    : TableShape(other), positionTrack_(other.positionTrack_), current_(other.current_) {
  // A track is built with its shape as owner, so the copied one must be given the clone instead of
  // the source.
  positionTrack_.SetOwner(this);
}

// With this default, any key but the position track's is refused by the calls below and skipped by
// save and load.
ScalarTrack* TrackedShape::FindScalarTrack(const char*) { return nullptr; }
void TrackedShape::EvaluateFurtherTracks(float) {}
void TrackedShape::DoFrameWork() {}

int32_t TrackedShape::Update(int32_t frame) {
  int32_t timeBase = host_->GetTimeBase();
  if (timeBase == 0) timeBase = host_->GetDefaultTimeBase();
  // Starts again from the base position, so offsets do not add up from frame to frame; without a
  // positive time base the shape stays there.
  current_ = basePosition_;
  if (timeBase > 0) {
    // Frame 15 at a time base of 30 gives t = 0.5. Dividing as double keeps large frame numbers
    // exact until the final rounding.
    const float t = static_cast<float>(static_cast<double>(frame) / timeBase);
    float dx = 0.0f;
    float dy = 0.0f;
    if (positionTrack_.Evaluate(t, &dx, &dy)) current_ += Point2(dx, dy);
    EvaluateFurtherTracks(t);
  }
  // Runs after the tracks so that it can use this frame's position, and also when no time base was
  // found.
  DoFrameWork();
  return ShapeBase::Update(frame);
}

void TrackedShape::RecomputeTangents() { positionTrack_.RecomputeTangents(); }

int32_t TrackedShape::InsertKey(const char* trackKey, float time, const float* value) {
  if (trackKey == nullptr || value == nullptr) return 0;
  // A time that is not a number has no place in the order: refused like a
  // bad argument rather than reported as a kept key.
  if (std::isnan(time)) return 0;
  if (IsKey(trackKey, kPositionTrack)) {
    positionTrack_.Insert(time, PointKeyFrom(value));
  } else if (ScalarTrack* track = FindScalarTrack(trackKey)) {
    track->Insert(time, ScalarKey{value[0]});
  } else {
    return 0;
  }
  NotifyModified();
  return 1;
}

int32_t TrackedShape::RemoveKeyAt(const char* trackKey, int32_t index) {
  if (trackKey == nullptr) return 0;
  bool removed = false;
  if (IsKey(trackKey, kPositionTrack)) {
    removed = positionTrack_.EraseAt(index);
  } else if (ScalarTrack* track = FindScalarTrack(trackKey)) {
    removed = track->EraseAt(index);
  }
  if (!removed) return 0;
  NotifyModified();
  return 1;
}

// The position track answers with a stored key from FindKey, a scalar track with its evaluated
// value at that time.
int32_t TrackedShape::GetKeyAtTime(const char* trackKey, float time, float* output) {
  if (trackKey == nullptr || output == nullptr) return 0;
  if (IsKey(trackKey, kPositionTrack)) {
    const PointKey* key = positionTrack_.FindKey(time);
    if (key == nullptr) return 0;
    CopyPointKey(*key, output);
    return 1;
  }
  if (ScalarTrack* track = FindScalarTrack(trackKey)) {
    float value = 1.0f;
    if (!track->Evaluate(time, &value)) return 0;
    *output = value;
    return 1;
  }
  return 0;
}

int32_t TrackedShape::ClearKeys(const char* trackKey) {
  if (trackKey == nullptr) return 0;
  if (IsKey(trackKey, kPositionTrack)) {
    positionTrack_.Clear();
  } else if (ScalarTrack* track = FindScalarTrack(trackKey)) {
    track->Clear();
  } else {
    return 0;
  }
  // Notifies even if the track was already empty, unlike RemoveKeyAt, which notifies only when a
  // key went.
  NotifyModified();
  return 1;
}

int32_t TrackedShape::GetKeyCount(const char* trackKey) {
  if (trackKey == nullptr) return 0;
  if (IsKey(trackKey, kPositionTrack)) return positionTrack_.GetKeyCount();
  if (ScalarTrack* track = FindScalarTrack(trackKey)) return track->GetKeyCount();
  return 0;
}

int32_t TrackedShape::GetKeyByIndex(const char* trackKey, int32_t index, float* time, float* output) {
  if (trackKey == nullptr || time == nullptr || output == nullptr) return 0;
  if (IsKey(trackKey, kPositionTrack)) {
    PointKey key;
    if (!positionTrack_.GetKeyByIndex(index, time, &key)) return 0;
    CopyPointKey(key, output);
    return 1;
  }
  if (ScalarTrack* track = FindScalarTrack(trackKey)) {
    ScalarKey key;
    if (!track->GetKeyByIndex(index, time, &key)) return 0;
    *output = key.value;
    return 1;
  }
  return 0;
}

// Gives the bare offset, without the base position; x and y are written only on success.
int32_t TrackedShape::EvaluatePositionTrack(float time, float* x, float* y) {
  if (x == nullptr || y == nullptr) return 0;
  // The window [0, 1]; a NaN time lies outside it.
  if (!(time >= 0.0f && time <= 1.0f)) return 0;
  float dx = 0.0f;
  float dy = 0.0f;
  if (!positionTrack_.Evaluate(time, &dx, &dy)) return 0;
  *x = dx;
  *y = dy;
  return 1;
}

void TrackedShape::ReadDerived(ShapeParam param, float* slot) const {
  if (param == ShapeParam::CurrentX) *slot = current_.x;
  if (param == ShapeParam::CurrentY) *slot = current_.y;
}

void TrackedShape::SaveFurther(DomElement* node) {
  for (const ShapeTrackRow& row : Table().tracks) {
    const char* key = row.key;
    if (IsKey(key, kPositionTrack)) {
      positionTrack_.Save(node, key);
    } else if (const ScalarTrack* track = FindScalarTrack(key)) {
      track->Save(node, key);
    }
  }
}

// Fills the tracks directly, bypassing InsertKey and its notification, after the shape's own
// settings have been applied.
void TrackedShape::LoadFurther(DomElement* node) {
  for (const ShapeTrackRow& row : Table().tracks) {
    const char* key = row.key;
    if (IsKey(key, kPositionTrack)) {
      positionTrack_.Load(node, key);
    } else if (ScalarTrack* track = FindScalarTrack(key)) {
      track->Load(node, key);
    }
  }
}

}  // namespace motes
