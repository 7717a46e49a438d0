/*
 * Turns the arguments of `motes render` into a RenderOptions, checks the scene and hands module
 * and options to a RenderJob. Run goes one way: parse, validate the options, read standard input
 * if the scene comes from there, open the module, check, render. A wrong option therefore ends the
 * command before any input is read or any type loaded. The findings of the check are printed and
 * also kept in the options, so the job can report them again. Help, Options and Run describe the
 * same options three times, and a change to one of them has to be carried through the other two.
 */
#include "host/cli/render_command.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <unistd.h>

#include "host/check/scene_checker.h"
#include "host/check/type_catalog.h"
#include "host/cli/command_line.h"
#include "host/cli/version.h"
#include "host/cli/video_options.h"
#include "host/io/input_file.h"
#include "host/io/output_file.h"
#include "host/render/frame_pattern.h"
#include "host/render/render_job.h"
#include "host/scene/scene.h"

namespace motes::host {
// The text comes in two halves because VideoOptions supplies the lines for its own options, which
// go between --no-preview and --no-frames. Limits and defaults in it are typed by hand: Run takes
// the largest job count and compression level from constants, so a changed constant needs its
// number changed here too.
const char* RenderCommand::Help() {
  // Static, because the function returns a pointer into this string: the text is joined on the
  // first call and stays valid for the rest of the program.
  static const std::string text = std::string(
                                      "usage: motes render SCENE -o DIR [--frames A-B] [--seed N] [--pattern NAME]\n"
                                      "                    [--clean] [--strict] [--no-sheet] [--no-preview]\n"
                                      "                    [-j N] [--png-compression N] [--video FILE]\n"
                                      "                    [--video-quality N] [--no-frames] [--resume]\n"
                                      "                    [--checkpoints DIR] [--checkpoint-every N] [--json]\n"
                                      "                    [--quiet | --progress]\n"
                                      "                    [--max-image-memory SIZE] [--module PATH]\n"
                                      "\n"
                                      "Renders the scene's frames (all of start..end, or A..B) into DIR, named\n"
                                      "frame_NNNNN.png, a contact sheet of up to 12 evenly spaced frames into\n"
                                      "DIR/sheet.png and an animated preview into DIR/preview.webp. DIR is created\n"
                                      "when missing. Rendering frame N alone gives the same picture as frame N of a\n"
                                      "render from the start: the frames before it are simulated, not drawn.\n"
                                      "\n"
                                      "The scene is checked first, as motes check does; what it finds is printed as\n"
                                      "warnings and the scene renders as the objects read it.\n"
                                      "\n"
                                      "  -o, --output DIR   the output folder; - writes the frames to standard\n"
                                      "                     output one PNG after another (for a pipe into an\n"
                                      "                     encoder), without sheet or preview\n"
                                      "  --frames A-B       the frames to render (or --frames N for one)\n"
                                      "  --seed N           the random seed instead of the scene's\n"
                                      "  --pattern NAME     frame file names, %d the frame number (default\n"
                                      "                     frame_%05d.png; %05d pads it to 5 digits)\n"
                                      "  --clean            remove the frames an earlier render left in DIR first;\n"
                                      "                     without it, earlier frames outside A..B are named in a\n"
                                      "                     warning and left as they are\n"
                                      "  --resume           render only the frames of the range that are not\n"
                                      "                     complete in DIR already (a frame file is complete\n"
                                      "                     once it is in place under its name); the sheet and\n"
                                      "                     the preview read the others back\n"
                                      "  --checkpoints DIR  start from the latest checkpoint at or before the first\n"
                                      "                     frame found in DIR (created when missing), and write\n"
                                      "                     the checkpoints due on the way there; one made from\n"
                                      "                     another scene or build, or damaged, is named in a\n"
                                      "                     warning and the frames are replayed instead\n"
                                      "  --checkpoint-every N\n"
                                      "                     frames between checkpoints, counted from the scene's\n"
                                      "                     start (default 50)\n"
                                      "  --strict           the check's findings are errors: exit 2, nothing written\n"
                                      "  --no-sheet         no contact sheet\n"
                                      "  --no-preview       no animated preview\n") +
                                  VideoOptions::Help() +
                                  std::string(
                                      "  --no-frames        no frame files (with --video: only the video)\n"
                                      "  -j, --jobs N       threads that render and encode frames, 1 to 256\n"
                                      "                     (default: one per core); each holds its own copy of\n"
                                      "                     the scene's objects and a frame, and the frames have\n"
                                      "                     the same bytes whatever N\n"
                                      "  --png-compression N\n"
                                      "                     the effort spent on the PNG files, 0 (stored) to 12\n"
                                      "                     (smallest, slowest); the default 2 is fast\n"
                                      "  --max-image-memory SIZE\n"
                                      "                     what the decoded images together may take (default\n"
                                      "                     2G; K, M, G for binary units); a scene whose images\n"
                                      "                     need more fails with status 2, naming the image\n"
                                      "\n"
                                      "Frames are 8-bit sRGB PNG images, RGB for an opaque scene and RGBA with\n"
                                      "straight (not premultiplied) alpha for a transparent one, with the scene's\n"
                                      "pixel aspect (pHYs) and text chunks naming the scene file, the frame, the\n"
                                      "scene's frame rate and frames, and the motes version (motes assemble reads\n"
                                      "them).\n"
                                      "A scene whose background has an alpha below ff (background=\"#rrggbbaa\")\n"
                                      "renders with alpha composited (render mode 1, or 3 with smoothing, instead\n"
                                      "of 0 or 2), so its frames are transparent where nothing is drawn and\n"
                                      "composite over any picture; opaque backgrounds give opaque frames.\n"
                                      "\n"
                                      "SCENE - reads the scene from standard input; its media folder is then\n"
                                      "relative to the working folder.\n"
                                      "\n"
                                      "A progress bar is shown while stderr is a terminal. At the end a summary\n"
                                      "names the frames, the seconds taken, the particles alive at the last frame\n"
                                      "and the files written (on stderr with -o -).\n"
                                      "\n"
                                      "  --json             the summary as one JSON document on standard output:\n"
                                      "                     frames {first, last, count, rendered, complete},\n"
                                      "                     seconds, fps, startedFrom, replayed {first, last,\n"
                                      "                     seconds}, liveAtLast, checkpointsWritten, warnings\n"
                                      "                     [text...], outputs [{kind, path}...] (kinds: frames,\n"
                                      "                     whose path is the name pattern, checkpoints, sheet,\n"
                                      "                     preview, video); null for what the render did not do\n"
                                      "  -q, --quiet        no progress bar and no summary (warnings and errors\n"
                                      "                     still go to stderr)\n"
                                      "  --progress         the progress bar even when stderr is not a terminal\n");
  return text.c_str();
}

// The table Parse holds the arguments against. Each row gives the long name, the short one or
// nullptr, whether a value follows, and for folders the kind of the value. An option Run reads
// with Value needs true in the third place, one it only asks Has about needs false.
const std::vector<OptionSpec>& RenderCommand::Options() {
  // The lambda runs once, on the first call; later calls hand out the same vector, so the returned
  // reference stays valid.
  static const std::vector<OptionSpec> options = [] {
    std::vector<OptionSpec> all = {
        {"--output", "-o", true, ArgumentKind::kFolder},
        {"--frames", nullptr, true},
        {"--seed", nullptr, true},
        {"--pattern", nullptr, true},
        {"--clean", nullptr, false},
        {"--strict", nullptr, false},
        {"--no-sheet", nullptr, false},
        {"--no-preview", nullptr, false},
        {"--max-image-memory", nullptr, true},
        {"--jobs", "-j", true},
        {"--png-compression", nullptr, true},
        {"--no-frames", nullptr, false},
        {"--resume", nullptr, false},
        {"--checkpoints", nullptr, true, ArgumentKind::kFolder},
        {"--checkpoint-every", nullptr, true},
        {"--json", nullptr, false},
        {"--quiet", "-q", false},
        {"--progress", nullptr, false},
    };
    // The video rows come from the class that also writes their help and reads their values, so a
    // new video option needs no change here. The two Specs() calls must return the same vector, as
    // their iterators form one range.
    all.insert(all.end(), VideoOptions::Specs().begin(), VideoOptions::Specs().end());
    return all;
  }();
  return options;
}

// Stops at the first mistake, so the order of the checks decides which message the user sees.
// Wrong arguments end in context.Usage, unreadable standard input and strict findings in kUsage, a
// module that does not open in kFailure; otherwise the job's own result is the exit status.
int RenderCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  // From here on options are looked up by their long names only, so `-j 4` has to be found as
  // "--jobs".
  if (!line.Parse(args, Options(), &error)) return context.Usage("render", error);
  RenderOptions render;
  const std::vector<std::string>& positionals = line.Positionals();
  if (positionals.empty()) return context.Usage("render", "which scene?");
  // One scene per run: for `motes render a.xml b.xml -o out` the message names b.xml, the first
  // argument too many.
  if (positionals.size() > 1) return context.Usage("render", "unexpected argument '" + positionals[1] + "'");
  render.scenePath = positionals[0];
  render.outputFolder = line.Value("--output");
  // An empty folder has two causes with a message each: `-o ""` gave the option without a usable
  // value, while a command without -o never said where to write.
  if (render.outputFolder.empty()) {
    return context.Usage("render", line.Has("--output") ? "--output needs a folder" : "where to? (-o DIR)");
  }
  if (line.Has("--frames")) {
    // Both ends are written straight into the options. The upper bound is the scene's own
    // kMaxFrame, but the 99999 in the message is typed by hand and has to follow it.
    if (!CommandLine::ParseFrames(line.Value("--frames"), SceneSettings::kMaxFrame, &render.first, &render.last)) {
      return context.Usage("render", "--frames needs A-B (0 <= A <= B <= 99999) or N");
    }
    // A separate flag, because 0-0 is a valid range: the two numbers alone cannot tell "only frame
    // 0" from "no range given, render the whole scene".
    render.hasRange = true;
  }
  if (line.Has("--seed")) {
    if (!CommandLine::ParseUnsigned(line.Value("--seed"), &render.seed)) {
      return context.Usage("render", "--seed needs a number from 0 to 4294967295");
    }
    // As with the range, 0 is a valid seed, so only the flag says that the scene's own seed is to
    // be replaced.
    render.hasSeed = true;
  }
  if (line.Has("--pattern")) {
    // The pattern goes through FramePattern here, so that a bad one is refused with its own
    // message before anything is loaded or rendered.
    FramePattern pattern;
    if (!pattern.Set(line.Value("--pattern"), &error)) return context.Usage("render", error);
    render.pattern = pattern.Text();
  }
  // The second half runs only when the option is present; without it maxImageMemory keeps the
  // default RenderOptions gives it. --checkpoint-every below works the same way.
  if (line.Has("--max-image-memory") &&
      !CommandLine::ParseByteCount(line.Value("--max-image-memory"), &render.maxImageMemory)) {
    return context.Usage("render", "--max-image-memory needs a size such as 512M or 2G");
  }
  if (line.Has("--jobs")) {
    // Read into an unsigned local and stored only after the range check: `-j 0` and anything above
    // kMaxJobs are refused, so the cast to int32_t cannot change the value. Without the option,
    // render.jobs keeps its default.
    uint32_t jobs = 0;
    if (!CommandLine::ParseUnsigned(line.Value("--jobs"), &jobs) || jobs < 1 ||
        jobs > static_cast<uint32_t>(RenderJob::kMaxJobs)) {
      return context.Usage("render", "--jobs needs a number from 1 to " + std::to_string(RenderJob::kMaxJobs));
    }
    render.jobs = static_cast<int32_t>(jobs);
  }
  if (line.Has("--png-compression")) {
    uint32_t level = 0;
    // Only the upper end needs a test: 0 is a valid level (stored, not compressed) and an unsigned
    // number cannot be lower.
    if (!CommandLine::ParseUnsigned(line.Value("--png-compression"), &level) ||
        level > static_cast<uint32_t>(PngIo::kMaxCompression)) {
      return context.Usage("render",
                           "--png-compression needs a number from 0 to " + std::to_string(PngIo::kMaxCompression));
    }
    render.pngCompression = static_cast<int>(level);
  }
  if (line.Has("--checkpoints")) {
    render.checkpoints = line.Value("--checkpoints");
    // An empty name would look the same as no --checkpoints at all, so it is an error and not
    // ignored.
    if (render.checkpoints.empty()) return context.Usage("render", "--checkpoints needs a folder");
  }
  // Starts at 1, since checkpoints 0 frames apart would have no next one. The 99999 in the message
  // again stands for kMaxFrame.
  if (line.Has("--checkpoint-every") && !CommandLine::ParseCount(line.Value("--checkpoint-every"), 1,
                                                                 SceneSettings::kMaxFrame, &render.checkpointEvery)) {
    return context.Usage("render", "--checkpoint-every needs a number from 1 to 99999");
  }
  render.resume = line.Has("--resume");
  // Reads --video and --video-quality together and fills in the error itself, so their rules stay
  // in VideoOptions.
  if (!VideoOptions::Read(line, &render.video, &render.videoQuality, &error)) return context.Usage("render", error);
  // The command line names what to leave out, the options say what to make, hence the negation
  // here and for sheet and preview.
  render.frames = !line.Has("--no-frames");
  render.clean = line.Has("--clean");
  // From here on come combinations in which each option is fine alone. They are tested once all
  // values are known, so the order on the command line does not matter.
  if (render.resume && render.clean) {
    return context.Usage("render", "--resume keeps the frames on disk that --clean would remove: give one of them");
  }
  render.sheet = !line.Has("--no-sheet");
  render.preview = !line.Has("--no-preview");
  render.software = "motes " + Version::Number();
  if (line.Has("--quiet") && line.Has("--progress")) return context.Usage("render", "--quiet or --progress, not both");
  const bool json = line.Has("--json");
  // With -o - the PNG bytes themselves go to standard output, and a JSON document after them would
  // end up inside the image stream.
  if (json && render.outputFolder == OutputFile::kStandardOutput) {
    return context.Usage("render", "--json and -o - would both write to standard output");
  }
  // Resuming depends on finding finished frames under their names in a folder, and a stream has no
  // such files to look at.
  if (render.resume && render.outputFolder == OutputFile::kStandardOutput) {
    return context.Usage("render", "--resume needs a folder of frames; -o - writes them to standard output");
  }
  // The bar is drawn on a terminal unless asked otherwise either way.
  render.progress = line.Has("--progress") || (!line.Has("--quiet") && ::isatty(::fileno(context.Err())) != 0);
  // JSON is tested first, so it wins over --quiet: `--json --quiet` still prints the JSON summary,
  // and --quiet then only turns the progress bar off.
  render.summary = json                  ? RenderOptions::Summary::kJson
                   : line.Has("--quiet") ? RenderOptions::Summary::kNone
                                         : RenderOptions::Summary::kText;
  const bool strict = line.Has("--strict");
  // Standard input can be read only once, so the whole scene is taken into memory here and both
  // the check and the job work from that text.
  if (render.scenePath == InputFile::kStandardInput) {
    std::string text;
    if (!context.ReadStandardInput(&text)) return CommandContext::kUsage;
    // From here on a set sceneText, not the path, says that the scene came from standard input;
    // scenePath becomes a display name for messages and must not be opened as a file.
    render.sceneText = std::move(text);
    render.scenePath = InputFile::kStandardInputName;
  }

  // Declared before the catalog, the checker and the job, which all use it: locals are destroyed
  // in reverse order, so the module goes last.
  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  // What loading stops at, RenderJob reports; the check adds what loading
  // lets pass.
  TypeCatalog catalog(module);
  SceneChecker checker(module, catalog);
  // Both branches use the same scope, so a scene gets the same depth of checking whether it is
  // piped in or named as a file.
  const std::vector<Finding> findings =
      render.sceneText ? checker.CheckText(*render.sceneText, render.scenePath, SceneChecker::Scope::kObjectContent)
                       : checker.CheckFile(render.scenePath, SceneChecker::Scope::kObjectContent);
  // Each finding goes two ways: printed at once, with "warning: " in front unless --strict makes
  // it an error, and stored without the prefix in render.warnings for the job's summary.
  for (const Finding& f : findings) {
    context.Error(std::string(strict ? "" : "warning: ") + f.Format());
    render.warnings.push_back(f.Format());
  }
  // Returns before the RenderJob exists, so a strict run with findings writes no output. Two
  // findings end in "scene.xml: 2 problems; nothing rendered (--strict)", a single one in "1
  // problem".
  if (strict && !findings.empty()) {
    context.Error(render.scenePath + ": " + std::to_string(findings.size()) +
                  (findings.size() == 1 ? " problem" : " problems") + "; nothing rendered (--strict)");
    return CommandContext::kUsage;
  }
  // The options have to be complete at this point, warnings included, since nothing is added to
  // them after the job is made.
  RenderJob job(module, render, context.Out(), context.Err());
  return job.Run();
}

}  // namespace motes::host
