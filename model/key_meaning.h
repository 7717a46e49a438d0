// What a row of a type's table says about its key beyond storing it: its
// unit, useful range, meaning and the span of an editor's slider
// (KeyMeaning), or for a track when its keys are timed and what their value
// does (TrackMeaning). The rows of shapes and effects carry one each; the
// editor companion turns them into the KeyFacts it hands the host
// (FactsOf), so a key is described in the row that stores it and nowhere
// else.
#pragma once

#include <cstdint>
#include <limits>

#include "motes/editor_companion.h"

namespace motes {

// An open end of a range.
inline constexpr double kOpenEnd = std::numeric_limits<double>::quiet_NaN();

struct KeyMeaning {
  const char* unit = "";
  const char* meaning = "";
  double low = kOpenEnd;
  const char* belowLow = "";
  double high = kOpenEnd;
  const char* aboveHigh = "";
  double sliderLow = kOpenEnd;
  double sliderHigh = kOpenEnd;
  const char* replacedBy = "";
  bool forHost = false;

  // Values below `bound` do nothing useful, for the reason given.
  constexpr KeyMeaning From(double bound, const char* why) const {
    KeyMeaning m = *this;
    m.low = bound;
    m.belowLow = why;
    return m;
  }
  // Values at or below 0 do nothing useful.
  constexpr KeyMeaning AboveZero(const char* why) const { return From(kAboveZero, why); }
  constexpr KeyMeaning To(double bound, const char* why) const {
    KeyMeaning m = *this;
    m.high = bound;
    m.aboveHigh = why;
    return m;
  }
  // The span an editor's slider covers where the useful range is open: what
  // the examples and presets use, with room either side.
  constexpr KeyMeaning Slider(double from, double to) const {
    KeyMeaning m = *this;
    m.sliderLow = from;
    m.sliderHigh = to;
    return m;
  }
  // A track whose keys, when it has any, replace the value.
  constexpr KeyMeaning ReplacedBy(const char* track) const {
    KeyMeaning m = *this;
    m.replacedBy = track;
    return m;
  }
  // Kept for the host program's own use; nothing in the picture reads it.
  constexpr KeyMeaning ForHost() const {
    KeyMeaning m = *this;
    m.forHost = true;
    return m;
  }
};

constexpr KeyMeaning Means(const char* unit, const char* meaning) {
  KeyMeaning m;
  m.unit = unit;
  m.meaning = meaning;
  return m;
}

struct TrackMeaning {
  TrackTime time = TrackTime::kNotATrack;
  // What a key's value does.
  const char* value = "";
  const char* meaning = "";
  // A key value that leaves the picture as the type's defaults draw it (for
  // templates); no floats: no example key.
  int32_t exampleCount = 0;
  float example[6] = {};
  // kAlong: what the key times run along.
  const char* along = "";
};

// A track of one float per key, with the example value given (NoExample:
// none).
constexpr TrackMeaning ScalarTrackMeaning(TrackTime time, const char* value, const char* meaning, float example = 1.0f,
                                          const char* along = "") {
  TrackMeaning m;
  m.time = time;
  m.value = value;
  m.meaning = meaning;
  m.exampleCount = 1;
  m.example[0] = example;
  m.along = along;
  return m;
}
constexpr TrackMeaning OverLife(const char* value, const char* meaning, float example = 1.0f) {
  return ScalarTrackMeaning(TrackTime::kOverLife, value, meaning, example);
}
constexpr TrackMeaning OverTime(const char* value, const char* meaning, float example = 1.0f) {
  return ScalarTrackMeaning(TrackTime::kOverTime, value, meaning, example);
}
constexpr TrackMeaning Along(const char* along, const char* value, const char* meaning, float example = 1.0f) {
  return ScalarTrackMeaning(TrackTime::kAlong, value, meaning, example, along);
}
// Without an example key: a template leaves the track empty.
constexpr TrackMeaning NoExample(TrackMeaning m) {
  m.exampleCount = 0;
  return m;
}
// A track of point keys over time (offsets and tangents, six floats a
// key); its example is the offset 0.
constexpr TrackMeaning PointTrackMeaning(const char* value, const char* meaning) {
  TrackMeaning m;
  m.time = TrackTime::kOverTime;
  m.value = value;
  m.meaning = meaning;
  m.exampleCount = 6;
  return m;
}
// A track of colour keys (red, green, blue, alpha); its example is white
// and opaque.
constexpr TrackMeaning ColorTrackMeaning(TrackTime time, const char* value, const char* meaning,
                                         const char* along = "") {
  TrackMeaning m;
  m.time = time;
  m.value = value;
  m.meaning = meaning;
  m.exampleCount = 4;
  m.example[0] = m.example[1] = m.example[2] = m.example[3] = 255.0f;
  m.along = along;
  return m;
}

// The facts of an attribute of `element` read as `kind`.
constexpr KeyFacts FactsOf(const char* key, const char* element, FieldKind kind, const KeyMeaning& m) {
  return KeyFacts{m.low,
                  m.high,
                  m.sliderLow,
                  m.sliderHigh,
                  key,
                  element,
                  m.unit,
                  m.meaning,
                  m.belowLow,
                  m.aboveHigh,
                  m.replacedBy,
                  "",
                  "",
                  "",
                  KeyRole::kAttribute,
                  kind,
                  TrackTime::kNotATrack,
                  m.forHost ? 1 : 0,
                  0,
                  {}};
}

// The facts of a track.
constexpr KeyFacts TrackFactsOf(const char* key, const TrackMeaning& m) {
  return KeyFacts{kOpenEnd,
                  kOpenEnd,
                  kOpenEnd,
                  kOpenEnd,
                  key,
                  "",
                  "",
                  m.meaning,
                  "",
                  "",
                  "",
                  "",
                  m.value,
                  m.along,
                  KeyRole::kTrack,
                  FieldKind::kTrackField,
                  m.time,
                  0,
                  m.exampleCount,
                  {m.example[0], m.example[1], m.example[2], m.example[3], m.example[4], m.example[5]}};
}

// The facts of an element that holds attributes; an empty label heads them
// with the element's name in words.
constexpr KeyFacts ElementFactsOf(const char* key, const char* meaning, const char* label = "") {
  return KeyFacts{kOpenEnd,
                  kOpenEnd,
                  kOpenEnd,
                  kOpenEnd,
                  key,
                  "",
                  "",
                  meaning,
                  "",
                  "",
                  "",
                  label,
                  "",
                  "",
                  KeyRole::kElement,
                  FieldKind::kTextField,
                  TrackTime::kNotATrack,
                  0,
                  0,
                  {}};
}

}  // namespace motes
