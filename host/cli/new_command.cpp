/*
 * Prints a ready scene document, either a preset or a template for one type. Run takes the preset
 * branch first and returns from it without opening the module, since presets come from the
 * program's own table. The type branch opens the module, builds a catalog from it and has
 * SceneTemplate write the text. TypeAndPresetList gathers the names both branches accept.
 */
#include "host/cli/new_command.h"

#include <algorithm>

#include "host/check/near_names.h"
#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"
#include "host/cli/presets.h"
#include "host/cli/scene_template.h"
#include "host/cli/types_command.h"

namespace motes::host {

const char* NewCommand::Help() {
  return "usage: motes new TYPE [--module PATH]\n"
         "       motes new --preset NAME [--size WxH]\n"
         "\n"
         "Prints a complete scene document. With TYPE: one default object of the type\n"
         "(an effect comes with a default PointShape named \"emitter\"), with a sprite\n"
         "reference and one example key of each kind of track the type has, all\n"
         "chosen to leave the defaults' look as it is: the template to edit. With\n"
         "--preset: a ready effect, 1920 x 1080 unless --size asks for another frame\n"
         "(its picture keeps its layout: sizes and speeds are shares of the frame).\n"
         "Either renders as it is:\n"
         "\n"
         "  motes new ParticleEffect > sparks.xml\n"
         "  motes new --preset fireworks > fireworks.xml\n"
         "  motes render fireworks.xml -o out/fireworks\n";
}

std::string NewCommand::TypeAndPresetList(const CommandContext& context) {
  std::string text;
  ModuleLoader module;
  // When the module cannot be opened, the types are left out without an error and the presets are
  // still listed.
  if (module.Open(context.ModulePath())) {
    text += "\ntypes:\n";
    for (const AnnouncedType& t : module.Types()) {
      text += std::string("  ") + (t.family == AnnouncedType::Family::kShape ? "shape  " : "effect ") + t.name +
              (TypesCommand::Built(t) ? "" : "  (announced but not built)") + "\n";
    }
  }
  text += "\npresets:\n";
  for (const Preset& p : Presets::All()) {
    std::string name = p.name;
    // Pads to 12 columns, but leaves at least one space: "fireworks" (9 letters) grows to 12, a
    // name of 14 letters to 15.
    name.resize(std::max<std::size_t>(name.size() + 1, 12), ' ');
    text += "  " + name + p.summary + "\n";
  }
  return text;
}

const std::vector<OptionSpec>& NewCommand::Options() {
  static const std::vector<OptionSpec> options = {{"--preset", nullptr, true, ArgumentKind::kPreset},
                                                  {"--size", nullptr, true}};
  return options;
}

// Documents go out through Write only once complete, so a failed run leaves no half scene in a
// redirected file.
int NewCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("new", error);
  const std::vector<std::string>& names = line.Positionals();
  if (line.Has("--preset")) {
    if (!names.empty()) return context.Usage("new", "either TYPE or --preset NAME, not both");
    const std::string name = line.Value("--preset");
    const Preset* preset = Presets::Find(name);
    if (preset == nullptr) {
      std::string known;
      // Joins the names with commas, none before the first, so the message can list every preset
      // next to the nearest match.
      for (const std::string& n : Presets::Names()) known += (known.empty() ? "" : ", ") + n;
      return context.Usage("new", "no preset '" + name + "'" + NearNames::Suggestion(name, Presets::Names()) +
                                      " (presets: " + known + ")");
    }
    if (!line.Has("--size")) {
      // Without --size the stored text goes out unchanged; only an explicit size passes through
      // Sized.
      context.Write(preset->scene);
      return CommandContext::kOk;
    }
    int32_t width = 0, height = 0;
    if (!Presets::ParseSize(line.Value("--size"), &width, &height)) {
      return context.Usage("new", "--size needs WxH, each from 1 to " + std::to_string(Presets::kMaxSide));
    }
    context.Write(Presets::Sized(*preset, width, height));
    return CommandContext::kOk;
  }
  // Only the type form gets this far, and its template has no frame size to choose.
  if (line.Has("--size")) return context.Usage("new", "--size goes with --preset");
  if (names.size() != 1)
    return context.Usage("new", names.empty() ? "which type? (motes types lists them)" : "one type only");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  TypeCatalog catalog(module);
  std::string text;
  if (!SceneTemplate::Write(module, catalog, names[0], &text, &error)) {
    // A prefix test on the message: errors beginning with these words count as a failure of the
    // run, all others as a wrong argument. Rewording that message in SceneTemplate would change
    // the exit status here.
    if (error.rfind("image balance", 0) == 0) {
      context.Error("new: " + error);
      return CommandContext::kFailure;
    }
    return context.Usage("new", error);
  }
  context.Write(text);
  return CommandContext::kOk;
}

}  // namespace motes::host
