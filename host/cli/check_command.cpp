/*
 * Checks one or more scenes and reports the findings, either as text lines or as one JSON
 * document. Run parses the arguments, opens the module, builds a catalog of its types and then one
 * checker over both, and sends the scenes through that same checker in the order given. Text goes
 * out scene by scene, while with --json the findings are gathered through FindingJson and written
 * once at the end. The status starts as success and is never lowered again, so one bad scene among
 * many decides it.
 */
#include "host/cli/check_command.h"

#include <algorithm>

#include "host/check/scene_checker.h"
#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"
#include "host/io/input_file.h"
#include "host/io/json_output.h"

namespace motes::host {
namespace {

nlohmann::ordered_json FindingJson(const Finding& f) {
  const auto number = [](int n) { return n > 0 ? nlohmann::ordered_json(n) : nlohmann::ordered_json(nullptr); };
  return {{"file", f.file},
          {"line", number(f.line)},
          {"column", number(f.column)},
          {"object", JsonOutput::TextOrNull(f.object)},
          {"key", JsonOutput::TextOrNull(f.key)},
          {"message", f.message},
          {"suggestion", JsonOutput::TextOrNull(f.suggestion)}};
}

}  // namespace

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
         "SCENE - reads a scene from standard input (media relative to the working\n"
         "folder).\n"
         "\n"
         "  --json   one JSON document on standard output instead: scenes [{file,\n"
         "           problems, findings [{file, line, column, object, key, message,\n"
         "           suggestion}]}]; line and column (bytes, from 1) of the name the\n"
         "           finding is about, key that name, suggestion the name it most\n"
         "           likely should be; each null when there is none\n"
         "\n"
         "Exit status: 0 when every scene is clean, 2 when any has a problem.\n"
         "\n"
         "  motes check examples/fountain.xml\n";
}

const std::vector<OptionSpec>& CheckCommand::Options() {
  // A flag without alias or value, so Parse refuses "--json=1". The table is static because
  // callers get a reference to it.
  static const std::vector<OptionSpec> options = {{"--json", nullptr, false}};
  return options;
}

int CheckCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("check", error);
  if (line.Positionals().empty()) return context.Usage("check", "which scene?");
  const std::vector<std::string>& scenes = line.Positionals();
  // The first read uses standard input up, so a second "-" would have nothing left to check. The
  // test stands before the module is opened, so this mistake costs no loading.
  if (std::count(scenes.begin(), scenes.end(), InputFile::kStandardInput) > 1) {
    return context.Usage("check", "standard input (-) can be read only once");
  }
  const bool json = line.Has("--json");
  ModuleLoader module;
  // OpenModule has already printed the reason; only the status is left to pass on.
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  TypeCatalog catalog(module);
  SceneChecker checker(module, catalog);
  int status = CommandContext::kOk;
  nlohmann::ordered_json answer = {{"scenes", nlohmann::ordered_json::array()}};
  for (const std::string& scene : scenes) {
    std::vector<Finding> findings;
    std::string name = scene;
    if (scene == InputFile::kStandardInput) {
      std::string text;
      // Ends the whole run, not just this scene: text for earlier scenes is already out, but with
      // --json nothing has been written yet and nothing will be.
      if (!context.ReadStandardInput(&text)) return CommandContext::kUsage;
      name = InputFile::kStandardInputName;
      findings = checker.CheckText(text, name, SceneChecker::Scope::kWholeScene);
    } else {
      findings = checker.CheckFile(scene, SceneChecker::Scope::kWholeScene);
    }
    // A problem does not end the loop, and a clean scene later on does not reset the status.
    if (!findings.empty()) status = CommandContext::kUsage;
    if (json) {
      nlohmann::ordered_json list = nlohmann::ordered_json::array();
      for (const Finding& f : findings) list.push_back(FindingJson(f));
      answer["scenes"].push_back({{"file", name}, {"problems", findings.size()}, {"findings", list}});
      continue;
    }
    for (const Finding& f : findings) context.Write(f.Format() + "\n");
    if (findings.empty()) {
      context.Write(name + ": no problems found\n");
    } else {
      context.Write(name + ": " + std::to_string(findings.size()) +
                    (findings.size() == 1 ? " problem\n" : " problems\n"));
    }
  }
  if (json) context.Write(JsonOutput::Text(answer));
  return status;
}

}  // namespace motes::host
