#include "host/cli/serve_command.h"

#include <charconv>
#include <malloc.h>

#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"
#include "host/cli/presets.h"
#include "host/cli/scene_template.h"
#include "host/serve/live_scene.h"
#include "host/serve/preview_server.h"
#include "host/serve/request_guard.h"

namespace motes::host {

const char* ServeCommand::Help() {
  return "usage: motes serve SCENE [--port N] [--bind ADDRESS] [--module PATH]\n"
         "\n"
         "Opens the scene for live preview and editing in a web browser: prints the\n"
         "address of the page (http://127.0.0.1:8420/) and serves it until stopped\n"
         "(Ctrl-C). The page plays the scene at its frame rate, scrubs to any frame,\n"
         "lists the objects and edits the selected one's properties and colour keys\n"
         "(the picture follows at once), with undo and redo, shows what motes check\n"
         "finds, and Save writes the scene back to SCENE as motes resave does. When\n"
         "SCENE changes on the disk (saved in a text editor) the page loads it again\n"
         "and stays on its frame.\n"
         "\n"
         "  --port N           the port (default 8420; 0 picks a free one)\n"
         "  --bind ADDRESS     the address to listen on (default 127.0.0.1, this\n"
         "                     machine only); 0.0.0.0 lets other machines edit the\n"
         "                     scene, so use it only on a network you trust\n"
         "\n"
         "The server answers only requests addressed to it by address or as\n"
         "localhost, and only from its own page; it reads and writes SCENE and the\n"
         "images of its media folder, nothing else.\n";
}

const std::vector<OptionSpec>& ServeCommand::Options() {
  static const std::vector<OptionSpec> options = {{"--port", nullptr, true}, {"--bind", nullptr, true}};
  return options;
}

int ServeCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("serve", error);
  if (line.Positionals().empty()) return context.Usage("serve", "which scene?");
  if (line.Positionals().size() > 1) {
    return context.Usage("serve", "unexpected argument '" + line.Positionals()[1] + "'");
  }
  ServeOptions serve;
  if (line.Has("--port")) {
    const std::string text = line.Value("--port");
    int port = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535) {
      return context.Usage("serve", "--port needs a number from 0 to 65535");
    }
    serve.port = port;
  }
  if (line.Has("--bind")) {
    serve.bind = line.Value("--bind");
    if (serve.bind.empty()) return context.Usage("serve", "--bind needs an address");
  }
  // Checkpoints (each effect's state: megabytes for a large population)
  // and frames are made and dropped all the time as the page scrubs. Blocks
  // of 1 MiB and more get mappings of their own and go back to the system
  // when freed; with glibc's moving threshold they came from the heap after
  // the first was freed, and its holes kept the process far past the
  // checkpoint budget.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  const std::string& path = line.Positionals()[0];
  LiveScene scene(module, path);
  // New objects on the page are what motes new prints: a type's template,
  // or the objects of a preset.
  ObjectSources sources;
  TypeCatalog catalog(module);
  sources.typeScene = [&module, &catalog](const std::string& type, std::string* text, std::string* why) {
    return SceneTemplate::Write(module, catalog, type, text, why);
  };
  for (const Preset& p : Presets::All()) sources.presets.push_back({p.name, p.summary, p.scene});
  scene.SetSources(std::move(sources));
  if (!scene.Open(&error)) {
    context.Error(error);
    return CommandContext::kUsage;
  }
  PreviewServer server(scene, serve);
  if (!server.Bind(&error)) {
    context.Error(error);
    return CommandContext::kFailure;
  }
  if (!RequestGuard::IsLoopback(serve.bind)) {
    context.Error("warning: listening on " + serve.bind +
                  ": whoever reaches this machine there can change and save the scene");
  }
  context.Write("motes: serving " + path + " at " + server.Url() + " (Ctrl-C stops)\n");
  std::fflush(context.Out());
  if (!server.Run(&error)) {
    context.Error(error);
    return CommandContext::kFailure;
  }
  return CommandContext::kOk;
}

}  // namespace motes::host
