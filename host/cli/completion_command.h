// motes completion SHELL: prints the completion script for bash or zsh,
// made from the command table (CompletionScript).
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class CompletionCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
