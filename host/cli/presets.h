// Ready effects for `motes new --preset NAME`: complete scenes that render
// anywhere (built-in sprite images only) and show what the types can do.
#pragma once

#include <string>
#include <vector>

namespace motes::host {

struct Preset {
  const char* name;
  const char* summary;
  const char* scene;  // the document, as its objects save it
};

class Presets {
 public:
  static const std::vector<Preset>& All();
  static const Preset* Find(const std::string& name);
  static std::vector<std::string> Names();
};

}  // namespace motes::host
