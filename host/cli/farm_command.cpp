/*
 * Turns the arguments of motes farm into calls on FarmJob. Run sends the words status and resubmit
 * to StatusOrResubmit; anything else is a new farm, whose options are checked one by one into a
 * FarmOptions. The first bad argument ends the command with a usage message, before the module is
 * opened or a job started. FarmJob does the work itself, and its result becomes the command's exit
 * status.
 */
#include "host/cli/farm_command.h"

#include <climits>
#include <unistd.h>

#include "host/cli/command_line.h"
#include "host/farm/farm_job.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {

std::string RunningProgram() {
  // readlink adds no terminating zero, so the string is built from the returned length. When the
  // link cannot be read, the bare program name stands in.
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string("motes");
}

// Needs at least one argument, the word status or resubmit, which Run has checked. For "resubmit
// out 3 7" the positionals are out, 3 and 7, and the chunks become 3 and 7.
int StatusOrResubmit(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  // Skips the subcommand word, so the folder is positional 0. The empty option list means neither
  // form has options of its own.
  if (!line.Parse(std::vector<std::string>(args.begin() + 1, args.end()), {}, &error)) {
    return context.Usage("farm", error);
  }
  const std::vector<std::string>& positionals = line.Positionals();
  FarmJob job(context.Out(), context.Err());
  if (args[0] == "status") {
    // Exactly one: a chunk number after the folder is refused here, though resubmit takes them.
    if (positionals.size() != 1) return context.Usage("farm", "status needs the farm's output folder, alone");
    return job.Status(positionals[0]);
  }
  if (positionals.empty()) return context.Usage("farm", "resubmit needs the farm's output folder");
  // Stays empty when only the folder is given; the help promises that the failed chunks are then
  // the ones submitted.
  std::vector<int32_t> chunks;
  for (std::size_t i = 1; i < positionals.size(); ++i) {
    uint32_t index = 0;
    // Chunk 0 is valid. The upper bound also keeps the cast to a signed number below from
    // overflowing.
    if (!CommandLine::ParseUnsigned(positionals[i], &index) || index > 99999) {
      return context.Usage("farm", "resubmit takes chunk numbers after the folder, not '" + positionals[i] + "'");
    }
    chunks.push_back(static_cast<int32_t>(index));
  }
  return job.Resubmit(positionals[0], chunks);
}

}  // namespace

// ManPage::Text puts its closing .fi straight after a command's help, so such a text must end in a
// newline. The defaults named here are only words; changing one in the code means changing it here
// too.
const char* FarmCommand::Help() {
  return "usage: motes farm SCENE -o DIR --chunk N [--engine slurm|local] [--frames A-B]\n"
         "                  [--seed N] [--partition NAME] [--cpus-per-task N]\n"
         "                  [--time-limit TIME] [--sbatch-arg ARG]... [--checkpoint-every N]\n"
         "                  [--video FILE] [--dry-run]\n"
         "       motes farm status DIR\n"
         "       motes farm resubmit DIR [CHUNK...]\n"
         "\n"
         "Renders the scene's frames in chunks of N frames, all into DIR, with the same\n"
         "bytes as one motes render: frames, contact sheet and preview. Three steps:\n"
         "the scout (motes scout) writes a checkpoint at the start of every chunk; the\n"
         "chunks, a job array waiting for it, each render their frames from their\n"
         "checkpoint (resumable, --jobs as many as their CPUs); the assembly, waiting\n"
         "for every chunk, makes the sheet and the preview (motes assemble) from the\n"
         "frames on disk. The plan, the job scripts, the checkpoints and the logs are\n"
         "kept in DIR/.motes-farm.\n"
         "\n"
         "  -o, --output DIR   the output folder\n"
         "  --chunk N          frames per chunk; chunks begin on multiples of N from the\n"
         "                     scene's start\n"
         "  --engine slurm     submit the steps with sbatch (the default)\n"
         "  --engine local     run the same steps as processes on this machine, as many\n"
         "                     chunks at once as its cores hold\n"
         "  --frames A-B       the frames to render (default: all)\n"
         "  --seed N           the random seed instead of the scene's\n"
         "  --partition NAME   the Slurm partition (default: the cluster's)\n"
         "  --cpus-per-task N  CPUs of each chunk (default 1)\n"
         "  --time-limit TIME  each job's time limit, as sbatch --time takes it\n"
         "  --sbatch-arg ARG   one more argument for every sbatch (repeatable)\n"
         "  --checkpoint-every N\n"
         "                     frames between checkpoints (default: the chunk size)\n"
         "  --video FILE       the assembly also writes the frames as a video (as motes\n"
         "                     assemble --video FILE does)\n"
         "  --dry-run          print the scripts and sbatch commands; submit nothing\n"
         "\n"
         "motes farm status DIR tells each chunk done, running, waiting or failed, and\n"
         "the assembly's state. motes farm resubmit DIR submits the failed chunks again\n"
         "(or the chunks named), each rendering only its frames not in place yet, and an\n"
         "assembly after them.\n";
}

const std::vector<OptionSpec>& FarmCommand::Options() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid. Run looks values up by the long names, so renaming an option here means renaming it
  // there.
  static const std::vector<OptionSpec> options = {
      {"--output", "-o", true, ArgumentKind::kFolder},
      {"--chunk", nullptr, true},
      {"--engine", nullptr, true},
      {"--frames", nullptr, true},
      {"--seed", nullptr, true},
      {"--partition", nullptr, true},
      {"--cpus-per-task", nullptr, true},
      {"--time-limit", nullptr, true},
      {"--sbatch-arg", nullptr, true},
      {"--checkpoint-every", nullptr, true},
      {"--video", nullptr, true, ArgumentKind::kFile},
      {"--dry-run", nullptr, false},
  };
  return options;
}

int FarmCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  // Comes before the parsing, since these forms have other arguments. A scene file called just
  // "status" is therefore taken for the subcommand; "./status" reaches it as a scene.
  if (!args.empty() && (args[0] == "status" || args[0] == "resubmit")) return StatusOrResubmit(context, args);
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("farm", error);
  const std::vector<std::string>& positionals = line.Positionals();
  if (positionals.empty()) return context.Usage("farm", "which scene?");
  if (positionals.size() > 1) return context.Usage("farm", "unexpected argument '" + positionals[1] + "'");
  FarmOptions farm;
  farm.scenePath = positionals[0];
  farm.output = line.Value("--output");
  if (farm.output.empty()) return context.Usage("farm", "where to? (-o DIR)");
  // Shared by --chunk and --cpus-per-task. Each checks its range before narrowing to a signed
  // number, and the value is not used after a failed parse.
  uint32_t n = 0;
  if (!line.Has("--chunk")) return context.Usage("farm", "how many frames per chunk? (--chunk N)");
  if (!CommandLine::ParseUnsigned(line.Value("--chunk"), &n) || n < 1 || n > 99999) {
    return context.Usage("farm", "--chunk needs a number from 1 to 99999");
  }
  farm.chunk = static_cast<int32_t>(n);
  // Without the option, the engine that FarmOptions starts with is kept.
  if (line.Has("--engine")) {
    farm.engine = line.Value("--engine");
    if (farm.engine != "slurm" && farm.engine != "local") {
      return context.Usage("farm", "--engine is slurm or local, not '" + farm.engine + "'");
    }
  }
  if (line.Has("--frames")) {
    if (!CommandLine::ParseFrames(line.Value("--frames"), SceneSettings::kMaxFrame, &farm.first, &farm.last)) {
      return context.Usage("farm", "--frames needs A-B (0 <= A <= B <= 99999) or N");
    }
    // Tells a chosen range from none at all; first and last alone could not, as 0 is a valid
    // frame.
    farm.hasRange = true;
  }
  if (line.Has("--seed")) {
    if (!CommandLine::ParseUnsigned(line.Value("--seed"), &farm.seed)) {
      return context.Usage("farm", "--seed needs a number from 0 to 4294967295");
    }
    // A seed of 0 is a real choice, so only this flag shows that the scene's own seed is to be
    // replaced.
    farm.hasSeed = true;
  }
  if (line.Has("--cpus-per-task")) {
    if (!CommandLine::ParseUnsigned(line.Value("--cpus-per-task"), &n) || n < 1 || n > 256) {
      return context.Usage("farm", "--cpus-per-task needs a number from 1 to 256");
    }
    farm.cpusPerTask = static_cast<int32_t>(n);
  }
  // The value is parsed only when the option is present; otherwise checkpointEvery keeps its
  // starting value.
  if (line.Has("--checkpoint-every") &&
      !CommandLine::ParseCount(line.Value("--checkpoint-every"), 1, SceneSettings::kMaxFrame, &farm.checkpointEvery)) {
    return context.Usage("farm", "--checkpoint-every needs a number from 1 to 99999");
  }
  // Partition, time limit and sbatch arguments are passed on as typed, with no check here.
  // --sbatch-arg may be repeated, so it is read as a list.
  farm.partition = line.Value("--partition");
  farm.timeLimit = line.Value("--time-limit");
  farm.sbatchArgs = line.Values("--sbatch-arg");
  farm.video = line.Value("--video");
  // An empty name would look the same to FarmJob as no --video, so it is refused while the
  // difference can still be seen.
  if (line.Has("--video") && farm.video.empty()) return context.Usage("farm", "--video needs a file");
  farm.dryRun = line.Has("--dry-run");
  // Opened only after the arguments have passed, so a mistyped option is reported without loading
  // anything. Declared before the job, it also outlives it.
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  FarmJob job(context.Out(), context.Err());
  // The farm's steps are motes commands themselves, so the job gets the path of the binary now
  // running rather than a name that might lead to another copy.
  return job.Start(module, RunningProgram(), farm);
}

}  // namespace motes::host
