#include "host/cli/cli.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/check/near_names.h"
#include "host/cli/assemble_command.h"
#include "host/cli/check_command.h"
#include "host/cli/command_context.h"
#include "host/cli/describe_command.h"
#include "host/cli/farm_command.h"
#include "host/cli/make_images_command.h"
#include "host/cli/new_command.h"
#include "host/cli/render_command.h"
#include "host/cli/resave_command.h"
#include "host/cli/scout_command.h"
#include "host/cli/serve_command.h"
#include "host/cli/types_command.h"
#include "host/cli/version.h"
#include "host/io/interrupt_guard.h"

namespace motes::host {
namespace {

struct Command {
  const char* name;
  const char* synopsis;  // for the overview
  const char* (*help)();
  int (*run)(const CommandContext&, const std::vector<std::string>&);
};

const std::vector<Command>& Commands() {
  static const std::vector<Command> commands = {
      {"types", "types                 list the object types the module announces", &TypesCommand::Help,
       &TypesCommand::Run},
      {"new", "new TYPE              print a template scene of TYPE (--preset NAME: a ready effect)",
       &NewCommand::Help, &NewCommand::Run},
      {"describe", "describe TYPE         what TYPE reads from a scene, with units and meanings",
       &DescribeCommand::Help, &DescribeCommand::Run},
      {"check", "check SCENE           report every mistake in a scene", &CheckCommand::Help, &CheckCommand::Run},
      {"render", "render SCENE -o DIR   render frames, a contact sheet and an animated preview",
       &RenderCommand::Help, &RenderCommand::Run},
      {"assemble", "assemble DIR          the sheet, preview and video of frames already in DIR",
       &AssembleCommand::Help, &AssembleCommand::Run},
      {"scout", "scout SCENE           write the checkpoints renders start from (--checkpoints DIR)",
       &ScoutCommand::Help, &ScoutCommand::Run},
      {"farm", "farm SCENE -o DIR    render in chunks on Slurm or as processes here (--chunk N)",
       &FarmCommand::Help, &FarmCommand::Run},
      {"resave", "resave IN OUT         load every object of a scene and save the scene again",
       &ResaveCommand::Help, &ResaveCommand::Run},
      {"serve", "serve SCENE           preview and edit a scene live in a web browser", &ServeCommand::Help,
       &ServeCommand::Run},
      {"make-images", "make-images DIR       write the images the examples use into DIR", &MakeImagesCommand::Help,
       &MakeImagesCommand::Run},
  };
  return commands;
}

const Command* Find(const std::string& name) {
  for (const Command& c : Commands()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::vector<std::string> CommandNames() {
  std::vector<std::string> names = {"help"};
  for (const Command& c : Commands()) names.emplace_back(c.name);
  return names;
}

bool IsHelp(const std::string& a) { return a == "-h" || a == "--help"; }

std::string Overview() {
  std::string text =
      "motes - renders scenes of particle effects with the motes module\n"
      "\n"
      "usage: motes [--module PATH] COMMAND [ARGUMENTS]\n"
      "\n"
      "Start here:\n"
      "  motes new --preset fireworks > fireworks.xml\n"
      "  motes check fireworks.xml\n"
      "  motes render fireworks.xml -o out/fireworks\n"
      "\n"
      "commands:\n";
  for (const Command& c : Commands()) text += std::string("  ") + c.synopsis + "\n";
  text +=
      "  help [COMMAND]        this text, or the text of one command\n"
      "\n"
      "options:\n"
      "  --module PATH         the module to open (default: libmotes.so beside motes)\n"
      "  --version             the host's version and build, the module's version\n"
      "  -h, --help            help; after a command, that command's help\n"
      "Options take their value as --option VALUE or --option=VALUE.\n"
      "\n"
      "Scene documents:\n"
      "  <scene width=\"720\" height=\"480\" frameRate=\"25\" end=\"99\" background=\"#000000\">\n"
      "    <object type=\"PointShape\" name=\"emitter\"> ... </object>\n"
      "    <object type=\"ParticleEffect\" name=\"sparks\" shape=\"emitter\"> ... </object>\n"
      "  </scene>\n"
      "An object's content is what its type saves: start from \"motes new TYPE\", see\n"
      "\"motes describe TYPE\" and docs/scene-format.md.\n"
      "\n"
      "Exit status: 0 done, 1 a failure while working, 2 a bad command line or document.\n";
  return text;
}

int Help(const CommandContext& context, const std::string& command) {
  if (command.empty()) {
    context.Write(Overview());
    return CommandContext::kOk;
  }
  const Command* c = Find(command);
  if (c == nullptr) {
    return context.Usage("", "no help for unknown command '" + command + "'" +
                                 NearNames::Suggestion(command, CommandNames()));
  }
  context.Write(c->help());
  if (command == "new") context.Write(NewCommand::TypeAndPresetList(context));
  return CommandContext::kOk;
}

}  // namespace

int Cli::Run(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return Run(args);
}

int Cli::Run(const std::vector<std::string>& all) {
  InterruptGuard::Install();
  std::string modulePath = DefaultModulePath();
  std::vector<std::string> args;
  const CommandContext plain(out_, err_, modulePath);
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::string& a = all[i];
    if (a == "--module" || a.rfind("--module=", 0) == 0) {
      if (a == "--module") {
        if (i + 1 >= all.size()) return plain.Usage("", "--module needs a path");
        modulePath = all[++i];
      } else {
        modulePath = a.substr(std::strlen("--module="));
      }
      std::error_code ec;
      if (modulePath.empty() || !std::filesystem::exists(modulePath, ec)) {
        return plain.Usage("", "--module " + modulePath + ": no such file");
      }
    } else {
      args.push_back(a);
    }
  }
  int status = Dispatch(args, modulePath);
  // Output that never reached its file (a full disk, a closed pipe) is a
  // failure, whatever the command thought of its work.
  errno = 0;
  if (std::fflush(out_) != 0 || std::ferror(out_) != 0) {
    std::fprintf(err_, "motes: cannot write the standard output: %s\n",
                 std::strerror(errno != 0 ? errno : EIO));
    if (status == kOk) status = kFailure;
  }
  return status;
}

int Cli::Dispatch(const std::vector<std::string>& all, const std::string& modulePath) {
  const CommandContext context(out_, err_, modulePath);
  if (all.empty()) return context.Usage("", "no command given");
  const std::string& first = all.front();
  std::vector<std::string> args(all.begin() + 1, all.end());
  if (IsHelp(first)) return Help(context, "");
  if (first == "--version") {
    if (!args.empty()) return context.Usage("", "--version takes no arguments");
    return Version::Run(context);
  }
  if (first == "help") {
    if (args.size() > 1) return context.Usage("help", "one command at a time");
    return Help(context, args.empty() ? "" : args.front());
  }
  const Command* command = Find(first);
  if (command == nullptr) {
    if (first.size() > 1 && first[0] == '-') {
      return context.Usage("", "unknown option '" + first + "'" +
                                   NearNames::Suggestion(first, {"--help", "--version", "--module"}));
    }
    return context.Usage("", "unknown command '" + first + "'" + NearNames::Suggestion(first, CommandNames()));
  }
  for (const std::string& a : args) {
    if (a == "--") break;
    if (IsHelp(a)) return Help(context, first);
  }
  return command->run(context, args);
}

}  // namespace motes::host
