// motes render SCENE -o DIR: checks the scene (findings are warnings, or
// errors with --strict), then renders it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/command_context.h"

namespace motes::host {

class RenderCommand {
 public:
  static const char* Help();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
  // --checkpoint-every's value (1 to the last frame number); false when it
  // is not one. Shared with the commands that write checkpoints.
  static bool ParseCheckpointEvery(const std::string& text, int32_t* every);
};

}  // namespace motes::host
