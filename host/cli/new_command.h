// motes new TYPE: a template scene of one default object of the type;
// motes new --preset NAME: one of the ready effects.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class NewCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  // The help's list of types (from the module) and presets.
  static std::string TypeAndPresetList(const CommandContext& context);
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
