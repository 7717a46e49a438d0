// One thing a scene checker found: where (file, line, the object) and what
// is wrong, printed as "FILE:LINE: OBJECT: message".
#pragma once

#include <string>

namespace motes::host {

struct Finding {
  std::string file;
  int line = 0;
  std::string object;  // "ParticleEffect 'sparks'", empty outside objects
  std::string message;

  std::string Format() const {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    if (!text.empty()) text += ": ";
    if (!object.empty()) text += object + ": ";
    return text + message;
  }
};

}  // namespace motes::host
