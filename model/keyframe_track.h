// Keyframe tracks: keys ordered by time, at most one key per time, evaluated
// at any time. One design for three value records.
//
// Keys are kept in two parallel vectors sorted by time: evaluation runs for
// every particle on every frame, and a binary search over contiguous floats
// is much kinder to the cache than a node-based map.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "motes/dom.h"
#include "motes/editor_companion.h"

namespace motes {

struct ScalarKey {
  float value = 0.0f;
};

struct PointKey {
  float x = 0.0f;
  float y = 0.0f;
  float tangentX = 0.0f;
  float tangentY = 0.0f;
  // Carried with the key, never computed.
  float auxX = 0.0f;
  float auxY = 0.0f;
};

struct ColorKey {
  float red = 0.0f;
  float green = 0.0f;
  float blue = 0.0f;
  float alpha = 0.0f;
};

template <class Value>
class KeyframeTrack {
 public:
  using ValueType = Value;
  // Number of floats in one key value record.
  static constexpr int32_t kFieldCount = static_cast<int32_t>(sizeof(Value) / sizeof(float));

  // shapeFlag: set for the tracks of emitter shapes, clear for effects.
  // owner: the object that holds the track (kept, never used).
  KeyframeTrack(bool shapeFlag, const void* owner) : shapeFlag_(shapeFlag), owner_(owner) {}

  // Adds the key unless a key has exactly that time (or the time is not a
  // number, which has no place in the order); true when added.
  bool Insert(float time, const Value& value);
  // Removes the key at index in time order; false when out of range.
  bool EraseAt(int32_t index);
  void Clear();

  int32_t GetKeyCount() const { return static_cast<int32_t>(times_.size()); }
  bool GetKeyByIndex(int32_t index, float* time, Value* value) const;
  // The key at exactly that time, or null.
  const Value* FindKey(float time) const;

  const std::vector<float>& Times() const { return times_; }
  const std::vector<Value>& Values() const { return values_; }

  // Writes one element named by the track key under the node, holding one
  // `key` element per key in time order.
  //
  // The empty-track rule: a track without keys writes nothing, so a saved
  // empty track and a track never saved read the same (Load answers false
  // and keeps the keys; objects load into fresh, empty tracks). Documents
  // stay free of a dozen empty elements per effect. An element that is
  // there but holds no keys (written by hand or by another program) is data
  // for the track: Load answers true and the track is empty.
  void Save(DomElement* node, const char* trackKey) const;
  // True when the node holds an element for the track key; the keys are then
  // exactly those stored (keys without a numeric time are skipped, the
  // first of two keys with the same time is kept). False: keys unchanged.
  bool Load(DomElement* node, const char* trackKey);

  bool GetShapeFlag() const { return shapeFlag_; }
  const void* GetOwner() const { return owner_; }
  void SetOwner(const void* owner) { owner_ = owner; }
  int32_t GetMode() const { return mode_; }

 protected:
  std::vector<float> times_;
  std::vector<Value> values_;
  bool shapeFlag_;
  const void* owner_;
  int32_t mode_ = 1;
};

// Linear between keys; the end key's value before the first and after the
// last.
class ScalarTrack : public KeyframeTrack<ScalarKey> {
 public:
  using KeyframeTrack::KeyframeTrack;
  // True and *value written when the track has keys; otherwise *value stays.
  bool Evaluate(float time, float* value) const;
};

// Linear per channel between keys.
class ColorTrack : public KeyframeTrack<ColorKey> {
 public:
  using KeyframeTrack::KeyframeTrack;
  bool Evaluate(float time, float* red, float* green, float* blue, float* alpha) const;
};

// Cubic Hermite between keys, using the key tangents.
class PointTrack : public KeyframeTrack<PointKey> {
 public:
  using KeyframeTrack::KeyframeTrack;
  bool Evaluate(float time, float* x, float* y) const;

  // Middle keys get kMiddleKeyFactor × (P[k+1] − P[k−1]): a factor of 0.5
  // makes them Catmull-Rom tangents, so the curve passes every key with
  // continuous velocity. End keys get kEndKeyFactor × (end chord − the
  // neighbouring tangent): 0.5 keeps the end tangent within the end chord,
  // so the first and last segments ease in and out without overshooting.
  static constexpr double kMiddleKeyFactor = 0.5;
  static constexpr double kEndKeyFactor = 0.5;
  // Fills tangent x / y of every key; fewer than 3 keys get (0, 0).
  void RecomputeTangents();
};

// The attributes of the saved keys (kKey elements) of tracks, with what
// they mean, for the editor companions' facts: the time every key has,
// and the values of each kind of track.
enum class TrackKeyKind { kTime, kScalar, kColor, kOffset };
std::span<const KeyFacts> TrackKeyFacts(TrackKeyKind kind);
// All of them together.
inline constexpr int32_t kTrackKeyFactCount = 12;

extern template class KeyframeTrack<ScalarKey>;
extern template class KeyframeTrack<PointKey>;
extern template class KeyframeTrack<ColorKey>;

}  // namespace motes
