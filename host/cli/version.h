// What `motes --version` says: the host's version and build, and the
// module's interface version.
#pragma once

#include <string>

#include "host/cli/command_context.h"

namespace motes::host {

class Version {
 public:
  // The host's version, the project's (CMakeLists.txt): "0.3.0".
  static std::string Number();
  // "motes 0.3.0 (commit ..., GCC ..., optimised)".
  static std::string HostLine();
  static int Run(const CommandContext& context);
};

}  // namespace motes::host
