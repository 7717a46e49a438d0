// Checks a scene document against what the module's types read: every
// element and attribute of every object against its type's layout, every
// value against its kind and useful range, every track key's time. The
// objects themselves load leniently (documents from other versions must
// load), so this is where a typo or a value that does nothing is reported.
#pragma once

#include <string>
#include <vector>

#include "host/check/finding.h"
#include "host/check/type_catalog.h"
#include "host/scene/module_loader.h"

namespace motes::host {

class SceneChecker {
 public:
  enum class Scope {
    // Everything, the scene's own settings and a trial load of the scene
    // included (motes check).
    kWholeScene,
    // Only what loading the scene lets pass: the objects' content (motes
    // render, which loads the scene itself and stops at its errors).
    kObjectContent,
  };

  // A whole-scene check renders at most this many frames from the scene's
  // start to see which effects never show.
  static constexpr int32_t kVisibilityFrames = 250;

  SceneChecker(const ModuleLoader& module, TypeCatalog& catalog) : module_(module), catalog_(catalog) {}

  // Findings in document order; none for a clean scene.
  std::vector<Finding> CheckFile(const std::string& path, Scope scope);
  std::vector<Finding> CheckText(const std::string& text, const std::string& path, Scope scope);

  // On by default: a whole-scene check renders the scene's frames (up to
  // kVisibilityFrames, until every effect has changed a pixel) and names
  // every effect whose particles change no pixel in any of them.
  void SetVisibilityProbe(bool on) { visibilityProbe_ = on; }

 private:
  const ModuleLoader& module_;
  TypeCatalog& catalog_;
  bool visibilityProbe_ = true;
};

}  // namespace motes::host
