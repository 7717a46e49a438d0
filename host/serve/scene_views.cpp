#include "host/serve/scene_views.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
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
      case '&':
        value += "&amp;";
        break;
      case '<':
        value += "&lt;";
        break;
      case '>':
        value += "&gt;";
        break;
      case '"':
        value += "&quot;";
        break;
      default:
        value += c;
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
      {"timeBase", s.timeBase},
      {"start", s.start},
      {"end", s.end},
      {"version", state_.version},
      {"dirty", state_.Dirty()},
      {"canUndo", state_.history.CanUndo()},
      {"canRedo", state_.history.CanRedo()},
      {"diskProblem", state_.diskProblem},
      {"diskOffered", state_.diskOffered},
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
  const TypeLayout* layout = catalog_.Find(object->type);
  json fields = json::array();
  for (const FieldDescription& f : SceneFields::Of(*object)) {
    json field = {{"key", f.key}, {"kind", SceneFields::KindName(f.kind)}};
    if (f.kind == FieldKind::kTrackField) {
      const TrackDescription* track = KeyDescriptions::Track(object->type, f.key);
      const int floats = static_cast<int>(f.defaultValue);
      field["floats"] = floats;
      field["overLife"] = track != nullptr && track->overLife;
      field["label"] = KeyDescriptions::TrackWords(object->type, f.key);
      // What the key times run along: a particle's life (0 to 1), the
      // scene's time (seconds, frame ÷ time base), or a stretch of the
      // particle's drawing (0 to 1, `along` says which).
      field["time"] = track == nullptr ? "time" : track->along != nullptr ? "along" : track->overLife ? "life" : "time";
      if (track != nullptr && track->along != nullptr) field["along"] = track->along;
      if (track != nullptr) {
        field["meaning"] = track->meaning;
        field["value"] = track->value;
      }
      json names = json::array();
      if (const ElementLayout* element = layout != nullptr ? layout->FindElement(f.key) : nullptr) {
        for (const ElementLayout& key : element->children) {
          if (key.role != ElementLayout::Role::kKey) continue;
          for (const AttributeLayout& a : key.attributes) {
            if (a.name != key.timeAttribute && a.name != kKeyTime) names.push_back(a.name);
          }
        }
      }
      field["valueNames"] = std::move(names);
      // A point track's tangents follow from its keys and its last pair is
      // kept as it is: an editor draws and moves x and y only.
      field["curves"] = floats == 6 ? 2 : floats;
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
    field["label"] = KeyDescriptions::Words(f.key);
    // The group is the element the type saves the value in, as motes
    // describe lists it.
    if (layout != nullptr) {
      for (const ElementLayout& e : layout->elements) {
        if (e.role == ElementLayout::Role::kSettings && e.FindAttribute(f.key) != nullptr) {
          if (element.empty()) element = e.name;
          break;
        }
      }
    }
    field["group"] = element;
    if (const KeyDescription* row = KeyDescriptions::Attribute(object->type, element, f.key)) {
      field["unit"] = row->unit;
      field["meaning"] = row->meaning;
      if (row->forHost) field["forHost"] = true;
    }
    fields.push_back(std::move(field));
  }
  // Sprites as saved: every attribute of each reference, as text.
  json sprites = json::array();
  for (pugi::xml_node reference : saved.children(kFileReference)) {
    json sprite = json::object();
    for (pugi::xml_attribute a : reference.attributes()) sprite[a.name()] = a.value();
    sprites.push_back(std::move(sprite));
  }
  json points = json::array();
  for (pugi::xml_node point : saved.children(kPoint)) {
    points.push_back({{"x", point.attribute(kPointX).as_double()}, {"y", point.attribute(kPointY).as_double()}});
  }
  // The groups in the order motes describe lists them, with the words an
  // editor heads them with.
  json groups = json::array();
  if (layout != nullptr) {
    for (const ElementLayout& e : layout->elements) {
      if (e.role != ElementLayout::Role::kSettings) continue;
      const ElementDescription* row = KeyDescriptions::Element(object->type, e.name);
      groups.push_back({{"element", e.name},
                        {"label", row != nullptr && row->label != nullptr ? std::string(row->label)
                                                                          : KeyDescriptions::Words(e.name)},
                        {"meaning", row != nullptr ? row->meaning : ""}});
    }
  }
  const bool takesSprites = layout != nullptr && layout->FindElement(kFileReference) != nullptr;
  const bool takesPoints = layout != nullptr && layout->FindElement(kPoint) != nullptr;
  *view = {
      {"name", object->name},        {"type", object->type},        {"family", object->effect ? "effect" : "shape"},
      {"fields", std::move(fields)}, {"groups", std::move(groups)}, {"version", state_.version}};
  if (takesSprites) (*view)["sprites"] = std::move(sprites);
  if (takesPoints) (*view)["points"] = std::move(points);
  if (object->effect != nullptr) (*view)["shape"] = object->shapeName;
  return true;
}

bool SceneViews::Frame(int32_t frame, int32_t draft, std::string* png, ApiError* error) {
  const SceneSettings& s = state_.live->Objects().Settings();
  if (frame < s.start || frame > s.end) {
    *error = {400, "frame " + std::to_string(frame) + " is not within the scene's frames " + std::to_string(s.start) +
                       "-" + std::to_string(s.end)};
    return false;
  }
  if (draft != 1 && draft != 2 && draft != 4) {
    *error = {400, "a draft is 1 (full size), 2 (half) or 4 (a quarter)"};
    return false;
  }
  if (frameShown_ == frame && frameDraft_ == draft && frameVersion_ == state_.version && !framePng_.empty()) {
    *png = framePng_;
    return true;
  }
  LoadedScene* scene = state_.live.get();
  if (draft != 1) {
    scene = Draft(draft, error);
    if (scene == nullptr) return false;
  }
  scene->Seeks().Render(frame, [this](int64_t done, int64_t total) {
    state_.replayTotal = total;
    state_.replayDone = done;
  });
  state_.replayTotal = 0;
  state_.replayDone = 0;
  ++framesRendered_;
  std::string why;
  std::vector<uint8_t> encoded;
  if (!PngIo::Encode(scene->Host().Frame(), kPageCompression, &encoded, &why)) {
    frameShown_ = -1;
    framePng_.clear();
    *error = {500, "cannot encode the frame: " + why};
    return false;
  }
  framePng_.assign(encoded.begin(), encoded.end());
  frameShown_ = frame;
  frameDraft_ = draft;
  frameVersion_ = state_.version;
  *png = framePng_;
  return true;
}

LoadedScene* SceneViews::Draft(int32_t draft, ApiError* error) {
  if (draft_ != nullptr && draftScale_ == draft && draftVersion_ == state_.version) return draft_.get();
  draft_.reset();
  // The same text with a frame `draft` times smaller each way: the objects
  // work in frame units, so the picture is the scene's, drawn smaller (the
  // particles' simulation is the same; their drawing costs a quarter or a
  // sixteenth).
  pugi::xml_document document;
  if (!document.load_string(state_.text.c_str())) {
    *error = {500, "the scene's text does not parse again"};
    return nullptr;
  }
  pugi::xml_node root = document.document_element();
  const SceneSettings& s = state_.live->Objects().Settings();
  root.remove_attribute("width");
  root.remove_attribute("height");
  root.append_attribute("width") = std::max(1, s.width / draft);
  root.append_attribute("height") = std::max(1, s.height / draft);
  std::ostringstream text;
  document.save(text, "", pugi::format_raw);
  std::string why;
  if (!state_.Build(text.str(), &draft_, &why)) {
    *error = {500, "the draft does not load: " + why};
    return nullptr;
  }
  draftScale_ = draft;
  draftVersion_ = state_.version;
  return draft_.get();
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
