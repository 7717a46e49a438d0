#include "host/cli/types_command.h"

#include "host/check/probe_host.h"
#include "host/cli/command_line.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"

namespace motes::host {

const char* TypesCommand::Help() {
  return "usage: motes types [--module PATH]\n"
         "\n"
         "Prints one line per type the module announces, in registration order:\n"
         "\"shape NAME\" for emitter shapes, \"effect NAME\" for effects. Types the\n"
         "module announces but does not build are marked \"(announced but not built)\";\n"
         "scenes cannot use them.\n";
}

bool TypesCommand::Built(const AnnouncedType& type) {
  if (type.factory == nullptr) return false;
  ProbeHost host;
  void* object = type.factory(static_cast<HostServices*>(&host), type.name.c_str(), &host);
  if (object == nullptr) return false;
  if (type.family == AnnouncedType::Family::kShape) {
    static_cast<EmitterShape*>(object)->Destroy();
  } else {
    static_cast<EffectObject*>(object)->Destroy();
  }
  return true;
}

const std::vector<OptionSpec>& TypesCommand::Options() {
  static const std::vector<OptionSpec> options = {};
  return options;
}

int TypesCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("types", error);
  if (!line.Positionals().empty()) return context.Usage("types", "unexpected argument '" + line.Positionals()[0] + "'");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  for (const AnnouncedType& t : module.Types()) {
    context.Write(std::string(t.family == AnnouncedType::Family::kShape ? "shape " : "effect ") + t.name +
                  (Built(t) ? "" : "  (announced but not built)") + "\n");
  }
  return CommandContext::kOk;
}

}  // namespace motes::host
