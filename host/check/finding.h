// One thing a scene checker found: where (file, line and column, the object,
// the element or attribute) and what is wrong, printed as
// "FILE:LINE: OBJECT: message".
#pragma once

#include <string>

namespace motes::host {

struct Finding {
  std::string file;
  int line = 0;
  // Of the name of the element or attribute the finding is about, in bytes
  // from 1; 0 when unknown.
  int column = 0;
  std::string object;  // "ParticleEffect 'sparks'", empty outside objects
  // That element's or attribute's name, empty when the finding is about
  // no one name (a scene that does not load, text between elements).
  std::string key;
  std::string message;
  // The name it most likely should be, when the message asks "did you
  // mean"; empty otherwise.
  std::string suggestion;

  std::string Format() const {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    if (!text.empty()) text += ": ";
    if (!object.empty()) text += object + ": ";
    return text + message;
  }
};

}  // namespace motes::host
