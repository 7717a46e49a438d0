/*
 * Answers `motes describe` by opening the module, building a catalog of type layouts from it and
 * writing one type or the whole set as text, JSON or Markdown. Run parses and checks the arguments
 * first, so contradictory ones are reported without opening the module. An unknown type name can
 * be reported only afterwards, because the known names come from the catalog. The option table is
 * the only data kept between calls.
 */
#include "host/cli/describe_command.h"

#include "host/check/near_names.h"
#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"
#include "host/cli/scene_format_writer.h"
#include "host/io/json_output.h"

namespace motes::host {

const char* DescribeCommand::Help() {
  return "usage: motes describe TYPE [--json] [--module PATH]\n"
         "       motes describe --markdown | --json [--module PATH]\n"
         "\n"
         "Lists what a type reads from a scene: every element of its <object>, each\n"
         "attribute with its kind, its default, its unit and useful range, and what it\n"
         "does; the repeated elements (sprite references, path points); and its tracks,\n"
         "with the time they are keyed on and the attributes of their keys. It is\n"
         "learned from the module itself, so it is what the type really reads.\n"
         "\n"
         "Kinds: number; whole number (cut toward zero); count (a whole number of at\n"
         "least 1); flag (0 or 1); byte (0 to 255); text.\n"
         "\n"
         "  --markdown   the whole scene format, every type included, as Markdown\n"
         "               (docs/scene-format.md is this output)\n"
         "  --json       TYPE as one JSON object (type, family, elements [{name,\n"
         "               repeated, meaning, attributes [{name, kind, default, unit,\n"
         "               range, meaning}]}], tracks [{name, time, keyAttributes,\n"
         "               value, meaning}]); without TYPE, {types: [...]} of every\n"
         "               type the module builds\n"
         "\n"
         "  motes describe CircleShape\n";
}

const std::vector<OptionSpec>& DescribeCommand::Options() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid. --module is in the help but not in this table; Run gets its module through the context.
  static const std::vector<OptionSpec> options = {{"--markdown", nullptr, false}, {"--json", nullptr, false}};
  return options;
}

int DescribeCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("describe", error);
  const bool markdown = line.Has("--markdown");
  const bool json = line.Has("--json");
  const std::vector<std::string>& names = line.Positionals();
  if (markdown && json) return context.Usage("describe", "--markdown or --json, not both");
  if (markdown && !names.empty()) return context.Usage("describe", "--markdown describes every type; no TYPE with it");
  if (names.size() > 1) return context.Usage("describe", "one type only");
  // --json without a name passes, as it asks for every type. Past this check, names is empty only
  // with --markdown or --json, and otherwise holds exactly one entry.
  if (!markdown && !json && names.empty()) return context.Usage("describe", "which type? (motes types lists them)");
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  // Declared after the module, so it is destroyed before it; the layout pointers below come from
  // this catalog and are used only while it lives.
  TypeCatalog catalog(module);
  if (markdown) {
    context.Write(SceneFormatWriter::Markdown(catalog, module.Version()));
    return CommandContext::kOk;
  }
  if (json && names.empty()) {
    // Made an array explicitly: a default-constructed value would print as null, not [], if no
    // type were added.
    nlohmann::ordered_json types = nlohmann::ordered_json::array();
    for (const std::string& name : catalog.Names()) {
      const TypeLayout* layout = catalog.Find(name);
      // Types that are announced but not built are left out here without a message, whereas asking
      // for one by name is a usage error.
      if (layout != nullptr && layout->built) types.push_back(SceneFormatWriter::TypeJson(*layout));
    }
    context.Write(JsonOutput::Text({{"types", types}}));
    return CommandContext::kOk;
  }
  // names[0] exists here: --markdown and --json without a name have both returned already.
  const TypeLayout* layout = catalog.Find(names[0]);
  if (layout == nullptr) {
    return context.Usage("describe", "unknown type '" + names[0] + "'" +
                                         NearNames::Suggestion(names[0], catalog.Names()) +
                                         " (motes types lists them)");
  }
  if (!layout->built) return context.Usage("describe", "type '" + names[0] + "' is announced but not built");
  context.Write(json ? JsonOutput::Text(SceneFormatWriter::TypeJson(*layout)) : SceneFormatWriter::TypeText(*layout));
  return CommandContext::kOk;
}

}  // namespace motes::host
