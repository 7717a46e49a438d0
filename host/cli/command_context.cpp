/*
 * Reports problems on the error stream in one common form and hands back the status or flag that
 * the command returns.
 */
#include "host/cli/command_context.h"

namespace motes::host {

bool CommandContext::OpenModule(ModuleLoader* module) const {
  if (module->Open(modulePath_)) return true;
  Error(module->Error());
  return false;
}

int CommandContext::Usage(const std::string& command, const std::string& problem) const {
  // With an empty command the lines read "motes: ..." and "Run 'motes --help'", without a doubled
  // space.
  std::fprintf(err_, "motes%s%s: %s\n", command.empty() ? "" : " ", command.c_str(), problem.c_str());
  std::fprintf(err_, "Run 'motes %s--help' for help.\n", command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

void CommandContext::Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

}  // namespace motes::host
