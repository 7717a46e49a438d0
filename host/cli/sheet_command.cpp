/*
 * Renders just the frames a contact sheet shows, plus an optional half-size still, by seeking
 * through the scene. Run checks the arguments, loads the module and the scene, then takes one
 * ordered set of frames through the seeker. Each picture is read from the render host and goes to
 * the sheet, the still or both. The sheet is written only when every frame succeeded. The render
 * host outlives the scene, so that its image balance can be checked once the scene's objects are
 * gone.
 */
#include "host/cli/sheet_command.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>

#include "host/cli/command_line.h"
#include "host/cli/version.h"
#include "host/io/png_io.h"
#include "host/render/contact_sheet.h"
#include "host/render/frame_metadata.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/decoded_image_cache.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"
#include "model/bitmap.h"

namespace motes::host {

const char* SheetCommand::Help() {
  return "usage: motes sheet SCENE -o SHEET.png [--still FRAME --still-output STILL.png]\n"
         "\n"
         "Renders the frames of the scene's contact sheet (twelve, evenly spaced over\n"
         "its frames) and writes the sheet: the picture `motes render` writes as\n"
         "sheet.png, made without drawing or writing the frames in between. With\n"
         "--still, frame FRAME is written too, scaled to half the frame's width and\n"
         "height (area average).\n"
         "\n"
         "  -o, --output FILE     the sheet (PNG)\n"
         "  --still FRAME         a frame of the scene's range to write as a still\n"
         "  --still-output FILE   where the still goes (PNG)\n";
}

const std::vector<OptionSpec>& SheetCommand::Options() {
  static const std::vector<OptionSpec> options = {{"--output", "-o", true, ArgumentKind::kFile},
                                                  {"--still", nullptr, true},
                                                  {"--still-output", nullptr, true, ArgumentKind::kFile}};
  return options;
}

int SheetCommand::Run(const CommandContext& context, const std::vector<std::string>& args) {
  CommandLine line;
  std::string error;
  if (!line.Parse(args, Options(), &error)) return context.Usage("sheet", error);
  if (line.Positionals().size() != 1) return context.Usage("sheet", "needs one scene");
  const std::string scenePath = line.Positionals()[0];
  const std::string sheetFile = line.Value("--output");
  if (sheetFile.empty()) return context.Usage("sheet", "where to? (-o SHEET.png)");
  const bool still = line.Has("--still");
  const std::string stillFile = line.Value("--still-output");
  // Compares two booleans: whether --still was given and whether a still file was named. They
  // differ exactly when one option came without the other. An empty file name counts as not given.
  if (still != !stillFile.empty()) return context.Usage("sheet", "--still and --still-output go together");
  uint32_t stillFrame = 0;
  if (still && !CommandLine::ParseUnsigned(line.Value("--still"), &stillFrame)) {
    return context.Usage("sheet", "--still needs a frame number");
  }

  ModuleLoader module;
  if (!context.OpenModule(&module)) return CommandContext::kFailure;
  DecodedImageCache images;
  RenderHost host(images);
  // Failures from the frame loop on set this instead of returning, so the balance check at the end
  // still runs. The early returns before the loop skip it.
  int status = CommandContext::kOk;
  {
    // The block ends the lives of the seeker, the renderer and the scene while the host and the
    // image cache, declared outside it, still exist.
    Scene scene(module, host);
    Diagnostic problem;
    if (!scene.LoadFile(scenePath, &problem)) {
      context.Error(problem.Format());
      return CommandContext::kUsage;
    }
    const SceneSettings& s = scene.Settings();
    // Compared in 64 bits: 4000000000 stays positive and is refused as past the end, where a cast
    // to int32_t would make it negative. Past this check the int32_t casts below lose nothing.
    if (still && (static_cast<int64_t>(stillFrame) < s.start || static_cast<int64_t>(stillFrame) > s.end)) {
      context.Error(scenePath + ": frame " + std::to_string(stillFrame) + " is not within the scene's frames " +
                    std::to_string(s.start) + "-" + std::to_string(s.end));
      return CommandContext::kUsage;
    }
    Renderer renderer(scene, host);
    if (!renderer.Prepare()) {
      context.Error(scenePath + ": cannot build the background");
      return CommandContext::kFailure;
    }
    Seeker seeker(scene, host, renderer);
    ContactSheet sheet(s.start, s.end, s.width, s.height);
    // In order: every seek goes on from the frame before.
    std::set<int32_t> frames(sheet.Frames().begin(), sheet.Frames().end());
    // The set drops duplicates, so a still that is also a sheet frame is rendered once; any other
    // still frame falls into its place in the ascending order.
    if (still) frames.insert(static_cast<int32_t>(stillFrame));
    const std::string software = "motes " + Version::Number();
    for (const int32_t frame : frames) {
      seeker.Render(frame);
      // Tested after each frame, so the error names the frame at which loading first failed. Only
      // the first failed load is reported.
      if (host.FailedLoadCount() > 0) {
        const RenderHost::FailedLoad& failed = host.FailedLoads()[0];
        context.Error(scenePath + ": frame " + std::to_string(frame) + ": image '" + failed.name +
                      "': " + failed.reason);
        status = CommandContext::kFailure;
        break;
      }
      const Bitmap& image = host.Frame();
      if (sheet.Wants(frame)) sheet.Add(frame, image);
      if (still && frame == static_cast<int32_t>(stillFrame)) {
        Bitmap half;
        // Halves round down but never reach zero: a width of 101 gives 50, and a width of 1 stays
        // 1.
        image.Resample(half, std::max(image.GetWidth() / 2, 1), std::max(image.GetHeight() / 2, 1), kResampleArea);
        std::string notice;
        if (!PngIo::Write(stillFile, half, &error, &notice, PngIo::kDefaultCompression,
                          FrameMetadata::Plain(software))) {
          context.Error(stillFile + ": " + error);
          status = CommandContext::kFailure;
          break;
        }
      }
    }
    // A failed frame leaves the sheet unwritten. A still written before the failure stays on disk.
    if (status == CommandContext::kOk) {
      std::string notice;
      if (!PngIo::Write(sheetFile, sheet.Sheet(), &error, &notice, PngIo::kDefaultCompression,
                        FrameMetadata::Plain(software))) {
        context.Error(sheetFile + ": " + error);
        status = CommandContext::kFailure;
      }
    }
  }
  // Every object is gone now; whatever image is still out was lost.
  std::string balance;
  // An imbalance makes the run fail even when both files have already been written.
  if (!host.CheckBalance(&balance)) {
    context.Error(scenePath + ": " + balance);
    status = CommandContext::kFailure;
  }
  return status;
}

}  // namespace motes::host
