#include "host/serve/scene_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "host/check/key_descriptions.h"
#include "host/check/scene_checker.h"
#include "host/io/png_io.h"
#include "host/serve/scene_fields.h"
#include "host/serve/slider_ranges.h"
#include "motes/keys.h"

namespace motes::host {
namespace {

using nlohmann::json;

// The page's frames at the fastest level that compresses (every row by its
// left neighbour): a 640 x 360 frame encodes in a few milliseconds, and
// stays lossless (the page shows exactly the pixels a render writes).
constexpr int kPageCompression = 1;
// Image problems listed at most: enough for every image of a scene one
// edit can break, few enough that a page typing names cannot grow them.
constexpr std::size_t kMaxImageProblems = 20;

// Whether the saved text still holds `name` as an attribute value (as
// pugixml escapes it). Names beyond ASCII are kept: their saved form
// passes through the module's code page.
bool StillNamed(const std::string& text, const std::string& name) {
  std::string value = "\"";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
    switch (c) {
      case '&': value += "&amp;"; break;
      case '<': value += "&lt;"; break;
      case '>': value += "&gt;"; break;
      case '"': value += "&quot;"; break;
      default: value += c;
    }
  }
  value += '"';
  return text.find(value) != std::string::npos;
}

json NumberOrText(const char* text) {
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end != text && *end == '\0' && std::isfinite(v)) return v;
  return text;
}

}  // namespace

SceneViews::SceneViews(LiveState& state) : state_(state), catalog_(state.module) {}

json SceneViews::Summary() const {
  const SceneSettings& s = state_.live->Objects().Settings();
  json objects = json::array();
  for (const SceneObject& o : state_.live->Objects().Objects()) {
    json object = {{"name", o.name}, {"type", o.type}, {"family", o.effect != nullptr ? "effect" : "shape"}};
    if (o.effect != nullptr) object["shape"] = o.shapeName;
    objects.push_back(std::move(object));
  }
  return {
      {"file", std::filesystem::path(state_.path).filename().string()},
      {"width", s.width},
      {"height", s.height},
      {"frameRate", s.frameRate},
      {"start", s.start},
      {"end", s.end},
      {"version", state_.version},
      {"dirty", state_.Dirty()},
      {"canUndo", state_.history.CanUndo()},
      {"canRedo", state_.history.CanRedo()},
      {"diskProblem", state_.diskProblem},
      {"imageProblems", ImageProblems()},
      {"objects", std::move(objects)},
  };
}

json SceneViews::ImageProblems() const {
  // An image an object asked for and did not get (a file name typed on the
  // page that names no image): named, as a render would name it, while the
  // scene still names it (a name typed over is no problem any more), at
  // most kMaxImageProblems of them.
  json problems = json::array();
  std::set<std::string> shown;
  for (const RenderHost::FailedLoad& f : state_.live->Host().FailedLoads()) {
    if (problems.size() >= kMaxImageProblems) break;
    if (!f.path.empty() && !StillNamed(state_.text, f.name)) continue;
    std::string text = "image '" + f.name + "'";
    if (!f.path.empty()) text += " (" + f.path + ")";
    text += ": " + f.reason;
    if (shown.insert(text).second) problems.push_back(std::move(text));
  }
  return problems;
}

pugi::xml_node SceneViews::SavedElement(const std::string& name) {
  if (parsedVersion_ != state_.version) {
    parsed_.load_string(state_.text.c_str());
    parsedVersion_ = state_.version;
  }
  for (pugi::xml_node n : parsed_.document_element().children("object")) {
    if (name == n.attribute("name").value()) return n;
  }
  return {};
}

bool SceneViews::DescribeObject(const std::string& name, json* view, ApiError* error) {
  const SceneObject* object = SceneFields::Find(state_.live->Objects(), name, error);
  if (object == nullptr) return false;
  const pugi::xml_node saved = SavedElement(name);
  json fields = json::array();
  for (const FieldDescription& f : SceneFields::Of(*object)) {
    json field = {{"key", f.key}, {"kind", SceneFields::KindName(f.kind)}};
    if (f.kind == FieldKind::kTrackField) {
      const TrackDescription* track = KeyDescriptions::Track(object->type, f.key);
      field["floats"] = static_cast<int>(f.defaultValue);
      field["overLife"] = track != nullptr && track->overLife;
      if (track != nullptr) {
        field["meaning"] = track->meaning;
        field["value"] = track->value;
      }
      json keys = json::array();
      for (pugi::xml_node key : saved.child(f.key).children("key")) {
        json values = json::array();
        double t = 0;
        for (pugi::xml_attribute a : key.attributes()) {
          if (std::strcmp(a.name(), "t") == 0) {
            t = a.as_double();
          } else {
            values.push_back(a.as_double());
          }
        }
        keys.push_back({{"t", t}, {"v", std::move(values)}});
      }
      field["keys"] = std::move(keys);
      fields.push_back(std::move(field));
      continue;
    }
    // The value as the object saved it: the base value a user edits, where
    // reading the property would give the value a track scaled.
    std::string element;
    for (pugi::xml_node child : saved.children()) {
      if (pugi::xml_attribute a = child.attribute(f.key)) {
        element = child.name();
        field["value"] = f.kind == FieldKind::kTextField ? json(a.value()) : NumberOrText(a.value());
        break;
      }
    }
    if (!field.contains("value")) {
      float slot = 0;
      std::memset(&slot, 0, sizeof slot);
      if (f.kind != FieldKind::kTextField && SceneFields::Editable(*object)->GetProperty(f.key, &slot)) {
        uint32_t bits = 0;
        std::memcpy(&bits, &slot, sizeof bits);
        field["value"] = f.kind == FieldKind::kFlagField   ? json(bits)
                         : f.kind == FieldKind::kByteField ? json(bits & 0xffu)
                                                           : json(slot);
      } else {
        field["value"] = f.kind == FieldKind::kTextField ? json("") : json(f.defaultValue);
      }
    }
    if (f.kind == FieldKind::kTextField) {
      field["settable"] = SceneFields::TextCommand(f.key) != nullptr;
    } else if (f.kind != FieldKind::kFlagField) {
      const SliderRange range = SliderRanges::For(object->type, f.key, f.kind, f.defaultValue);
      field["min"] = range.min;
      field["max"] = range.max;
      field["step"] = range.step;
    }
    field["default"] = f.defaultValue;
    if (const KeyDescription* row = KeyDescriptions::Attribute(object->type, element, f.key)) {
      field["unit"] = row->unit;
      field["meaning"] = row->meaning;
    }
    fields.push_back(std::move(field));
  }
  json sprites = json::array();
  for (pugi::xml_node reference : saved.children(kFileReference)) {
    const char* resource = reference.attribute(kResourceName).value();
    sprites.push_back(*resource != '\0' ? std::string("built-in ") + resource
                                        : std::string(reference.attribute(kImagePath).value()));
  }
  *view = {{"name", object->name}, {"type", object->type}, {"family", object->effect ? "effect" : "shape"},
           {"fields", std::move(fields)}, {"sprites", std::move(sprites)}, {"version", state_.version}};
  if (object->effect != nullptr) (*view)["shape"] = object->shapeName;
  return true;
}

bool SceneViews::Frame(int32_t frame, std::string* png, ApiError* error) {
  const SceneSettings& s = state_.live->Objects().Settings();
  if (frame < s.start || frame > s.end) {
    *error = {400, "frame " + std::to_string(frame) + " is not within the scene's frames " + std::to_string(s.start) +
                       "-" + std::to_string(s.end)};
    return false;
  }
  if (frameShown_ == frame && frameVersion_ == state_.version && !framePng_.empty()) {
    *png = framePng_;
    return true;
  }
  state_.live->Seeks().Render(frame, [this](int64_t done, int64_t total) {
    state_.replayTotal = total;
    state_.replayDone = done;
  });
  state_.replayTotal = 0;
  state_.replayDone = 0;
  ++framesRendered_;
  std::string why;
  std::vector<uint8_t> encoded;
  if (!PngIo::Encode(state_.live->Host().Frame(), kPageCompression, &encoded, &why)) {
    frameShown_ = -1;
    framePng_.clear();
    *error = {500, "cannot encode the frame: " + why};
    return false;
  }
  framePng_.assign(encoded.begin(), encoded.end());
  frameShown_ = frame;
  frameVersion_ = state_.version;
  *png = framePng_;
  return true;
}

SceneViews::CheckSubject SceneViews::Subject() const {
  CheckSubject subject;
  subject.dirty = state_.Dirty();
  subject.text = subject.dirty ? state_.text : state_.diskBytes;
  subject.path = state_.path;
  subject.diskProblem = state_.diskProblem;
  subject.imageProblems = ImageProblems();
  subject.version = state_.version;
  return subject;
}

json SceneViews::Check(const ModuleLoader& module, TypeCatalog& catalog, const CheckSubject& subject) {
  SceneChecker checker(module, catalog);
  json list = json::array();
  for (const Finding& f : checker.CheckText(subject.text, subject.path, SceneChecker::Scope::kWholeScene)) {
    list.push_back({{"line", f.line}, {"object", f.object}, {"message", f.message}, {"text", f.Format()}});
  }
  return {{"findings", std::move(list)},
          {"diskProblem", subject.diskProblem},
          {"imageProblems", subject.imageProblems},
          {"version", subject.version},
          {"checked", subject.dirty ? "the edited scene, as Save would write it" : "the file"}};
}

json SceneViews::Findings() {
  if (findingsVersion_ != state_.version) {
    findings_ = Check(state_.module, catalog_, Subject());
    findingsVersion_ = state_.version;
  }
  return findings_;
}

}  // namespace motes::host
