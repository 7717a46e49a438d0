// motes describe TYPE: every element, attribute and track a type reads, with
// kind, default, unit, range and meaning; --markdown: the whole scene format
// as docs/scene-format.md holds it.
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class DescribeCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
