/*
 * Keeps the commands in one table and answers the lookups made on it. All builds the table on
 * first use, and Find, Names and Overview walk it in its order, so a new row shows up in dispatch,
 * suggestions and help together. A row holds pointers to a command's functions, so building the
 * table runs none of them. The command "help" has no row: the dispatcher handles it, and the
 * places that list commands add it by hand.
 */
#include "host/cli/command_table.h"

#include "host/cli/assemble_command.h"
#include "host/cli/check_command.h"
#include "host/cli/completion_command.h"
#include "host/cli/describe_command.h"
#include "host/cli/farm_command.h"
#include "host/cli/make_images_command.h"
#include "host/cli/new_command.h"
#include "host/cli/render_command.h"
#include "host/cli/resave_command.h"
#include "host/cli/scout_command.h"
#include "host/cli/serve_command.h"
#include "host/cli/sheet_command.h"
#include "host/cli/types_command.h"

namespace motes::host {

// The table is a const static and does not change once built, so references to it and pointers to
// its rows stay good until the program ends.
const std::vector<CommandSpec>& CommandTable::All() {
  // A synopsis is the usage part, at least two spaces, then the summary. The completion script
  // cuts it at the first double space, so the usage part must not contain one. Padding the usage
  // to 22 characters, as in "check SCENE" and eleven spaces, lines the summaries up in the
  // overview.
  static const std::vector<CommandSpec> commands = {
      {"types", "types                 list the object types the module announces", &TypesCommand::Help,
       &TypesCommand::Run, &TypesCommand::Options, ArgumentKind::kNone},
      {"new", "new TYPE              print a template scene of TYPE (--preset NAME: a ready effect)", &NewCommand::Help,
       &NewCommand::Run, &NewCommand::Options, ArgumentKind::kType},
      {"describe", "describe TYPE         what TYPE reads from a scene, with units and meanings",
       &DescribeCommand::Help, &DescribeCommand::Run, &DescribeCommand::Options, ArgumentKind::kType},
      {"check", "check SCENE           report every mistake in a scene", &CheckCommand::Help, &CheckCommand::Run,
       &CheckCommand::Options, ArgumentKind::kScene},
      {"render", "render SCENE -o DIR   render frames, a contact sheet and an animated preview", &RenderCommand::Help,
       &RenderCommand::Run, &RenderCommand::Options, ArgumentKind::kScene},
      {"assemble", "assemble DIR          the sheet, preview and video of frames already in DIR",
       &AssembleCommand::Help, &AssembleCommand::Run, &AssembleCommand::Options, ArgumentKind::kFolder},
      {"scout", "scout SCENE           write the checkpoints renders start from (--checkpoints DIR)",
       &ScoutCommand::Help, &ScoutCommand::Run, &ScoutCommand::Options, ArgumentKind::kScene},
      {"farm", "farm SCENE -o DIR     render in chunks on Slurm or as processes here (--chunk N)", &FarmCommand::Help,
       &FarmCommand::Run, &FarmCommand::Options, ArgumentKind::kScene},
      {"resave", "resave IN OUT         load every object of a scene and save the scene again", &ResaveCommand::Help,
       &ResaveCommand::Run, &ResaveCommand::Options, ArgumentKind::kScene},
      {"sheet", "sheet SCENE -o FILE   the contact sheet alone (and a still), seeking between its frames",
       &SheetCommand::Help, &SheetCommand::Run, &SheetCommand::Options, ArgumentKind::kScene},
      {"serve", "serve SCENE           preview and edit a scene live in a web browser", &ServeCommand::Help,
       &ServeCommand::Run, &ServeCommand::Options, ArgumentKind::kScene},
      {"make-images", "make-images DIR       write the images the examples use into DIR", &MakeImagesCommand::Help,
       &MakeImagesCommand::Run, &MakeImagesCommand::Options, ArgumentKind::kFolder},
      {"completion", "completion SHELL      the completion script for bash or zsh", &CompletionCommand::Help,
       &CompletionCommand::Run, &CompletionCommand::Options, ArgumentKind::kShell},
  };
  return commands;
}

// Compares whole names exactly, so neither a shortened name nor other capitals match. The result
// points into the static table and must not be freed. It is null for an unknown name and also for
// "help", so callers deal with "help" first.
const CommandSpec* CommandTable::Find(const std::string& name) {
  for (const CommandSpec& c : All()) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::vector<std::string> CommandTable::Names() {
  // Put in by hand so that a mistyped "help" gets a suggestion too.
  std::vector<std::string> names = {"help"};
  for (const CommandSpec& c : All()) names.emplace_back(c.name);
  return names;
}

// Describes the global options for suggestions and completion only. What they do is coded in Cli:
// Run handles --module, Dispatch the other two. A new entry here is therefore offered to the user
// but has no effect until Cli knows it.
const std::vector<OptionSpec>& CommandTable::GlobalOptions() {
  static const std::vector<OptionSpec> options = {
      {"--module", nullptr, true, ArgumentKind::kFile},
      {"--version", nullptr, false},
      {"--help", "-h", false},
  };
  return options;
}

// Joins a fixed opening, one line for each row of the table and a fixed ending into a new string
// on each call.
std::string CommandTable::Overview() {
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
  // The two leading spaces match the "help" line that follows in the fixed text, so the table's
  // rows and that line form one list: "  check SCENE           report every mistake in a scene".
  for (const CommandSpec& c : All()) text += std::string("  ") + c.synopsis + "\n";
  // The options below are written out and not taken from GlobalOptions, so a change to one has to
  // be made in the other as well. The same holds for the exit statuses, whose values are constants
  // in Cli and CommandContext.
  text +=
      "  help [COMMAND]        this text, or the text of one command (--man: all of\n"
      "                        them as a manual page)\n"
      "\n"
      "options:\n"
      "  --module PATH         the module to open (default: $MOTES_MODULE, else\n"
      "                        libmotes.so beside motes, else lib/libmotes.so.0\n"
      "                        of the tree motes is installed in)\n"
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
      "Environment:\n"
      "  MOTES_MODULE          the module to open when --module is not given\n"
      "\n"
      "Exit status: 0 done, 1 a failure while working, 2 a bad command line or document.\n";
  return text;
}

}  // namespace motes::host
