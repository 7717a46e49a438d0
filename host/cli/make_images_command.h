// motes make-images DIR: the images the examples use, drawn by our own code.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class MakeImagesCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
