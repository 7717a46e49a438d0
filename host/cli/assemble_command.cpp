/*
 * Turns the command line of motes assemble into an AssembleOptions and runs an AssembleJob with
 * it. Run parses the arguments against the option table, then checks the folder and each option in
 * turn, and the first problem ends it with a usage message. The job is created only after every
 * check has passed, so a bad command line starts no work. Video options are shared: their help,
 * specs and parsing all come from VideoOptions.
 */
#include "host/cli/assemble_command.h"

#include "host/cli/command_line.h"
#include "host/cli/version.h"
#include "host/cli/video_options.h"
#include "host/render/assemble_job.h"
#include "host/render/frame_pattern.h"
#include "host/render/render_job.h"
#include "host/scene/scene.h"

namespace motes::host {

const char* AssembleCommand::Help() {
  // Static because the caller gets a bare pointer into this string, and because the video part is
  // joined in at run time. The limits quoted in the text, such as 0 to 12 and 1 to 256, are typed
  // by hand while Run checks against constants, so a changed constant needs a change here too.
  static const std::string text = std::string(
                                      "usage: motes assemble DIR [--frames A-B] [--pattern NAME] [--no-sheet]\n"
                                      "                      [--no-preview] [--png-compression N] [--video FILE]\n"
                                      "                      [--video-quality N] [-j N]\n"
                                      "\n"
                                      "Makes the contact sheet DIR/sheet.png, the animated preview\n"
                                      "DIR/preview.webp and (with --video) a video from the frames already in\n"
                                      "DIR, with the same bytes as\n"
                                      "motes render writes for the same frames: the last step of a render split\n"
                                      "over several machines. No scene file is needed: the frame rate, the\n"
                                      "scene's frames, the alpha and the pixel aspect come from the frames' own\n"
                                      "PNG chunks, which motes render writes.\n"
                                      "\n"
                                      "  --frames A-B       assemble frames A..B (all must be there); without it,\n"
                                      "                     every frame in DIR, which must run without a gap\n"
                                      "  --pattern NAME     frame file names, as for motes render (default\n"
                                      "                     frame_%05d.png)\n"
                                      "  --no-sheet         no contact sheet\n"
                                      "  --no-preview       no animated preview\n"
                                      "  --png-compression N\n"
                                      "                     the contact sheet's PNG effort, 0 to 12 (default 2,\n"
                                      "                     as motes render)\n") +
                                  VideoOptions::Help() +
                                  std::string(
                                      "  -j, --jobs N       threads that decode the frames, 1 to 256 (default:\n"
                                      "                     one per core); the files have the same bytes\n"
                                      "                     whatever N\n"
                                      "\n"
                                      "Exit status: 0 done, 1 a file could not be written, 2 a bad command line\n"
                                      "or frames that are missing, damaged or not of one render.\n");
  return text.c_str();
}

const std::vector<OptionSpec>& AssembleCommand::Options() {
  // Built once by the lambda on the first call; callers share the reference afterwards.
  static const std::vector<OptionSpec> options = [] {
    // The last member tells whether the option takes a value: true for --frames, whose value Run
    // reads, false for a bare switch such as --no-sheet.
    std::vector<OptionSpec> all = {
        {"--frames", nullptr, true},      {"--pattern", nullptr, true},         {"--no-sheet", nullptr, false},
        {"--no-preview", nullptr, false}, {"--png-compression", nullptr, true}, {"--jobs", "-j", true},
    };
    all.insert(all.end(), VideoOptions::Specs().begin(), VideoOptions::Specs().end());
    return all;
  }();
  return options;
}

int AssembleCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  // Options() must list every option asked about below, since the line is parsed against that
  // table.
  if (!line.Parse(args, Options(), &error)) return context.Usage("assemble", error);
  const std::vector<std::string>& positionals = line.Positionals();
  if (positionals.empty()) return context.Usage("assemble", "which folder?");
  if (positionals.size() > 1) return context.Usage("assemble", "unexpected argument '" + positionals[1] + "'");
  AssembleOptions assemble;
  assemble.outputs.folder = positionals[0];
  if (line.Has("--frames")) {
    // A single N is accepted as well as A-B. The 99999 in the message is literal text, whereas the
    // limit applied is SceneSettings::kMaxFrame.
    if (!CommandLine::ParseFrames(line.Value("--frames"), SceneSettings::kMaxFrame, &assemble.first, &assemble.last)) {
      return context.Usage("assemble", "--frames needs A-B (0 <= A <= B <= 99999) or N");
    }
    // Tells the job that first and last were given. Without it they mean nothing, and the job goes
    // by the frames found in the folder.
    assemble.hasRange = true;
  }
  if (line.Has("--pattern")) {
    FramePattern pattern;
    // The pattern object is used here to check the name; the options carry only its text.
    if (!pattern.Set(line.Value("--pattern"), &error)) return context.Usage("assemble", error);
    assemble.pattern = pattern.Text();
  }
  if (line.Has("--png-compression")) {
    uint32_t level = 0;
    // The order matters: level is compared only once parsing has succeeded. The limit itself is
    // allowed, so with a maximum of 12, 12 passes and 13 is refused.
    if (!CommandLine::ParseUnsigned(line.Value("--png-compression"), &level) ||
        level > static_cast<uint32_t>(PngIo::kMaxCompression)) {
      return context.Usage("assemble",
                           "--png-compression needs a number from 0 to " + std::to_string(PngIo::kMaxCompression));
    }
    assemble.outputs.pngCompression = static_cast<int>(level);
  }
  // Fills two places, the video settings and the quality kept with the frame outputs, so both must
  // be passed.
  if (!VideoOptions::Read(line, &assemble.outputs.video, &assemble.outputs.frames.quality, &error)) {
    return context.Usage("assemble", error);
  }
  // When --jobs is absent the parse is skipped and assemble.jobs keeps its default.
  if (line.Has("--jobs") && !CommandLine::ParseCount(line.Value("--jobs"), 1, RenderJob::kMaxJobs, &assemble.jobs)) {
    return context.Usage("assemble", "--jobs needs a number from 1 to " + std::to_string(RenderJob::kMaxJobs));
  }
  // Sheet and preview are on unless switched off, so both are set here from the absence of their
  // switches.
  assemble.outputs.sheet = !line.Has("--no-sheet");
  assemble.outputs.preview = !line.Has("--no-preview");
  assemble.outputs.software = "motes " + Version::Number();
  AssembleJob job(assemble, context.Out(), context.Err());
  // The job's result becomes the command's exit status, whose values the help text lists.
  return job.Run();
}

}  // namespace motes::host
