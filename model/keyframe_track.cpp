/*
 * Keeps a track's keys in two parallel vectors, reads and writes them as XML, and evaluates the
 * curve between them. Lookups and evaluation search the times by bisection, so whatever changes
 * the keys must leave the times strictly ascending and both vectors equally long. Saving, loading
 * and linear blending treat a value record as a run of floats, which is what lets one template
 * serve the three records. Point tracks also need tangents: neither inserting nor loading computes
 * them, so RecomputeTangents has to run after the keys change and before the curve is evaluated.
 * The table of key facts describes the same attributes to editors and is sliced by position.
 */
#include "model/keyframe_track.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "model/key_meaning.h"
#include "model/xml_node.h"
#include "motes/keys.h"

namespace motes {
namespace {

// Attribute names of each value record's fields, in record order.
template <class Value>
struct Fields;
// Save and Load index these names up to kFieldCount, so each list needs one name per float of its
// record, in member order. A field added to a record without a name here would read past the end
// of the list.
template <>
struct Fields<ScalarKey> {
  static constexpr const char* kNames[] = {kKeyValue};
};
template <>
struct Fields<ColorKey> {
  static constexpr const char* kNames[] = {kKeyRed, kKeyGreen, kKeyBlue, kKeyAlpha};
};
template <>
struct Fields<PointKey> {
  static constexpr const char* kNames[] = {kKeyX, kKeyY, kKeyTangentX, kKeyTangentY, kKeyAuxX, kKeyAuxY};
};

// Views a record as an array of floats. This holds only while the record consists of nothing but
// float members: kFieldCount is the size divided by that of a float, so a member of another type
// would be counted and blended as floats.
template <class Value>
float* FieldsOf(Value& v) {
  return reinterpret_cast<float*>(&v);
}
template <class Value>
const float* FieldsOf(const Value& v) {
  return reinterpret_cast<const float*>(&v);
}

// Linear blend of every field; u in [0, 1].
template <class Value>
Value Lerp(const Value& a, const Value& b, float u) {
  Value out;
  const float* fa = FieldsOf(a);
  const float* fb = FieldsOf(b);
  float* fo = FieldsOf(out);
  for (int32_t i = 0; i < KeyframeTrack<Value>::kFieldCount; ++i) fo[i] = fa[i] + (fb[i] - fa[i]) * u;
  return out;
}

}  // namespace

namespace {

// Room for one more element, growing geometrically, so that the insert
// that follows cannot fail.
template <class T>
void MakeRoomForOneMore(std::vector<T>& v) {
  // Capacity goes 0, 4, 8, 16 and so on. Reserving just size + 1 could reallocate on every insert.
  if (v.size() == v.capacity()) v.reserve(std::max<std::size_t>(4, v.size() * 2));
}

}  // namespace

template <class Value>
bool KeyframeTrack<Value>::Insert(float time, const Value& value) {
  // NaN compares false with everything, so one in the list would break the ordering that the
  // binary searches rely on.
  if (std::isnan(time)) return false;
  // Both lists get their room before either changes: times and values must
  // stay the same length whatever runs out.
  MakeRoomForOneMore(times_);
  MakeRoomForOneMore(values_);
  // Searched only after the reserves, since a reallocation would invalidate the iterator.
  const auto it = std::lower_bound(times_.begin(), times_.end(), time);
  if (it != times_.end() && *it == time) return false;
  // Taken before the insert below, which invalidates the iterator; the index then places the value
  // beside its time.
  const auto index = it - times_.begin();
  times_.insert(it, time);
  values_.insert(values_.begin() + index, value);
  return true;
}

template <class Value>
bool KeyframeTrack<Value>::EraseAt(int32_t index) {
  if (index < 0 || index >= GetKeyCount()) return false;
  times_.erase(times_.begin() + index);
  values_.erase(values_.begin() + index);
  return true;
}

template <class Value>
void KeyframeTrack<Value>::Clear() {
  times_.clear();
  values_.clear();
}

template <class Value>
bool KeyframeTrack<Value>::GetKeyByIndex(int32_t index, float* time, Value* value) const {
  if (index < 0 || index >= GetKeyCount()) return false;
  // Either output may be null when the caller wants only the other.
  if (time != nullptr) *time = times_[static_cast<std::size_t>(index)];
  if (value != nullptr) *value = values_[static_cast<std::size_t>(index)];
  return true;
}

template <class Value>
const Value* KeyframeTrack<Value>::FindKey(float time) const {
  // The first time not below the one sought is the only candidate for an exact match. A NaN finds
  // nothing, because it differs from every key.
  const auto it = std::lower_bound(times_.begin(), times_.end(), time);
  if (it == times_.end() || *it != time) return nullptr;
  // Points into the vector, so it is good only until the keys next change.
  return &values_[static_cast<std::size_t>(it - times_.begin())];
}

template <class Value>
void KeyframeTrack<Value>::Save(DomElement* node, const char* trackKey) const {
  if (node == nullptr || trackKey == nullptr || times_.empty()) return;
  XmlNode xml;
  DomRef<DomElement> track(xml.CreateChild(node, trackKey));
  if (!track) return;
  for (std::size_t k = 0; k < times_.size(); ++k) {
    DomRef<DomElement> key(xml.CreateChild(track.get(), kKey));
    if (!key) continue;
    xml.Select(key.get());
    xml.SetFloat(kKeyTime, times_[k]);
    const float* fields = FieldsOf(values_[k]);
    for (int32_t i = 0; i < kFieldCount; ++i) xml.SetFloat(Fields<Value>::kNames[i], fields[i]);
    xml.Finish();
  }
}

template <class Value>
bool KeyframeTrack<Value>::Load(DomElement* node, const char* trackKey) {
  if (node == nullptr || trackKey == nullptr) return false;
  XmlNode xml;
  DomRef<DomElement> track(xml.FindChild(node, trackKey));
  if (!track) return false;
  DomRef<DomElementList> keys(xml.FindChildren(track.get(), kKey));
  if (!keys) {
    Clear();
    return true;
  }
  int32_t length = 0;
  keys->GetLength(&length);
  std::vector<std::pair<float, Value>> read;
  for (int32_t n = 0; n < length; ++n) {
    DomElement* raw = nullptr;
    keys->NextNode(&raw);
    if (raw == nullptr) break;
    DomRef<DomElement> key(raw);
    xml.Select(key.get());
    // Starts as NaN so that a time the reader leaves unwritten is recognised below and its key
    // dropped; starting from 0 would turn it into a key at time 0.
    float time = std::nanf("");
    xml.GetFloat(kKeyTime, &time);
    Value value{};
    float* fields = FieldsOf(value);
    for (int32_t i = 0; i < kFieldCount; ++i) xml.GetFloat(Fields<Value>::kNames[i], &fields[i]);
    xml.Finish();
    // A key without a numeric time has no place in the order.
    if (!std::isnan(time)) read.emplace_back(time, value);
  }
  // Sorted once rather than inserted one by one, so that a long document in
  // any order loads in n log n; of two keys with one time the first stays.
  std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Built apart and swapped in: a load that runs out of memory leaves the
  // keys as they were.
  std::vector<float> times;
  std::vector<Value> values;
  times.reserve(read.size());
  values.reserve(read.size());
  for (const auto& [time, value] : read) {
    // Equal times are adjacent after the sort and still in document order. Keys at 2, 1, 2 sort to
    // 1, 2, 2, and the second 2 is dropped, which keeps the times strictly ascending.
    if (!times.empty() && times.back() == time) continue;
    times.push_back(time);
    values.push_back(value);
  }
  times_.swap(times);
  values_.swap(values);
  return true;
}

namespace {

constexpr char kColourByte[] = "colour byte";
constexpr char kLowBitsBelow[] = "only the low 8 bits are kept (-1 is 255)";
constexpr char kLowBitsAbove[] = "only the low 8 bits are kept (256 is 0)";

constexpr KeyFacts KeyAttribute(const char* key, const KeyMeaning& about) {
  return FactsOf(key, kKey, FieldKind::kFloatField, about);
}
constexpr KeyFacts ColourByte(const char* key, const char* meaning) {
  return KeyAttribute(key, Means(kColourByte, meaning).From(0, kLowBitsBelow).To(255, kLowBitsAbove));
}

// The order is part of the contract with TrackKeyFacts: time at 0, scalar value at 1, colour
// channels at 2 to 5, offset fields at 6 to 11.
constexpr KeyFacts kTrackKeyFacts[] = {
    KeyAttribute(kKeyTime, Means("seconds, or 0 to 1 of the life",
                                 "the key's time: seconds of the scene (frame ÷ timeBase) for tracks over time, "
                                 "the share of the particle's life (0 birth, 1 end) for tracks over life, the "
                                 "place along a trail or a streak (0 its head, 1 its tail) for tracks along one")),
    KeyAttribute(kKeyValue, Means("", "the key's value (the track says what it does)")),
    ColourByte(kKeyRed, "red of the particle's tint"),
    ColourByte(kKeyGreen, "green of the particle's tint"),
    ColourByte(kKeyBlue, "blue of the particle's tint"),
    ColourByte(kKeyAlpha, "the particle's opacity (255 opaque)"),
    KeyAttribute(kKeyX, Means("frame widths", "offset across, added to the shape's position")),
    KeyAttribute(kKeyY, Means("frame heights", "offset down, added to the shape's position")),
    KeyAttribute(kKeyTangentX, Means("", "tangent across; computed from the neighbouring keys when the scene loads")),
    KeyAttribute(kKeyTangentY, Means("", "tangent down; computed from the neighbouring keys when the scene loads")),
    KeyAttribute(kKeyAuxX, Means("", "kept with the key and saved; unused")),
    KeyAttribute(kKeyAuxY, Means("", "kept with the key and saved; unused")),
};

}  // namespace

// Catches a row added or removed, but not rows that change places; the slices below must be
// adjusted by hand.
static_assert(std::size(kTrackKeyFacts) == kTrackKeyFactCount);

// The spans view the constant table above, so they stay valid for the whole run and callers own
// nothing.
std::span<const KeyFacts> TrackKeyFacts(TrackKeyKind kind) {
  const std::span<const KeyFacts> all = kTrackKeyFacts;
  switch (kind) {
    case TrackKeyKind::kTime:
      return all.subspan(0, 1);
    case TrackKeyKind::kScalar:
      return all.subspan(1, 1);
    case TrackKeyKind::kColor:
      return all.subspan(2, 4);
    default:
      return all.subspan(6, 6);
  }
}

// The member templates are defined in this file alone, and the header declares these
// instantiations extern. A new value record needs its own line here and there, besides its Fields
// names.
template class KeyframeTrack<ScalarKey>;
template class KeyframeTrack<PointKey>;
template class KeyframeTrack<ColorKey>;

namespace {

template <class Track>
bool EvaluateLinear(const Track& track, float t, typename Track::ValueType* out) {
  const auto& times = track.Times();
  const auto& values = track.Values();
  if (times.empty()) return false;
  // NaN times read as before the first key.
  if (!(t > times.front())) {
    *out = values.front();
    return true;
  }
  if (t >= times.back()) {
    *out = values.back();
    return true;
  }
  // The two checks above leave t strictly between the first and last time, so keys i and i + 1
  // both exist. With times 0, 1, 3 and t = 2, the search stops at index 2, i is 1 and u is 0.5;
  // values 10 and 20 there give 15.
  const auto it = std::upper_bound(times.begin(), times.end(), t);
  const std::size_t i = static_cast<std::size_t>(it - times.begin()) - 1;
  // Keys at infinite times make the fraction inf / inf; the segment's
  // start value stands in.
  float u = (t - times[i]) / (times[i + 1] - times[i]);
  if (!(u >= 0.0f)) u = 0.0f;
  if (u > 1.0f) u = 1.0f;
  *out = Lerp(values[i], values[i + 1], u);
  return true;
}

}  // namespace

bool ScalarTrack::Evaluate(float time, float* value) const {
  ScalarKey k;
  // On failure the output is left untouched, so a caller can preset its default.
  if (value == nullptr || !EvaluateLinear(*this, time, &k)) return false;
  *value = k.value;
  return true;
}

bool ColorTrack::Evaluate(float time, float* red, float* green, float* blue, float* alpha) const {
  ColorKey k;
  if (red == nullptr || green == nullptr || blue == nullptr || alpha == nullptr || !EvaluateLinear(*this, time, &k)) {
    return false;
  }
  *red = k.red;
  *green = k.green;
  *blue = k.blue;
  *alpha = k.alpha;
  return true;
}

bool PointTrack::Evaluate(float time, float* x, float* y) const {
  if (x == nullptr || y == nullptr || times_.empty()) return false;
  if (!(time > times_.front())) {
    *x = values_.front().x;
    *y = values_.front().y;
    return true;
  }
  if (time >= times_.back()) {
    *x = values_.back().x;
    *y = values_.back().y;
    return true;
  }
  const auto it = std::upper_bound(times_.begin(), times_.end(), time);
  const std::size_t i = static_cast<std::size_t>(it - times_.begin()) - 1;
  const PointKey& a = values_[i];
  const PointKey& b = values_[i + 1];
  // Worked in double so that the difference of two large finite times cannot overflow. Infinite
  // key times can still give NaN, which the next line turns into the segment's start.
  double s = (static_cast<double>(time) - times_[i]) / (static_cast<double>(times_[i + 1]) - times_[i]);
  if (!(s >= 0.0)) s = 0.0;
  if (s > 1.0) s = 1.0;
  const double s2 = s * s, s3 = s2 * s;
  // The Hermite weights for start point, start tangent, end point and end tangent: 1, 0, 0, 0 at s
  // = 0 and 0.5, 0.125, 0.5, -0.125 at s = 0.5. Tangents are not scaled by the segment's duration,
  // so they are offsets per segment, not per second.
  const double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  *x = static_cast<float>(h00 * a.x + h10 * a.tangentX + h01 * b.x + h11 * b.tangentX);
  *y = static_cast<float>(h00 * a.y + h10 * a.tangentY + h01 * b.y + h11 * b.tangentY);
  return true;
}

void PointTrack::RecomputeTangents() {
  const std::size_t n = values_.size();
  // With zero tangents two keys join in a straight line that eases at both ends: a quarter of the
  // time covers 0.15625 of the way.
  if (n < 3) {
    for (PointKey& k : values_) k.tangentX = k.tangentY = 0.0f;
    return;
  }
  const float lastTime = times_.back();
  for (std::size_t k = 1; k < n; ++k) {
    // Times are distinct, so this skips exactly the last key, whose k + 1 would lie past the end.
    if (times_[k] == lastTime) continue;
    // Key times play no part, only the neighbours' positions. For x of 0, 0.2 and 0.6 the middle
    // tangent is 0.5 × 0.6 = 0.3.
    values_[k].tangentX =
        static_cast<float>(kMiddleKeyFactor * (static_cast<double>(values_[k + 1].x) - values_[k - 1].x));
    values_[k].tangentY =
        static_cast<float>(kMiddleKeyFactor * (static_cast<double>(values_[k + 1].y) - values_[k - 1].y));
  }
  // The end keys come after the loop because they use the finished tangents of their neighbours.
  // In the same example the first gets 0.5 × (0.2 - 0.3) = -0.05.
  PointKey& first = values_[0];
  first.tangentX =
      static_cast<float>(kEndKeyFactor * ((static_cast<double>(values_[1].x) - first.x) - values_[1].tangentX));
  first.tangentY =
      static_cast<float>(kEndKeyFactor * ((static_cast<double>(values_[1].y) - first.y) - values_[1].tangentY));
  // The last key mirrors the first, here 0.5 × (0.4 - 0.3) = 0.05. With three keys both ends lean
  // on the same middle tangent.
  PointKey& last = values_[n - 1];
  last.tangentX =
      static_cast<float>(kEndKeyFactor * ((static_cast<double>(last.x) - values_[n - 2].x) - values_[n - 2].tangentX));
  last.tangentY =
      static_cast<float>(kEndKeyFactor * ((static_cast<double>(last.y) - values_[n - 2].y) - values_[n - 2].tangentY));
}

}  // namespace motes
