// A scene document: the frame and timing settings of the root element
// `scene` and one object per `object` element, created through the module's
// factories and loaded with the object's own Load.
//
//   <scene width="720" height="480" frameRate="25" timeBase="25" start="0"
//          end="99" seed="1" background="#000000" media="." renderMode="2">
//     <object type="PointShape" name="emitter"> ...what Save writes... </object>
//     <object type="ParticleEffect" name="sparks" shape="emitter"> ... </object>
//   </scene>
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/scene/diagnostic.h"
#include "host/scene/module_loader.h"
#include "host/scene/pugi_dom.h"
#include "host/scene/render_host.h"
#include "host/scene/scene_settings.h"
#include "model/bitmap.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"

namespace motes::host {

struct SceneObject {
  std::string type;
  std::string name;
  std::string shapeName;  // effects only
  int line = 0;           // of the object element, 0 when unknown
  EmitterShape* shape = nullptr;
  EffectObject* effect = nullptr;
};

class Scene {
 public:
  Scene(const ModuleLoader& module, RenderHost& host) : module_(module), host_(host) {}
  // Destroys every object, effects before the shapes they refer to.
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Reads, checks and loads a scene file and configures the host for it
  // (frame size, rates, seed, media folder). False with a diagnostic naming
  // the file, the line where known and the problem.
  bool LoadFile(const std::string& path, Diagnostic* error);
  // The same for a document in memory; `path` names it in messages and
  // places the media folder.
  bool LoadText(const std::string& text, const std::string& path, Diagnostic* error);
  // A scene of default settings holding one default object of the type (an
  // effect also gets a default PointShape). False with a diagnostic.
  bool CreateDefault(const std::string& typeName, Diagnostic* error);

  // The document again: the root's attributes as read, then every object's
  // element with its type, name and shape and what its Save writes.
  std::string Save() const;

  const SceneSettings& Settings() const { return settings_; }
  // The scene's seed replaced (the command line's --seed).
  void OverrideSeed(uint32_t seed);
  const std::vector<SceneObject>& Objects() const { return objects_; }
  // Shapes, and effects, in document order.
  const std::vector<EmitterShape*>& Shapes() const { return shapes_; }
  const std::vector<EffectObject*>& Effects() const { return effects_; }
  // The document's text as it was read (another copy of the scene loads
  // from it with LoadText).
  const std::string& Text() const { return document_.Text(); }
  // The background image, already read (empty when the scene has none).
  const Bitmap& BackgroundImage() const { return backgroundImage_; }

 private:
  // Checks and loads the parsed document_.
  bool LoadDocument(const std::string& path, Diagnostic* error);
  bool ReadSettings(pugi::xml_node root, const std::string& path, Diagnostic* error);
  bool ReadObject(pugi::xml_node node, const std::string& path, Diagnostic* error);
  bool AttachShapes(const std::string& path, Diagnostic* error);
  bool ConfigureHost(const std::string& path, int line, Diagnostic* error);
  // Creates an object through its family's factory; the message says why
  // when it gives null.
  bool Create(const std::string& typeName, SceneObject* object, std::string* why);
  void DestroyAll();

  const ModuleLoader& module_;
  RenderHost& host_;
  XmlDocument document_;
  SceneSettings settings_;
  std::vector<std::pair<std::string, std::string>> rootAttributes_;
  std::vector<SceneObject> objects_;
  // Index into objects_ by name.
  std::unordered_map<std::string, std::size_t> byName_;
  std::vector<EmitterShape*> shapes_;
  std::vector<EffectObject*> effects_;
  Bitmap backgroundImage_;
};

}  // namespace motes::host
