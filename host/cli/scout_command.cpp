/*
 * Turns the command line into ScoutOptions and hands them to a ScoutJob, whose result becomes the
 * exit code. Each argument is checked before the module is opened, so a mistyped option ends in a
 * usage message without loading anything.
 */
#include "host/cli/scout_command.h"

#include "host/cli/command_line.h"
#include "host/farm/scout_job.h"
#include "host/scene/scene.h"

namespace motes::host {

// The defaults 50 and 2G are plain text here, while Run leaves them to ScoutOptions; a change
// there must be repeated here.
const char* ScoutCommand::Help() {
  return "usage: motes scout SCENE --checkpoints DIR [--frames A-B] [--seed N]\n"
         "                   [--checkpoint-every N] [--max-image-memory SIZE]\n"
         "\n"
         "Writes the checkpoints from which renders of the scene's frames start\n"
         "(motes render --checkpoints DIR): one at the first frame of the range and\n"
         "one every N frames from the scene's start (default 50), each holding where\n"
         "every effect stands. It is the cheapest pass through the frames: it\n"
         "simulates them, draws only the layers below an edge-interacting effect in\n"
         "the frames that effect reads, and encodes nothing. Checkpoints already in DIR\n"
         "for this scene and build are kept; the pass begins at the last of them\n"
         "before the first one missing.\n"
         "\n"
         "  --checkpoints DIR  the checkpoint folder (created when missing)\n"
         "  --frames A-B       the frames the checkpoints are for (default: all)\n"
         "  --seed N           the random seed instead of the scene's\n"
         "  --checkpoint-every N\n"
         "                     frames between checkpoints (default 50)\n"
         "  --max-image-memory SIZE\n"
         "                     what the decoded images together may take (default 2G)\n"
         "\n"
         "At the end a summary names the frames, the seconds taken, the frames in\n"
         "which layers were drawn and the checkpoints written.\n";
}

const std::vector<OptionSpec>& ScoutCommand::Options() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid.
  static const std::vector<OptionSpec> options = {
      {"--checkpoints", nullptr, true, ArgumentKind::kFolder},
      {"--frames", nullptr, true},
      {"--seed", nullptr, true},
      {"--checkpoint-every", nullptr, true},
      {"--max-image-memory", nullptr, true},
  };
  return options;
}

int ScoutCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("scout", error);
  const std::vector<std::string>& positionals = line.Positionals();
  if (positionals.empty()) return context.Usage("scout", "which scene?");
  if (positionals.size() > 1) return context.Usage("scout", "unexpected argument '" + positionals[1] + "'");
  ScoutOptions scout;
  scout.scenePath = positionals[0];
  scout.checkpoints = line.Value("--checkpoints");
  // Tested by value and not with Has, so an empty folder name is refused too.
  if (scout.checkpoints.empty()) return context.Usage("scout", "where to? (--checkpoints DIR)");
  if (line.Has("--frames")) {
    // The upper limit comes from kMaxFrame, but the message spells it out as 99999; the two must
    // change together. hasRange is set only once both ends have parsed.
    if (!CommandLine::ParseFrames(line.Value("--frames"), SceneSettings::kMaxFrame, &scout.first, &scout.last)) {
      return context.Usage("scout", "--frames needs A-B (0 <= A <= B <= 99999) or N");
    }
    scout.hasRange = true;
  }
  // Zero is a valid seed, so no number could mean "not given"; hasSeed carries that instead.
  if (line.Has("--seed")) {
    if (!CommandLine::ParseUnsigned(line.Value("--seed"), &scout.seed)) {
      return context.Usage("scout", "--seed needs a number from 0 to 4294967295");
    }
    scout.hasSeed = true;
  }
  // No flag is needed here: without the option, scout.every keeps its initial value. The minimum
  // of 1 rules out a zero step between checkpoints.
  if (line.Has("--checkpoint-every") &&
      !CommandLine::ParseCount(line.Value("--checkpoint-every"), 1, SceneSettings::kMaxFrame, &scout.every)) {
    return context.Usage("scout", "--checkpoint-every needs a number from 1 to 99999");
  }
  if (line.Has("--max-image-memory") &&
      !CommandLine::ParseByteCount(line.Value("--max-image-memory"), &scout.maxImageMemory)) {
    return context.Usage("scout", "--max-image-memory needs a size such as 512M or 2G");
  }
  // Declared before the job, which is constructed with it, so the module is destroyed after the
  // job. A module that can't be opened gives kFailure, not a usage error.
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  ScoutJob job(module, scout, context.Out(), context.Err());
  return job.Run();
}

}  // namespace motes::host
