// motes scout SCENE --checkpoints DIR: writes the checkpoints a farm's
// chunks start from, in one pass that simulates and draws only what edge
// maps need.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class ScoutCommand {
 public:
  static const char* Help();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
  static const std::vector<OptionSpec>& Options();
};

}  // namespace motes::host
