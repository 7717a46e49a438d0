// motes assemble DIR: the contact sheet, preview and video of the frames a
// render (or several, on several machines) left in DIR.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class AssembleCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
