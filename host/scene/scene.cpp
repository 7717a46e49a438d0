/*
 * Turns a parsed scene document into live objects and a configured render host, and writes such a
 * scene back as XML. Loading keeps a fixed order: the root's attributes become settings, the
 * settings go to the host, each object element is built by its module factory and loads itself,
 * and a last pass hands the effects their shapes. objects_ holds the pointers that get destroyed;
 * shapes_, effects_ and byName_ are views of it and must be filled and cleared with it. A failed
 * load can leave objects in place, which the next load or the destructor destroys.
 */
#include "host/scene/scene.h"

#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>

#include "host/io/errno_text.h"
#include "host/scene/scene_attributes.h"
#include "motes/dom.h"
#include "motes/keys.h"
#include "platform/platform.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;

// The host's own document names (not module keys: no object reads them).
constexpr const char kSceneElement[] = "scene";
constexpr const char kObjectElement[] = "object";
constexpr const char* kTypeAttribute = kObjectTypeAttribute;
constexpr const char* kNameAttribute = kObjectNameAttribute;
constexpr const char* kShapeAttribute = kObjectShapeAttribute;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The same text after a trip through the module's narrow file names
// (Windows-1252): characters it cannot hold come back as '?'.
std::string ThroughCodePage(const std::string& utf8) { return WideToUtf8(AnsiToWide(WideToAnsi(Utf8ToWide(utf8)))); }

// A value written in the object's element that became `asked` on its way
// through the code page, so that a message can show the name as the
// document has it; empty when there is none.
std::string AsWritten(pugi::xml_node node, const std::string& asked) {
  // An explicit stack walks the element and everything below it, because an image name may sit in
  // a nested element's attribute as well as in the object's own.
  std::vector<pugi::xml_node> pending{node};
  while (!pending.empty()) {
    const pugi::xml_node n = pending.back();
    pending.pop_back();
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const std::string value = a.value();
      if (value == asked) continue;
      const std::string narrow = ThroughCodePage(value);
      // Matches the end of the asked name, since a folder may stand in front of it. With a
      // Cyrillic letter X, the value "X.png" narrows to "?.png"; asked for as "art/?.png" it gives
      // back "art/" followed by the written "X.png".
      if (narrow != value && asked.size() >= narrow.size() &&
          asked.compare(asked.size() - narrow.size(), narrow.size(), narrow) == 0) {
        return asked.substr(0, asked.size() - narrow.size()) + value;
      }
    }
    for (pugi::xml_node child = n.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) pending.push_back(child);
    }
  }
  return {};
}

// "line L, column C: what" from the parser; the line goes into the
// diagnostic's own place.
std::string ParserMessage(const ParseResult& parsed) {
  const std::string& m = parsed.message;
  const std::size_t comma = m.find(", ");
  if (m.rfind("line ", 0) == 0 && comma != std::string::npos) return "malformed XML at " + m.substr(comma + 2);
  return "malformed XML: " + m;
}

}  // namespace

Scene::~Scene() { DestroyAll(); }

void Scene::DestroyAll() {
  // Effects go first because SetShape has given them plain pointers to shapes, which must still be
  // alive while an effect is destroyed. On an empty scene this does nothing, so the loaders can
  // call it more than once.
  for (SceneObject& o : objects_) {
    if (o.effect != nullptr) o.effect->Destroy();
    o.effect = nullptr;
  }
  for (SceneObject& o : objects_) {
    if (o.shape != nullptr) o.shape->Destroy();
    o.shape = nullptr;
  }
  objects_.clear();
  byName_.clear();
  shapes_.clear();
  effects_.clear();
}

void Scene::OverrideSeed(uint32_t seed) {
  // rootAttributes_ keeps its text, so Save still writes the seed that was read. A load sets the
  // host's seed from the document, so an override has to come after it.
  settings_.seed = seed;
  host_.SetSeed(seed);
}

bool Scene::LoadFile(const std::string& path, Diagnostic* error) {
  DestroyAll();
  error->file = path;
  error->line = 0;
  const ParseResult parsed = document_.LoadFile(path);
  if (!parsed.ok) {
    error->line = parsed.line;
    error->message = parsed.line > 0 ? ParserMessage(parsed) : parsed.message;
    return false;
  }
  return LoadDocument(path, error);
}

bool Scene::LoadText(const std::string& text, const std::string& path, Diagnostic* error) {
  DestroyAll();
  error->file = path;
  error->line = 0;
  const ParseResult parsed = document_.Parse(text);
  if (!parsed.ok) {
    error->line = parsed.line;
    error->message = ParserMessage(parsed);
    return false;
  }
  return LoadDocument(path, error);
}

bool Scene::LoadDocument(const std::string& path, Diagnostic* error) {
  DestroyAll();
  error->file = path;
  error->line = 0;
  pugi::xml_node root;
  for (pugi::xml_node n = document_.Document().first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (root) {
      error->line = document_.LineOf(n);
      error->message = "a second root element <" + std::string(n.name()) + ">; a scene has one <scene>";
      return false;
    }
    root = n;
  }
  if (!root) {
    error->message = "the document has no <scene> element";
    return false;
  }
  if (std::strcmp(root.name(), kSceneElement) != 0) {
    error->line = document_.LineOf(root);
    error->message = "the root element is <" + std::string(root.name()) + ">, expected <scene>";
    return false;
  }
  if (!ReadSettings(root, path, error)) return false;
  // The host must have its media folder and rates before any object loads, because a Load may ask
  // it for images.
  if (!ConfigureHost(path, document_.LineOf(root), error)) return false;
  for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
    if (n.type() != pugi::node_element) continue;
    if (!ReadObject(n, path, error)) return false;
  }
  // Shapes are joined up after the whole document is read, so an effect may name a shape that
  // stands further down.
  return AttachShapes(path, error);
}

bool Scene::ReadSettings(pugi::xml_node root, const std::string& path, Diagnostic* error) {
  // Starting from defaults keeps an attribute left out of this document from inheriting the
  // previous scene's value.
  settings_ = SceneSettings();
  rootAttributes_.clear();
  error->file = path;
  error->line = document_.LineOf(root);
  std::set<std::string> seen;
  for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) {
    const std::string name = a.name();
    const char* value = a.value();
    rootAttributes_.emplace_back(name, value);
    if (!seen.insert(name).second) {
      error->message = "attribute " + Quote(name) + " is given twice";
      return false;
    }
    const SceneAttribute* attribute = SceneAttributes::Find(name);
    if (attribute == nullptr) {
      error->message =
          "unknown attribute " + Quote(name) + " of <scene> (known: " + SceneAttributes::SceneNames() + ")";
      return false;
    }
    if (!attribute->read(value, &settings_)) {
      error->message = SceneAttributes::Problem(*attribute, value);
      return false;
    }
  }
  // Without its own, track time follows the frame rate.
  if (seen.count("timeBase") == 0) settings_.timeBase = settings_.frameRate;
  // Checked after all attributes are in, since either one may come first or keep its default.
  // start=10 with end=5 is refused, while start=10 with end=10 passes as a single frame.
  if (settings_.end < settings_.start) {
    error->message = "the scene ends (end=" + std::to_string(settings_.end) +
                     ") before it starts (start=" + std::to_string(settings_.start) + ")";
    return false;
  }
  // The media folder is relative to the scene file's folder.
  std::error_code ec;
  // Made absolute so that the stored folder does not depend on the current directory later. From
  // /work, "scenes/a.xml" gives the folder /work/scenes; media="../img" then becomes /work/img,
  // and an absolute media path is taken as it stands.
  const fs::path sceneFolder = fs::absolute(fs::path(path), ec).parent_path();
  fs::path media(settings_.media);
  if (media.is_relative()) media = sceneFolder / media;
  media = media.lexically_normal();
  struct stat folder {};
  if (::stat(media.c_str(), &folder) != 0) {
    // The system's reason: a missing folder, or one on the way that may
    // not be entered ("permission denied").
    error->message = "the media folder " + Quote(settings_.media) + " (" + media.string() +
                     ") cannot be used: " + ErrnoText::Of(errno);
    return false;
  }
  if (!S_ISDIR(folder.st_mode)) {
    error->message = "the media folder " + Quote(settings_.media) + " (" + media.string() + ") is not a folder";
    return false;
  }
  settings_.mediaFolder = media.string();
  // The host gets the folder with a closing slash. Normalising "/work/scenes/." already leaves
  // "/work/scenes/", whereas "/work/img" needs one added; back() may not be called on an empty
  // string, hence the first test.
  if (settings_.mediaFolder.empty() || settings_.mediaFolder.back() != '/') settings_.mediaFolder += '/';
  return true;
}

bool Scene::ConfigureHost(const std::string& path, int line, Diagnostic* error) {
  error->file = path;
  error->line = line;
  if (!host_.SetFrameSize(settings_.width, settings_.height)) {
    error->message =
        "cannot make a frame of " + std::to_string(settings_.width) + " x " + std::to_string(settings_.height);
    return false;
  }
  host_.SetFrameRate(settings_.frameRate);
  host_.SetTimeBase(settings_.timeBase);
  host_.SetRenderMode(settings_.EffectiveRenderMode());
  host_.SetPixelAspect(settings_.pixelAspect);
  host_.SetSeed(settings_.seed);
  host_.SetMediaFolder(settings_.mediaFolder);
  // Clears a former scene's picture, so a scene without one has an empty bitmap. The read below
  // must follow SetMediaFolder, since the name is looked up in that folder.
  backgroundImage_.Create(0, 0);
  if (!settings_.backgroundImage.empty()) {
    std::string file, reason;
    if (!host_.ReadImage(settings_.backgroundImage, &backgroundImage_, &file, &reason)) {
      error->message = "background image " + Quote(settings_.backgroundImage) + " (" + file + "): " + reason;
      return false;
    }
  }
  return true;
}

// On success `object` has its type and one of shape and effect set, and nothing is recorded in the
// scene yet: until the caller adds it to objects_, the caller has to destroy it. On failure
// `object` is left as it was.
bool Scene::Create(const std::string& typeName, SceneObject* object, std::string* why) {
  const AnnouncedType* type = module_.FindType(typeName);
  if (type == nullptr) {
    *why = "unknown type " + Quote(typeName) + " (motes types lists the announced ones)";
    return false;
  }
  if (type->factory == nullptr) {
    *why = "type " + Quote(typeName) + " was announced without a factory";
    return false;
  }
  // The owner is only compared and handed back by the objects; the scene
  // owns them all.
  void* created = type->factory(static_cast<HostServices*>(&host_), type->name.c_str(), this);
  if (created == nullptr) {
    *why = "type " + Quote(typeName) + " is announced but not built by this module";
    return false;
  }
  object->type = typeName;
  // The factory returns an untyped pointer, so the announced family alone decides which interface
  // it is. Casting to the wrong one would make every later call through it undefined.
  if (type->family == AnnouncedType::Family::kShape) {
    object->shape = static_cast<EmitterShape*>(created);
  } else {
    object->effect = static_cast<EffectObject*>(created);
  }
  return true;
}

bool Scene::ReadObject(pugi::xml_node node, const std::string& path, Diagnostic* error) {
  error->file = path;
  error->line = document_.LineOf(node);
  if (std::strcmp(node.name(), kObjectElement) != 0) {
    error->message = "unexpected element <" + std::string(node.name()) + "> in <scene>; objects are <object>";
    return false;
  }
  for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
    if (SceneAttributes::FindObject(a.name()) == nullptr) {
      error->message =
          "unknown attribute " + Quote(a.name()) + " of <object> (known: " + SceneAttributes::ObjectNames() + ")";
      return false;
    }
  }
  const pugi::xml_attribute type = node.attribute(kTypeAttribute);
  const pugi::xml_attribute name = node.attribute(kNameAttribute);
  if (!type || *type.value() == '\0') {
    error->message = "<object> without a type";
    return false;
  }
  if (!name || *name.value() == '\0') {
    error->message = "<object type=\"" + std::string(type.value()) + "\"> without a name";
    return false;
  }
  if (const auto found = byName_.find(name.value()); found != byName_.end()) {
    error->message = "duplicate object name " + Quote(name.value()) + " (first used on line " +
                     std::to_string(objects_[found->second].line) + ")";
    return false;
  }
  SceneObject object;
  object.name = name.value();
  object.line = error->line;
  std::string why;
  if (!Create(type.value(), &object, &why)) {
    error->message = why;
    return false;
  }
  const pugi::xml_attribute shape = node.attribute(kShapeAttribute);
  // Kept in the list at once so that a failure below still destroys it.
  byName_.emplace(object.name, objects_.size());
  // The index just stored was the size before this push and so points at the new entry. The list
  // holds a copy, which is why shapeName is set below through objects_.back() and not on `object`.
  objects_.push_back(object);
  if (object.effect != nullptr) {
    effects_.push_back(object.effect);
    if (!shape || *shape.value() == '\0') {
      error->message = "effect " + Quote(object.name) + " has no shape attribute naming its emitter shape";
      return false;
    }
    objects_.back().shapeName = shape.value();
  } else {
    shapes_.push_back(object.shape);
    if (shape) {
      error->message = "shape " + Quote(object.name) + " has a shape attribute; only effects have one";
      return false;
    }
  }
  // Load gives no result that is looked at, so trouble is noticed by the host's list of failed
  // image loads growing. With 2 entries before and 4 after, entry 2 is the first failure of this
  // object and the one reported.
  const std::size_t failuresBefore = host_.FailedLoadCount();
  DomElement* element = WrapElement(node);
  if (object.shape != nullptr) {
    object.shape->Load(element);
    object.shape->RecomputeTangents();
  } else {
    object.effect->Load(element);
  }
  if (element != nullptr) element->Release();
  if (host_.FailedLoadCount() > failuresBefore) {
    const RenderHost::FailedLoad& failed = host_.FailedLoads()[failuresBefore];
    // A type that keeps its file names in the code page asked for '?' in
    // place of every character the code page lacks: name the image as
    // written and say why it was not found under that name.
    const std::string written = AsWritten(node, failed.name);
    error->message = "object " + Quote(object.name) + ": image " + Quote(written.empty() ? failed.name : written);
    if (!failed.path.empty()) error->message += " (" + failed.path + ")";
    error->message += ": " + failed.reason;
    if (!written.empty()) {
      error->message += "; " + object.type +
                        " keeps file names in Windows-1252, which cannot hold every character of this "
                        "one, so it looked for " +
                        Quote(failed.name);
    }
    return false;
  }
  return true;
}

bool Scene::AttachShapes(const std::string& path, Diagnostic* error) {
  error->file = path;
  for (SceneObject& o : objects_) {
    if (o.effect == nullptr) continue;
    error->line = o.line;
    const auto found = byName_.find(o.shapeName);
    const SceneObject* target = found == byName_.end() ? nullptr : &objects_[found->second];
    if (target == nullptr) {
      error->message = "effect " + Quote(o.name) + ": no object named " + Quote(o.shapeName) + " for its shape";
      return false;
    }
    // An effect that names itself or another effect is found by name but has no shape pointer, and
    // ends here.
    if (target->shape == nullptr) {
      error->message = "effect " + Quote(o.name) + ": " + Quote(o.shapeName) + " (line " +
                       std::to_string(target->line) + ") is an effect, not an emitter shape";
      return false;
    }
    o.effect->SetShape(target->shape);
  }
  error->line = 0;
  return true;
}

bool Scene::CreateDefault(const std::string& typeName, Diagnostic* error) {
  DestroyAll();
  error->file = "";
  error->line = 0;
  settings_ = SceneSettings();
  std::error_code ec;
  settings_.mediaFolder = fs::current_path(ec).string();
  if (settings_.mediaFolder.empty() || settings_.mediaFolder.back() != '/') settings_.mediaFolder += '/';
  rootAttributes_.clear();
  // These are the attributes Save will write, in table order; rows not marked for a new scene are
  // left out and so keep their defaults when read back.
  for (const SceneAttribute& a : SceneAttributes::Scene()) {
    if (a.inNewScene) rootAttributes_.emplace_back(a.name, a.write(settings_));
  }
  if (!ConfigureHost("", 0, error)) return false;
  SceneObject object;
  std::string why;
  if (!Create(typeName, &object, &why)) {
    error->message = why;
    return false;
  }
  if (object.effect != nullptr) {
    SceneObject emitter;
    if (!Create(kPointShapeName, &emitter, &why)) {
      // Not yet in objects_, so DestroyAll would not reach it; without this call the effect would
      // leak.
      object.effect->Destroy();
      error->message = "the default emitter shape: " + why;
      return false;
    }
    emitter.name = "emitter";
    object.name = "effect";
    object.shapeName = emitter.name;
    // Both objects are at hand, so the link is made directly and AttachShapes is not needed.
    // shapeName still has to match the emitter's name for Save to write a document that loads.
    object.effect->SetShape(emitter.shape);
    byName_.emplace(emitter.name, objects_.size());
    objects_.push_back(emitter);
    shapes_.push_back(emitter.shape);
    byName_.emplace(object.name, objects_.size());
    objects_.push_back(object);
    effects_.push_back(object.effect);
  } else {
    object.name = "shape";
    byName_.emplace(object.name, objects_.size());
    objects_.push_back(object);
    shapes_.push_back(object.shape);
  }
  return true;
}

std::string Scene::Save() const {
  XmlDocument out;
  pugi::xml_node root = out.Document().append_child(kSceneElement);
  // Written from the stored text and not from settings_, so numbers keep the spelling the document
  // gave them and absent attributes stay absent.
  for (const auto& [name, value] : rootAttributes_) root.append_attribute(name.c_str()).set_value(value.c_str());
  for (const SceneObject& o : objects_) {
    pugi::xml_node node = root.append_child(kObjectElement);
    node.append_attribute(kTypeAttribute).set_value(o.type.c_str());
    node.append_attribute(kNameAttribute).set_value(o.name.c_str());
    // ReadObject insists on this attribute for an effect and refuses it on a shape, so the saved
    // document keeps to the same rule.
    if (o.effect != nullptr) node.append_attribute(kShapeAttribute).set_value(o.shapeName.c_str());
    DomElement* element = WrapElement(node);
    if (o.shape != nullptr) {
      o.shape->Save(element);
    } else {
      o.effect->Save(element);
    }
    if (element != nullptr) element->Release();
  }
  return out.ToString();
}

}  // namespace motes::host
