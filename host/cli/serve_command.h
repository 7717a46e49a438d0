// motes serve SCENE: the live preview and editor in a browser page.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class ServeCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
