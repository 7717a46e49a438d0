// motes farm SCENE -o DIR --chunk N: renders a scene on Slurm (or as
// processes here) in chunks, into one folder; motes farm status DIR and
// motes farm resubmit DIR follow it.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class FarmCommand {
 public:
  static const char* Help();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
  static const std::vector<OptionSpec>& Options();
};

}  // namespace motes::host
