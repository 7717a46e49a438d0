// A problem found in a file the host reads or writes: which file, where in
// it (line 0 when unknown) and what is wrong. Printed as
// "FILE:LINE: message" on stderr.
#pragma once

#include <string>

namespace motes::host {

struct Diagnostic {
  std::string file;
  int line = 0;
  std::string message;

  std::string Format() const {
    std::string text = file;
    if (line > 0) text += ":" + std::to_string(line);
    if (!text.empty()) text += ": ";
    return text + message;
  }
};

}  // namespace motes::host
