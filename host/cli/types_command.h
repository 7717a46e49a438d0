// motes types: the announced types in registration order, those the module
// announces but does not build marked.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class TypesCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
  // Whether the type's factory makes an object.
  static bool Built(const AnnouncedType& type);
};

}  // namespace motes::host
