/*
 * Lists the types a module announces and finds out whether each can be built by building one. Run
 * opens the module and asks Built about every announced type in turn. It writes a text line at
 * once for each, or with --json gathers the entries and writes one document at the end.
 */
#include "host/cli/types_command.h"

#include "host/check/probe_host.h"
#include "host/cli/command_line.h"
#include "host/io/json_output.h"
#include "motes/effect_object.h"
#include "motes/emitter_shape.h"

namespace motes::host {

const char* TypesCommand::Help() {
  return "usage: motes types [--module PATH]\n"
         "\n"
         "Prints one line per type the module announces, in registration order:\n"
         "\"shape NAME\" for emitter shapes, \"effect NAME\" for effects. Types the\n"
         "module announces but does not build are marked \"(announced but not built)\";\n"
         "scenes cannot use them.\n"
         "\n"
         "  --json   one JSON document instead: module (its file), version (the\n"
         "           plug-in interface's), types [{family, name, built}]\n";
}

// A type without a factory and a factory that returns null both count as not built. The probe host
// is made afresh for each call and is declared before the object, which is destroyed while the
// host still exists.
bool TypesCommand::Built(const AnnouncedType& type) {
  if (type.factory == nullptr) return false;
  ProbeHost host;
  void* object = type.factory(static_cast<HostServices*>(&host), type.name.c_str(), &host);
  if (object == nullptr) return false;
  // The factory returns a bare void pointer, so the announced family alone decides which interface
  // it is cast to. The wrong cast would call Destroy through an unrelated type.
  if (type.family == AnnouncedType::Family::kShape) {
    static_cast<EmitterShape*>(object)->Destroy();
  } else {
    static_cast<EffectObject*>(object)->Destroy();
  }
  return true;
}

const std::vector<OptionSpec>& TypesCommand::Options() {
  static const std::vector<OptionSpec> options = {{"--json", nullptr, false}};
  return options;
}

int TypesCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("types", error);
  if (!line.Positionals().empty()) return context.Usage("types", "unexpected argument '" + line.Positionals()[0] + "'");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  // An ordered_json keeps its keys in insertion order, so each entry reads family, name, built, as
  // written below.
  nlohmann::ordered_json types = nlohmann::ordered_json::array();
  for (const AnnouncedType& t : module.Types()) {
    const char* family = t.family == AnnouncedType::Family::kShape ? "shape" : "effect";
    const bool built = Built(t);
    if (line.Has("--json")) {
      types.push_back({{"family", family}, {"name", t.name}, {"built", built}});
    } else {
      context.Write(std::string(family) + " " + t.name + (built ? "" : "  (announced but not built)") + "\n");
    }
  }
  if (line.Has("--json")) {
    context.Write(
        JsonOutput::Text({{"module", context.ModulePath()}, {"version", module.Version()}, {"types", types}}));
  }
  return CommandContext::kOk;
}

}  // namespace motes::host
