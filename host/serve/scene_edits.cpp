/*
 * Edits fields and tracks of the live scene and steps through the history of its saved texts.
 * SetField, SetFields and SetTrack check a request and hand it to Change, which applies it through
 * a callback, compares the saved text before and after, and records and replays a real difference.
 * Change relies on state_.text being what the live objects save, which is how a partly applied
 * edit is noticed. Undo, Redo and the repair of such edits go through Restore, which builds a new
 * scene from text.
 */
#include "host/serve/scene_edits.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/check/key_descriptions.h"
#include "host/serve/scene_fields.h"
#include "motes/keys.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

using nlohmann::json;

// Keys beyond this many in one track are refused: no track of an animator's
// needs a thousand keys, and a request must not make the replay unbounded.
constexpr std::size_t kMaxTrackKeys = 1024;

// One field to set, passed through Change to ApplyField as a bare pointer. `object` is borrowed
// from the live scene, so it must not be used once a Restore has replaced that scene.
struct FieldChange {
  const SceneObject* object;
  std::string key;
  FieldKind kind;
  json value;
  // Absolute, with a trailing '/'.
  std::string mediaFolder;
};

struct TrackChange {
  const SceneObject* object;
  std::string track;
  std::vector<std::pair<float, std::vector<float>>> keys;
};

}  // namespace

// `argument` must point to the type that `change` casts it to; `what` is the label the history
// gets. The result is also true for an edit that left the saved text as it was, which adds no undo
// step, version or replay.
bool SceneEdits::Change(const SceneObject& object, const std::string& what, bool edges,
                        bool (*change)(const void*, ApiError*), const void* argument, ApiError* error) {
  const std::string before = state_.text;
  if (!change(argument, error)) {
    // A change refused part way (a track half replaced) is undone by
    // loading the text from before it.
    if (state_.live->Objects().Save() != before) {
      // Only the repair's own error is dropped; the caller still gets the refusal.
      ApiError ignored;
      Restore(before, &ignored);
    }
    return false;
  }
  const std::string after = state_.live->Objects().Save();
  if (after == before) return true;
  state_.history.Record(before, after, what);
  state_.text = after;
  ++state_.version;
  // The effects the edit changed: the object, or those born from it.
  std::vector<std::size_t> changed;
  const std::vector<EffectObject*>& effects = state_.live->Objects().Effects();
  for (const SceneObject& o : state_.live->Objects().Objects()) {
    // An edited effect matches by pointer, an edited shape by its name: two effects whose
    // shapeName is S are both collected when S is edited.
    if (o.effect == nullptr || (o.effect != object.effect && o.shapeName != object.name)) continue;
    for (std::size_t i = 0; i < effects.size(); ++i) {
      if (effects[i] == o.effect) changed.push_back(i);
    }
  }
  state_.live->AfterEdit(changed, edges, [this](int64_t done, int64_t total) {
    state_.replayTotal = total;
    state_.replayDone = done;
  });
  state_.replayTotal = 0;
  state_.replayDone = 0;
  return true;
}

// SetProperty gets a pointer to four bytes whose meaning depends on the kind: a float for the
// number kinds, raw integer bits for a flag, one leading byte for a byte field. An integer field
// set to 3 receives 3.0f, but a flag set to true receives the bits 0x00000001, not 1.0f.
bool SceneEdits::ApplyField(const void* argument, ApiError* error) {
  const auto& c = *static_cast<const FieldChange*>(argument);
  EditableObject* editable = SceneFields::Editable(*c.object);
  const std::string where = "'" + c.object->name + "' " + c.key;
  float slot = 0;
  uint32_t bits = 0;
  const json& v = c.value;
  switch (c.kind) {
    case FieldKind::kFloatField:
    case FieldKind::kIntegerField:
    case FieldKind::kCountField: {
      if (!v.is_number()) {
        *error = {400, where + " takes a number"};
        return false;
      }
      const double d = v.get<double>();
      // 3.4e38 is just under the largest float, so a float field's value does not overflow in the
      // cast.
      const double limit = c.kind == FieldKind::kFloatField ? 3.4e38 : 2147483647.0;
      if (!std::isfinite(d) || std::fabs(d) > limit) {
        *error = {400, where + " takes a number within range"};
        return false;
      }
      slot = static_cast<float>(d);
      break;
    }
    case FieldKind::kFlagField:
      if (v.is_boolean()) {
        bits = v.get<bool>() ? 1 : 0;
      } else if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) {
        bits = static_cast<uint32_t>(v.get<int64_t>());
      } else {
        *error = {400, where + " is a flag: true or false"};
        return false;
      }
      std::memcpy(&slot, &bits, sizeof slot);
      break;
    case FieldKind::kByteField: {
      if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255) {
        *error = {400, where + " takes a whole number from 0 to 255"};
        return false;
      }
      const auto byte = static_cast<uint8_t>(v.get<int64_t>());
      // Fills the first byte in memory; the other three stay 0 from the initial 0.0f.
      std::memcpy(&slot, &byte, 1);
      break;
    }
    case FieldKind::kTextField: {
      // Text fields bypass SetProperty: the name is checked first, then sent as wide text with a
      // command, and the function returns from within this case.
      const char* command = SceneFields::TextCommand(c.key);
      if (command == nullptr) {
        *error = {400, where + " cannot be set"};
        return false;
      }
      if (!v.is_string()) {
        *error = {400, where + " takes a file name (text)"};
        return false;
      }
      const std::string name = v.get<std::string>();
      std::string problem = SceneFields::FileNameProblem(name);
      if (problem.empty()) problem = SceneFields::OutsideMediaFolder(c.mediaFolder, name);
      if (problem.empty() && c.key == kSequencePath) {
        problem = SceneFields::SequenceOutsideMediaFolder(c.mediaFolder, name);
      }
      if (!problem.empty()) {
        *error = {400, where + " takes " + problem};
        return false;
      }
      WideString wide = Utf8ToWide(name);
      if (editable->DoCommand(command, wide.data()) != 1) {
        *error = {400, where + ": the object refused the name"};
        return false;
      }
      return true;
    }
    case FieldKind::kTrackField:
      *error = {400, where + " is a track: set its keys through /api/track"};
      return false;
  }
  if (!editable->SetProperty(c.key.c_str(), &slot)) {
    *error = {400, where + ": the object refused the value"};
    return false;
  }
  return true;
}

bool SceneEdits::SetField(const std::string& object, const std::string& key, const json& value, ApiError* error) {
  const SceneObject* o = SceneFields::Find(state_.live->Objects(), object, error);
  if (o == nullptr) return false;
  for (const FieldDescription& f : SceneFields::Of(*o)) {
    if (key == f.key) {
      const FieldChange change{o, key, f.kind, value, state_.live->Objects().Settings().mediaFolder};
      if (!Change(*o, object + "/" + key, key == kEdgeInteraction, &SceneEdits::ApplyField, &change, error)) {
        return false;
      }
      // The host remembers every image it could not load: a new file name
      // is loaded into a fresh copy, so a mended name leaves no stale
      // problem behind.
      if (f.kind == FieldKind::kTextField) {
        // If the reload fails, Restore has installed nothing and the edited scene stays, so the
        // edit still counts as done.
        ApiError ignored;
        Restore(state_.text, &ignored);
      }
      return true;
    }
  }
  *error = {400, o->type + " '" + object + "' has no field '" + key + "'"};
  return false;
}

// Stops at the first refusal with the earlier fields already set; Change then loads the old text
// again, so the group is applied whole or not at all.
bool SceneEdits::ApplyFields(const void* argument, ApiError* error) {
  for (const FieldChange& c : *static_cast<const std::vector<FieldChange>*>(argument)) {
    if (!ApplyField(&c, error)) return false;
  }
  return true;
}

// Sets several number or flag fields as one edit with one undo step. Every name is looked up
// before any value is applied; text fields go through SetField, which reloads the scene after
// them.
bool SceneEdits::SetFields(const std::string& object, const json& values, ApiError* error, const std::string& gesture) {
  const SceneObject* o = SceneFields::Find(state_.live->Objects(), object, error);
  if (o == nullptr) return false;
  if (!values.is_object() || values.empty() || values.size() > 16) {
    *error = {400, "values are an object of 1 to 16 fields and their values"};
    return false;
  }
  const std::vector<FieldDescription> fields = SceneFields::Of(*o);
  std::vector<FieldChange> changes;
  std::string what = object;
  bool edges = false;
  for (const auto& item : values.items()) {
    // Plain references: clang before 16 cannot capture a structured binding.
    const std::string& key = item.key();
    const json& value = item.value();
    const auto f = std::find_if(fields.begin(), fields.end(), [&](const FieldDescription& d) { return key == d.key; });
    if (f == fields.end() || f->kind == FieldKind::kTextField || f->kind == FieldKind::kTrackField) {
      *error = {400, o->type + " '" + object + "' has no number or flag field '" + key + "'"};
      return false;
    }
    changes.push_back({o, key, f->kind, value, state_.live->Objects().Settings().mediaFolder});
    // json keeps its keys sorted, so the label does not depend on the request's order: fields b
    // and a of object Fire in gesture 7 give "Fire/a/b#7".
    what += "/" + key;
    edges = edges || key == kEdgeInteraction;
  }
  if (!gesture.empty()) what += "#" + gesture;
  return Change(*o, what, edges, &SceneEdits::ApplyFields, &changes, error);
}

// Runs only after SetTrack has checked every key, so a refusal here comes from the object itself.
// By then the track may be cleared, and Change brings it back. An empty key list just clears the
// track.
bool SceneEdits::ApplyTrack(const void* argument, ApiError* error) {
  const auto& c = *static_cast<const TrackChange*>(argument);
  EditableObject* editable = SceneFields::Editable(*c.object);
  if (editable->ClearKeys(c.track.c_str()) != 1) {
    *error = {500, "'" + c.object->name + "' " + c.track + ": the object did not clear the track"};
    return false;
  }
  for (const auto& [t, v] : c.keys) {
    if (editable->InsertKey(c.track.c_str(), t, v.data()) != 1) {
      *error = {400, "'" + c.object->name + "' " + c.track + ": the object refused a key"};
      return false;
    }
  }
  // Done once, after the last position key is in.
  if (c.object->shape != nullptr && c.track == kPositionTrack) c.object->shape->RecomputeTangents();
  return true;
}

bool SceneEdits::SetTrack(const std::string& object, const std::string& track, const json& keys, ApiError* error,
                          const std::string& gesture) {
  const SceneObject* o = SceneFields::Find(state_.live->Objects(), object, error);
  if (o == nullptr) return false;
  // For a track field, defaultValue holds the number of floats in a key. The 0 stays when the
  // object has no such track, and is refused below.
  int floats = 0;
  for (const FieldDescription& f : SceneFields::Of(*o)) {
    if (track == f.key && f.kind == FieldKind::kTrackField) floats = static_cast<int>(f.defaultValue);
  }
  const std::string where = "'" + object + "' " + track;
  if (floats < 1 || floats > 6) {
    *error = {400, o->type + " '" + object + "' has no track '" + track + "'"};
    return false;
  }
  if (!keys.is_array() || keys.size() > kMaxTrackKeys) {
    *error = {400, where + " takes an array of at most 1024 keys"};
    return false;
  }
  const TrackDescription* description = KeyDescriptions::Track(o->type, track);
  // Such a track takes times from 0 to 1, so 1.5 is refused; without a description only the limit
  // of a million either way applies.
  const bool overLife = description != nullptr && description->overLife;
  // Colour tracks (four floats a key: red, green, blue, alpha) take bytes.
  const bool colour = floats == 4;
  TrackChange change{o, track, {}};
  for (const json& key : keys) {
    // contains is asked before [], because reading an absent member of a const json is undefined.
    // The length test matters later: InsertKey gets a bare pointer with no count.
    if (!key.is_object() || !key.contains("t") || !key["t"].is_number() || !key.contains("v") || !key["v"].is_array() ||
        key["v"].size() != static_cast<std::size_t>(floats)) {
      *error = {400, where + ": every key is {\"t\": time, \"v\": [" + std::to_string(floats) + " numbers]}"};
      return false;
    }
    const double t = key["t"].get<double>();
    if (!std::isfinite(t) || (overLife && (t < 0 || t > 1)) || std::fabs(t) > 1e6) {
      *error = {400, where + ": key time " + key["t"].dump() +
                         (overLife ? " is not within 0 to 1 of the life" : " is out of range")};
      return false;
    }
    std::vector<float> values;
    for (const json& v : key["v"]) {
      if (!v.is_number() || !std::isfinite(v.get<double>()) || std::fabs(v.get<double>()) > 3.4e38 ||
          (colour && (v.get<double>() < 0 || v.get<double>() > 255))) {
        *error = {400,
                  where + ": key value " + v.dump() + (colour ? " is not a colour byte 0 to 255" : " is not a number")};
        return false;
      }
      values.push_back(static_cast<float>(v.get<double>()));
    }
    change.keys.emplace_back(static_cast<float>(t), std::move(values));
  }
  return Change(*o, object + "/" + track + (gesture.empty() ? "" : "#" + gesture), false, &SceneEdits::ApplyTrack,
                &change, error);
}

// Builds before installing, so text that does not load leaves the live scene in place.
bool SceneEdits::Restore(const std::string& text, ApiError* error) {
  std::unique_ptr<LoadedScene> loaded;
  std::string why;
  if (!state_.Build(text, &loaded, &why)) {
    *error = {500, why};
    return false;
  }
  state_.Install(std::move(loaded), text);
  return true;
}

// The history has already stepped back when Restore runs, so a failed load steps it forward again.
// After an edit from text A to B, Undo yields A; if A does not load, Redo(A) returns B, still the
// live text, and `back` is dropped.
bool SceneEdits::Undo(ApiError* error) {
  std::string text, back;
  if (!state_.history.Undo(state_.text, &text)) {
    *error = {400, "nothing to undo"};
    return false;
  }
  if (!Restore(text, error)) {
    state_.history.Redo(text, &back);
    return false;
  }
  return true;
}

// The mirror of Undo: when the text does not load, history.Undo takes the step back, so the redo
// stays available.
bool SceneEdits::Redo(ApiError* error) {
  std::string text, back;
  if (!state_.history.Redo(state_.text, &text)) {
    *error = {400, "nothing to redo"};
    return false;
  }
  if (!Restore(text, error)) {
    state_.history.Undo(text, &back);
    return false;
  }
  return true;
}

}  // namespace motes::host
