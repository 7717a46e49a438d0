/*
 * Holds the steps commands share for opening the module, reading standard input and reporting
 * mistakes; each prints its own message, so the caller only passes on a status.
 */
#include "host/cli/command_context.h"

#include "host/io/input_file.h"
#include "host/scene/pugi_dom.h"

namespace motes::host {

bool CommandContext::OpenModule(ModuleLoader* module) const {
  if (module->Open(modulePath_)) return true;
  Error(module->Error());
  return false;
}

int CommandContext::Usage(const std::string& command, const std::string& problem) const {
  std::fprintf(err_, "motes%s%s: %s\n", command.empty() ? "" : " ", command.c_str(), problem.c_str());
  // For "check" this points to 'motes check --help'; for an empty command the space goes too,
  // leaving 'motes --help'.
  std::fprintf(err_, "Run 'motes %s--help' for help.\n", command.empty() ? "" : (command + " ").c_str());
  return kUsage;
}

bool CommandContext::ReadStandardInput(std::string* text) const {
  InputFile input;
  std::string why;
  if (input.OpenStandardInput(&why) && input.ReadAll(text, XmlDocument::kMaxFileBytes, &why)) return true;
  Error(std::string(InputFile::kStandardInputName) + ": " + why);
  return false;
}

void CommandContext::Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

}  // namespace motes::host
