/*
 * Builds a default scene in memory, adds a sprite and sample keys to its last object, and returns
 * what Scene::Save gives as text. The catalog's layout names the track fields, and KeyDescriptions
 * supplies a value for each key inserted.
 */
#include "host/cli/scene_template.h"

#include <set>
#include <utility>

#include "host/check/key_descriptions.h"
#include "host/check/near_names.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "motes/editable_object.h"
#include "motes/editor_companion.h"

namespace motes::host {
namespace {

// The built-in image of the template's sprite reference, and its side.
constexpr const char kTemplateSprite[] = "dot";
constexpr int32_t kTemplateSpriteSide = 32;

}  // namespace

bool SceneTemplate::Write(const ModuleLoader& module, TypeCatalog& catalog, const std::string& type, std::string* text,
                          std::string* error) {
  const TypeLayout* layout = catalog.Find(type);
  if (layout == nullptr) {
    *error = "unknown type '" + type + "'" + NearNames::Suggestion(type, catalog.Names()) + " (motes types lists them)";
    return false;
  }
  RenderHost host;
  bool ok = true;
  {
    // The inner block destroys the scene before CheckBalance runs below, so images it still holds
    // aren't counted as left over.
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.CreateDefault(type, &problem)) {
      *error = problem.message;
      return false;
    }
    const SceneObject& object = scene.Objects().back();
    EditableObject* editable = nullptr;
    if (object.effect != nullptr) {
      object.effect->AddResourceImage(kTemplateSprite, kTemplateSpriteSide);
      editable = object.effect->GetEditable();
    } else {
      editable = object.shape->GetEditable();
    }
    // Holds the (over life, float count) pairs already keyed: after a one-float over-life track,
    // the next such track is skipped, while a one-float over-time track still gets its key.
    std::set<std::pair<bool, int32_t>> kindsDone;
    for (const CompanionField& f : layout->fields) {
      if (static_cast<FieldKind>(f.kind) != FieldKind::kTrackField || editable == nullptr) continue;
      const TrackDescription* row = KeyDescriptions::Track(type, f.key);
      const auto floats = static_cast<int32_t>(f.defaultValue);
      // This test precedes the insert into kindsDone, so a track without a matching example
      // doesn't use up its kind.
      if (row == nullptr || row->exampleCount != floats || floats <= 0) continue;
      if (!kindsDone.insert({row->overLife, floats}).second) continue;
      editable->InsertKey(f.key.c_str(), 0.0f, row->example);
    }
    if (object.shape != nullptr) object.shape->RecomputeTangents();
    *text = scene.Save();
  }
  std::string balance;
  // By now the text is already filled in, so callers must go by the return value.
  if (!host.CheckBalance(&balance)) {
    *error = balance;
    ok = false;
  }
  return ok;
}

}  // namespace motes::host
