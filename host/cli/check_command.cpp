#include "host/cli/check_command.h"

#include "host/check/scene_checker.h"
#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"

namespace motes::host {

const char* CheckCommand::Help() {
  return "usage: motes check SCENE... [--module PATH]\n"
         "\n"
         "Checks each scene against what the module's types read and prints one line\n"
         "per problem: the file, the line, the object and what is wrong, with a \"did\n"
         "you mean\" for a name that is nearly right. It finds elements and attributes\n"
         "no type reads, values that are not of their kind (a number, a whole number,\n"
         "a flag 0 or 1, a colour byte 0 to 255), keys of tracks over a particle's\n"
         "life outside 0 to 1, values that cannot do anything (a lifetime below 1, a\n"
         "limit of 0), and everything that stops the scene from loading. The objects\n"
         "themselves read leniently and ignore such mistakes; motes render prints the\n"
         "same findings as warnings.\n"
         "\n"
         "Exit status: 0 when every scene is clean, 2 when any has a problem.\n"
         "\n"
         "  motes check examples/fountain.xml\n";
}

const std::vector<OptionSpec>& CheckCommand::Options() {
  static const std::vector<OptionSpec> options = {};
  return options;
}

int CheckCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("check", error);
  if (line.Positionals().empty()) return context.Usage("check", "which scene?");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  TypeCatalog catalog(module);
  SceneChecker checker(module, catalog);
  int status = CommandContext::kOk;
  for (const std::string& scene : line.Positionals()) {
    const std::vector<Finding> findings = checker.CheckFile(scene, SceneChecker::Scope::kWholeScene);
    for (const Finding& f : findings) context.Write(f.Format() + "\n");
    if (findings.empty()) {
      context.Write(scene + ": no problems found\n");
    } else {
      context.Write(scene + ": " + std::to_string(findings.size()) + (findings.size() == 1 ? " problem\n" : " problems\n"));
      status = CommandContext::kUsage;
    }
  }
  return status;
}

}  // namespace motes::host
