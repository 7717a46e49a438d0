#include "host/render/render_job.h"

#include <cinttypes>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "host/io/errno_text.h"
#include "host/io/output_folder_lock.h"
#include "host/io/png_io.h"
#include "host/render/contact_sheet.h"
#include "host/render/earlier_frames.h"
#include "host/render/frame_pattern.h"
#include "host/render/preview_writer.h"
#include "host/cli/progress_bar.h"
#include "host/render/render_host.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {


}  // namespace

void RenderJob::Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

int RenderJob::SettleEarlierFrames(const FramePattern& pattern, int32_t first, int32_t last) const {
  const std::vector<int32_t> earlier = EarlierFrames::Find(options_.outputFolder, pattern);
  if (options_.clean) {
    std::string why;
    if (!EarlierFrames::Remove(options_.outputFolder, pattern, earlier, &why)) {
      Error(why);
      return kRenderFailure;
    }
    return kOk;
  }
  const std::vector<int32_t> left = EarlierFrames::Outside(earlier, first, last);
  if (!left.empty()) {
    Error("warning: " + options_.outputFolder + " holds " + std::to_string(left.size()) + " frame" +
          (left.size() == 1 ? "" : "s") + " of an earlier render that this one leaves as they are: " +
          EarlierFrames::Ranges(left) + " (" + pattern.Name(left.front()) +
          (left.size() > 1 ? " to " + pattern.Name(left.back()) : "") + "); --clean removes them first");
  }
  return kOk;
}

int RenderJob::Run() {
  namespace fs = std::filesystem;
  RenderHost host;
  host.SetImageMemoryBudget(options_.maxImageMemory);
  int status = kOk;
  // Printed once the image account is settled, so a run that fails it does
  // not first report success.
  std::string summary;
  {
    Scene scene(module_, host);
    Diagnostic problem;
    if (!scene.LoadFile(options_.scenePath, &problem)) {
      Error(problem.Format());
      status = kBadInput;
    }
    const SceneSettings& s = scene.Settings();
    int32_t first = s.start, last = s.end;
    if (status == kOk && options_.hasRange) {
      if (options_.first < s.start || options_.last > s.end || options_.first > options_.last) {
        Error(options_.scenePath + ": frames " + std::to_string(options_.first) + "-" +
              std::to_string(options_.last) + " are not within the scene's frames " + std::to_string(s.start) +
              "-" + std::to_string(s.end));
        status = kBadInput;
      }
      first = options_.first;
      last = options_.last;
    }
    if (status == kOk && options_.hasSeed) scene.OverrideSeed(options_.seed);
    const fs::path folder(options_.outputFolder);
    std::error_code ec;
    if (status == kOk) {
      fs::create_directories(folder, ec);
      std::error_code isFolder;
      if (!fs::is_directory(folder, isFolder)) {
        if (!ec) ec = isFolder;
        Error(options_.outputFolder + ": cannot create the output folder" +
              (ec ? " (" + ErrnoText::Of(ec.value()) + ")" : std::string(" (a file has its name)")));
        status = kRenderFailure;
      }
    }
    // One render at a time per folder; the lock is held until every file
    // is written (the end of this block).
    OutputFolderLock lock;
    if (status == kOk) {
      std::string why;
      if (!lock.Acquire(options_.outputFolder,
                        "pid " + std::to_string(::getpid()) + ": motes render " + options_.scenePath + " -o " +
                            options_.outputFolder,
                        &why)) {
        Error(options_.outputFolder + ": " + why);
        status = kRenderFailure;
      } else {
        lock.RemoveStaleTemporaries();
      }
    }
    FramePattern pattern;
    if (status == kOk) {
      std::string why;
      if (!pattern.Set(options_.pattern, &why)) {
        Error(why);
        status = kBadInput;
      }
    }
    // Under the lock, so that no other render is writing frames meanwhile.
    if (status == kOk) status = SettleEarlierFrames(pattern, first, last);
    Renderer renderer(scene, host);
    if (status == kOk && !renderer.Prepare()) {
      Error(options_.scenePath + ": cannot build the background");
      status = kRenderFailure;
    }
    if (status == kOk) {
      ContactSheet sheet(first, last, s.width, s.height);
      PreviewWriter preview;
      std::string why, notice;
      const int64_t total = int64_t{last} - first + 1;
      if (options_.preview && !preview.Begin(s.width, s.height, s.frameRate, total, &why)) {
        Error(why);
        status = kRenderFailure;
      }
      // A seek replays the frames before the first without writing them:
      // a phase of its own on the bar, so a long one does not look hung.
      const std::size_t failuresBefore = host.FailedLoadCount();
      // The first frame is reached through the checkpoints, which the
      // render keeps making (the same path a live preview seeks by).
      CheckpointStore checkpoints(s.start);
      Seeker seeker(scene, host, renderer, &checkpoints);
      double replaySeconds = 0;
      const int64_t replayed = int64_t{first} - s.start;
      if (status == kOk) {
        ProgressBar replay(replayed, options_.progress && replayed > 0, err_);
        replay.SetPhase("replaying frames " + std::to_string(s.start) + "-" + std::to_string(first - 1));
        seeker.SeekTo(first, [&replay](int64_t done, int64_t) { replay.Update(done); });
        replay.Finish();
        replaySeconds = replay.Seconds();
      }
      ProgressBar bar(total, options_.progress, err_);
      for (int32_t f = first; status == kOk && f <= last; ++f) {
        seeker.Render(f);
        if (host.FailedLoadCount() > failuresBefore) {
          const RenderHost::FailedLoad& failed = host.FailedLoads()[failuresBefore];
          bar.Finish();
          Error(options_.scenePath + ": frame " + std::to_string(f) + ": image '" + failed.name + "'" +
                (failed.path.empty() ? std::string() : " (" + failed.path + ")") + ": " + failed.reason);
          status = kRenderFailure;
          break;
        }
        const std::string file = (folder / pattern.Name(f)).string();
        if (!PngIo::Write(file, host.Frame(), &why, &notice)) {
          bar.Finish();
          Error(file + ": " + why);
          status = kRenderFailure;
          break;
        }
        if (!notice.empty()) Error(notice);
        if (options_.sheet && sheet.Wants(f)) sheet.Add(f, host.Frame());
        if (options_.preview && !preview.Add(host.Frame(), &why)) {
          bar.Finish();
          Error(why);
          status = kRenderFailure;
          break;
        }
        bar.Update(int64_t{f} - first + 1);
      }
      bar.Finish();
      for (const std::string& warning : renderer.CutWarnings(options_.scenePath)) Error(warning);
      const std::string sheetFile = (folder / "sheet.png").string();
      const std::string previewFile = (folder / "preview.webp").string();
      if (status == kOk && options_.sheet) {
        if (!PngIo::Write(sheetFile, sheet.Sheet(), &why, &notice)) {
          Error(sheetFile + ": " + why);
          status = kRenderFailure;
        } else if (!notice.empty()) {
          Error(notice);
        }
      }
      if (status == kOk && options_.preview) {
        if (!preview.Finish(previewFile, &why, &notice)) {
          Error(previewFile + ": " + why);
          status = kRenderFailure;
        } else if (!notice.empty()) {
          Error(notice);
        }
      }
      if (status == kOk) {
        const double seconds = bar.Seconds();
        char line[256];
        std::snprintf(line, sizeof line,
                      "motes: %" PRId64 " frames (%" PRId32 "-%" PRId32 ") in %.2f s, %.1f fps; %" PRId64
                      " particles alive at frame %" PRId32 "\n",
                      total, first, last, seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0,
                      renderer.LiveCount(), last);
        summary = line;
        if (replayed > 0) {
          std::snprintf(line, sizeof line, "motes: frames %" PRId32 "-%" PRId32 " replayed first in %.2f s\n", s.start,
                        first - 1, replaySeconds);
          summary += line;
        }
        if (options_.sheet) summary += "motes: contact sheet " + sheetFile + "\n";
        if (options_.preview) summary += "motes: preview " + previewFile + "\n";
      }
    }
  }
  // Every object is gone now; whatever image is still out was lost.
  std::string balance;
  if (!host.CheckBalance(&balance)) {
    Error(options_.scenePath + ": " + balance);
    if (status == kOk) status = kRenderFailure;
  }
  if (status == kOk) std::fputs(summary.c_str(), out_);
  return status;
}

}  // namespace motes::host
