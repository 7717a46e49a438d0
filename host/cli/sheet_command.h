// motes sheet SCENE -o SHEET: the contact sheet of a scene (the picture
// `motes render` writes as sheet.png) made from its twelve frames alone,
// seeking between them, and a still of one frame at half size. The sheets
// and stills under docs/ are made with it (scripts/render-sheets.sh).
#pragma once

#include <string>
#include <vector>

#include "host/cli/command_context.h"
#include "host/cli/command_line.h"

namespace motes::host {

class SheetCommand {
 public:
  static const char* Help();
  static const std::vector<OptionSpec>& Options();
  static int Run(const CommandContext& context, const std::vector<std::string>& args);
};

}  // namespace motes::host
