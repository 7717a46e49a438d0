// motes serve SCENE: the live preview and editor in a browser page.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"

namespace motes::host {

class ServeCommand {
 public:
  static const char* Help();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
