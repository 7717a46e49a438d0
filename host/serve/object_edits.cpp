/*
 * Turns each edit of whole objects or element lists into a change of scene text. Apart from
 * SetText, which passes its text straight on, an edit parses `state_.text` into a Document of its
 * own, changes nodes there and hands the new text to Replace, which builds a scene from it before
 * touching the live state. Objects are tied together by name alone: an effect's `shape` attribute
 * holds its shape's name, so adding, renaming and deleting have to keep names unique and those
 * references valid. SetSprites and SetPoints also ask the live scene whether the name is an effect
 * or a shape.
 */
#include "host/serve/object_edits.h"

#include <cmath>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "host/serve/scene_fields.h"
#include "motes/keys.h"

namespace motes::host {
namespace {

using nlohmann::json;

// The saved text parsed for an edit; the objects by name.
struct Document {
  pugi::xml_document xml;
  pugi::xml_node root;

  bool Parse(const std::string& text, ApiError* error) {
    if (!xml.load_string(text.c_str())) {
      *error = {500, "the scene's text does not parse again"};
      return false;
    }
    root = xml.document_element();
    return true;
  }
  // Gives the first object of that name, or an empty node, which tests false; Find turns that into
  // a 400.
  pugi::xml_node Object(const std::string& name) const {
    for (pugi::xml_node n : root.children("object")) {
      if (name == n.attribute("name").value()) return n;
    }
    return {};
  }
  bool Find(const std::string& name, pugi::xml_node* node, ApiError* error) const {
    *node = Object(name);
    if (!*node) *error = {400, "no object named '" + name + "' in the scene"};
    return static_cast<bool>(*node);
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (pugi::xml_node n : root.children("object")) names.insert(n.attribute("name").value());
    return names;
  }
  // This layout does not reach the kept text: Replace stores what the loaded scene saves, not what
  // it was given.
  std::string Text() const {
    std::ostringstream out;
    xml.save(out, "  ", pugi::format_default);
    return out.str();
  }
};

// `base`, or `base 2`, `base 3`, ... whichever is free first; the name is
// taken.
std::string UniqueName(std::string base, std::set<std::string>* taken) {
  // "water 2" duplicated is "water 3", not "water 2 2".
  const std::size_t space = base.rfind(' ');
  // The number is cut off only when the whole name is taken. With "water" and "water 2" present,
  // "water 2" becomes the base "water" and the loop below ends at "water 3"; a free "water 2" is
  // kept as it is.
  if (space != std::string::npos && space + 1 < base.size() &&
      base.find_first_not_of("0123456789", space + 1) == std::string::npos && taken->count(base) != 0) {
    base.resize(space);
  }
  std::string name = base;
  for (int n = 2; taken->count(name) != 0; ++n) name = base + " " + std::to_string(n);
  taken->insert(name);
  return name;
}

// An empty result means the name is good. The length counts bytes, not letters, and bytes from
// 0x80 up pass, so UTF-8 names are allowed.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "a name is not empty";
  if (name.size() > ObjectEdits::kMaxName) return "a name of at most 128 bytes";
  for (const unsigned char c : name) {
    if (c < 0x20 || c == 0x7f) return "a name without control characters";
  }
  if (name.front() == ' ' || name.back() == ' ') return "a name without blanks at its ends";
  return "";
}

// "ParticleEffect" is "particle", "PointShape" "point".
std::string TypeWord(const std::string& type) {
  std::string word = type;
  for (const char* suffix : {"Effect", "Shape"}) {
    const std::string s(suffix);
    // The size test is strict, so a type called just "Effect" keeps its word and becomes "effect"
    // rather than an empty name.
    if (word.size() > s.size() && word.compare(word.size() - s.size(), s.size(), s) == 0)
      word.resize(word.size() - s.size());
  }
  if (!word.empty() && word[0] >= 'A' && word[0] <= 'Z') word[0] = static_cast<char>(word[0] - 'A' + 'a');
  return word;
}

// The type is tested first because `get<double>` throws on a value that is not a number or
// boolean. The bound itself is allowed.
bool FiniteNumber(const json& v, double bound) {
  return v.is_number() && std::isfinite(v.get<double>()) && std::fabs(v.get<double>()) <= bound;
}

}  // namespace

json ObjectEdits::Catalogue() const {
  json types = json::array();
  for (const AnnouncedType& t : state_.module.Types()) {
    types.push_back({{"name", t.name}, {"family", t.family == AnnouncedType::Family::kEffect ? "effect" : "shape"}});
  }
  json presets = json::array();
  for (const ObjectSources::Preset& p : sources_.presets) presets.push_back({{"name", p.name}, {"summary", p.summary}});
  return {{"types", std::move(types)}, {"presets", std::move(presets)}};
}

// The common last step of the edits. The scene is built first, so text that does not load is
// refused with the live scene still in place.
bool ObjectEdits::Replace(const std::string& text, const std::string& what, ApiError* error) {
  std::unique_ptr<LoadedScene> loaded;
  std::string why;
  if (!state_.Build(text, &loaded, &why)) {
    *error = {400, why};
    return false;
  }
  std::string saved = loaded->Objects().Save();
  // An edit that saves to the same text succeeds without an undo step and keeps the live scene
  // with its checkpoints.
  if (saved == state_.text) return true;
  // Recorded before Install, while `state_.text` is still the text from before the edit and
  // `saved` has not been moved away.
  state_.history.Record(state_.text, saved, what);
  state_.Install(std::move(loaded), std::move(saved));
  return true;
}

// Works in three stages: get a source scene from the preset or the type, pick free names for its
// objects, then copy them into the scene's text. A preset wins when both names are given, and
// leaves `base` empty so its objects keep their own names where those are free.
bool ObjectEdits::Add(const std::string& type, const std::string& preset, std::string* added, ApiError* error) {
  std::string source;
  std::string base;
  if (!preset.empty()) {
    for (const ObjectSources::Preset& p : sources_.presets) {
      if (p.name == preset) source = p.scene;
    }
    if (source.empty()) {
      *error = {400, "no preset '" + preset + "'"};
      return false;
    }
  } else {
    if (state_.module.FindType(type) == nullptr) {
      *error = {400, "the module has no type '" + type + "'"};
      return false;
    }
    std::string why;
    if (sources_.typeScene) {
      if (!sources_.typeScene(type, &source, &why)) {
        *error = {400, why};
        return false;
      }
    } else {
      // A throwaway scene, used only for the text of the default object; it shares the served
      // scene's image cache.
      RenderHost host(state_.images);
      Scene scene(state_.module, host);
      Diagnostic problem;
      if (!scene.CreateDefault(type, &problem)) {
        *error = {400, problem.Format()};
        return false;
      }
      source = scene.Save();
    }
    base = TypeWord(type);
  }
  Document from, to;
  ApiError ignored;
  // Parse's own message speaks of the scene's text, so it is dropped here for one about the new
  // object.
  if (!from.Parse(source, &ignored)) {
    *error = {500, "the new object's scene does not parse"};
    return false;
  }
  if (!to.Parse(state_.text, error)) return false;
  std::set<std::string> taken = to.Names();
  // New names first (a preset's own, or the type's word: the effect
  // "particle" emitting from "particle emitter"), then the references.
  std::map<std::string, std::string> renamed;
  for (pugi::xml_node n : from.root.children("object")) {
    const std::string old = n.attribute("name").value();
    std::string wanted = old;
    if (!base.empty()) {
      // An emitter is an object without a `shape` that another object of the source names as its
      // shape. For base "particle" the effect is called "particle" and its shape "particle
      // emitter"; if "particle" is taken, the effect becomes "particle 2".
      const bool emitter = !n.attribute("shape") && from.root.find_child_by_attribute("object", "shape", old.c_str());
      wanted = emitter ? base + " emitter" : base;
    }
    // UniqueName also adds its result to `taken`, so two new objects cannot end up with the same
    // name either.
    renamed[old] = UniqueName(wanted, &taken);
  }
  added->clear();
  // A second pass, because an effect may stand before the shape it names: the references can be
  // rewritten only once `renamed` is complete. A reference to a name outside the source is left as
  // it is.
  for (pugi::xml_node n : from.root.children("object")) {
    pugi::xml_node copy = to.root.append_copy(n);
    copy.attribute("name").set_value(renamed[n.attribute("name").value()].c_str());
    if (pugi::xml_attribute shape = copy.attribute("shape")) {
      const auto it = renamed.find(shape.value());
      if (it != renamed.end()) shape.set_value(it->second.c_str());
    }
    // The first object is the fallback; any object with a `shape` replaces it, so the last such
    // effect is the one selected.
    if (added->empty() || copy.attribute("shape")) *added = copy.attribute("name").value();
  }
  return Replace(to.Text(), "", error);
}

bool ObjectEdits::Duplicate(const std::string& name, std::string* added, ApiError* error) {
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  std::set<std::string> taken = d.Names();
  *added = UniqueName(name, &taken);
  // The copy carries over every attribute, its `shape` included, so only the name has to change.
  pugi::xml_node copy = d.root.insert_copy_after(object, object);
  copy.attribute("name").set_value(added->c_str());
  return Replace(d.Text(), "", error);
}

bool ObjectEdits::Rename(const std::string& name, const std::string& to, ApiError* error) {
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  // Comes before the name rules, so an object whose present name would break them can still be
  // "renamed" to itself without an error.
  if (to == name) return true;
  const std::string problem = NameProblem(to);
  if (!problem.empty()) {
    *error = {400, "'" + to + "': " + problem};
    return false;
  }
  if (d.Object(to)) {
    *error = {400, "the scene has an object named '" + to + "' already"};
    return false;
  }
  object.attribute("name").set_value(to.c_str());
  // Compares with the caller's `name`, which still holds the old name after the object's own
  // attribute was changed.
  for (pugi::xml_node n : d.root.children("object")) {
    if (pugi::xml_attribute shape = n.attribute("shape"); shape && name == shape.value()) shape.set_value(to.c_str());
  }
  return Replace(d.Text(), "", error);
}

bool ObjectEdits::Delete(const std::string& name, ApiError* error) {
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  // Collects every object that names this one, giving a list such as "'smoke', 'rain'". Removing
  // the shape while it is in use would leave those references pointing at nothing.
  std::string users;
  for (pugi::xml_node n : d.root.children("object")) {
    if (name == n.attribute("shape").value())
      users += std::string(users.empty() ? "'" : ", '") + n.attribute("name").value() + "'";
  }
  if (!users.empty()) {
    *error = {400, "'" + name + "' is the shape of " + users + ": delete those first"};
    return false;
  }
  d.root.remove_child(object);
  return Replace(d.Text(), "", error);
}

// `index` is the place the object ends up at, counted among the others. Moving A to 1 in A, B, C
// leaves B, C as the others, so A goes before C: B, A, C.
bool ObjectEdits::Move(const std::string& name, int64_t index, ApiError* error) {
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  std::vector<pugi::xml_node> others;
  for (pugi::xml_node n : d.root.children("object")) {
    if (n != object) others.push_back(n);
  }
  if (index < 0 || index > static_cast<int64_t>(others.size())) {
    *error = {400, "a place from 0 to " + std::to_string(others.size()) + " in the scene's order"};
    return false;
  }
  // The last place has no object to insert before, so it is an append; this also covers a scene
  // with a single object, where 0 is the one valid index.
  if (index == static_cast<int64_t>(others.size())) {
    d.root.append_move(object);
  } else {
    d.root.insert_move_before(object, others[static_cast<std::size_t>(index)]);
  }
  return Replace(d.Text(), "", error);
}

bool ObjectEdits::SetSprites(const std::string& name, const json& sprites, ApiError* error) {
  // The live scene tells effects from shapes, which the XML node alone is not asked for; the
  // change itself is made in the parsed text.
  const SceneObject* live = SceneFields::Find(state_.live->Objects(), name, error);
  if (live == nullptr) return false;
  if (live->effect == nullptr) {
    *error = {400, "'" + name + "' is a shape: only effects have sprites"};
    return false;
  }
  if (!sprites.is_array() || sprites.size() > kMaxSprites) {
    *error = {400, "sprites are an array of at most 64 references"};
    return false;
  }
  const std::set<std::string> fileAttributes = {kImagePath, kSecondImagePath};
  const std::set<std::string> textAttributes = {kResourceName};
  const std::set<std::string> numberAttributes = {kResourceId};
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  while (pugi::xml_node old = object.child(kFileReference)) object.remove_child(old);
  // The old references are gone from `d` by now, but `d` is local, so a return from inside this
  // loop leaves the scene with its old sprites.
  for (const json& sprite : sprites) {
    if (!sprite.is_object() || sprite.empty()) {
      *error = {400, "every sprite is an object of its attributes ({\"imagePath\": NAME} or {\"resourceName\": NAME})"};
      return false;
    }
    pugi::xml_node reference = object.append_child(kFileReference);
    for (const auto& [key, value] : sprite.items()) {
      std::string text;
      if (value.is_string()) {
        text = value.get<std::string>();
      } else if (FiniteNumber(value, 1e6)) {
        // A number is written as its JSON text and then passes the same checks as a string would,
        // so 12 for `resourceName` is the name "12".
        text = value.dump();
      } else {
        *error = {400, "sprite " + key + ": a text or a number"};
        return false;
      }
      std::string problem;
      if (fileAttributes.count(key) != 0) {
        problem = SceneFields::FileNameProblem(text);
        if (problem.empty())
          problem = SceneFields::OutsideMediaFolder(state_.live->Objects().Settings().mediaFolder, text);
      } else if (textAttributes.count(key) != 0) {
        if (text.size() > 64 || !SceneFields::FileNameProblem(text).empty()) problem = "a short name";
      } else if (numberAttributes.count(key) != 0) {
        // Looks at the JSON type, not at the text: 7 passes, while "7" and 7.0 are refused.
        if (!value.is_number_integer()) problem = "a whole number";
      } else {
        problem = "one of imagePath, secondImagePath, resourceName, resourceId";
      }
      if (!problem.empty()) {
        *error = {400, "sprite " + key + " takes " + problem};
        return false;
      }
      // A JSON object holds each key once, so no attribute is appended twice to a reference.
      reference.append_attribute(key.c_str()) = text.c_str();
    }
  }
  // Not "", so this step is open to merging with an earlier one of the same object's sprites.
  return Replace(d.Text(), name + "/sprites", error);
}

bool ObjectEdits::SetPoints(const std::string& name, const json& points, ApiError* error, const std::string& gesture) {
  const SceneObject* live = SceneFields::Find(state_.live->Objects(), name, error);
  if (live == nullptr) return false;
  if (live->shape == nullptr) {
    *error = {400, "'" + name + "' is an effect: only shapes have points"};
    return false;
  }
  if (!points.is_array() || points.size() > kMaxPoints) {
    *error = {400, "points are an array of at most 4096 {\"x\", \"y\"}"};
    return false;
  }
  Document d;
  pugi::xml_node object;
  if (!d.Parse(state_.text, error) || !d.Find(name, &object, error)) return false;
  while (pugi::xml_node old = object.child(kPoint)) object.remove_child(old);
  for (const json& p : points) {
    // The `contains` tests come first because `[]` on a constant JSON object must not be used with
    // a key it lacks.
    if (!p.is_object() || !p.contains("x") || !p.contains("y") || !FiniteNumber(p["x"], 1e6) ||
        !FiniteNumber(p["y"], 1e6)) {
      *error = {400, "every point is {\"x\": number, \"y\": number} (frame units, within a million)"};
      return false;
    }
    pugi::xml_node point = object.append_child(kPoint);
    point.append_attribute(kPointX) = p["x"].get<double>();
    point.append_attribute(kPointY) = p["y"].get<double>();
  }
  // The gesture becomes part of the step's name, as in "path/points#drag7", which keeps the points
  // of one drag apart from those of the next.
  return Replace(d.Text(), name + "/points" + (gesture.empty() ? "" : "#" + gesture), error);
}

// The typed layout is not kept: the stored text is the loaded scene's own save. Typing a text that
// saves to the present one changes nothing.
bool ObjectEdits::SetText(const std::string& text, ApiError* error) { return Replace(text, "", error); }

}  // namespace motes::host
