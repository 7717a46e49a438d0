/*
 * Lists the PNG names of the live scene's media folder and reads one of them by name. Both paths
 * share IsPngName, so Read refuses a name that List's name test would drop. The folder is taken
 * from the live scene's settings on each call, so it follows a newly installed scene.
 */
#include "host/serve/media_folder.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "host/io/input_file.h"
#include "host/serve/scene_fields.h"

namespace motes::host {
namespace {

namespace fs = std::filesystem;

// Five characters are the least that fit, one before ".png". Names with a leading dot are left
// out; the ending matches in either case, so "Smoke.PNG" passes.
bool IsPngName(const std::string& name) {
  if (name.size() < 5 || name[0] == '.') return false;
  std::string ending = name.substr(name.size() - 4);
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ending == ".png";
}

}  // namespace

nlohmann::json MediaFolder::List() const {
  const SceneSettings& s = state_.live->Objects().Settings();
  std::vector<std::string> names;
  bool more = false;
  std::error_code ec;
  for (fs::directory_iterator it(s.mediaFolder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kind;
    if (!IsPngName(name) || !it->is_regular_file(kind)) continue;
    // Tested before adding, so exactly 1000 images leave `more` false and one more sets it.
    if (names.size() == kMaxNames) {
      more = true;
      break;
    }
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return {{"folder", s.media}, {"images", names}, {"more", more}};
}

bool MediaFolder::Read(const std::string& name, std::string* bytes, ApiError* error) const {
  const std::string problem = SceneFields::FileNameProblem(name);
  if (name.empty() || !problem.empty() || name.find_first_of("/\\") != std::string::npos || !IsPngName(name)) {
    *error = {400, "an image is named as the media list names it (a PNG file of the media folder)"};
    return false;
  }
  InputFile file;
  std::string why;
  const std::string path = state_.live->Objects().Settings().mediaFolder + name;
  if (!file.Open(path, &why) || !file.ReadAll(bytes, kMaxImageBytes, &why)) {
    *error = {404, name + ": " + why};
    return false;
  }
  return true;
}

}  // namespace motes::host
