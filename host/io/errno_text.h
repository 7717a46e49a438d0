// The system's description of an errno value, as it reads inside one of our
// messages ("permission denied", "no space left on device").
#pragma once

#include <string>

namespace motes::host {

class ErrnoText {
 public:
  // strerror's text with its first letter in lower case (acronyms such as
  // "I/O error" keep theirs).
  static std::string Of(int error);
};

}  // namespace motes::host
