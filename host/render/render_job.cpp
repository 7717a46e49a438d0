#include "host/render/render_job.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "host/cli/progress_bar.h"
#include "host/io/errno_text.h"
#include "host/io/output_folder_lock.h"
#include "host/io/png_io.h"
#include "host/render/contact_sheet.h"
#include "host/render/frame_metadata.h"
#include "host/render/frame_window.h"
#include "host/render/earlier_frames.h"
#include "host/render/frame_pattern.h"
#include "host/render/preview_writer.h"
#include "host/render/render_host.h"
#include "host/render/render_worker.h"
#include "host/render/video_encoder.h"
#include "host/render/worker_pool.h"
#include "host/scene/scene.h"

namespace motes::host {
namespace {


// How often the bars are redrawn while the next frame is awaited.
constexpr std::chrono::milliseconds kPollInterval{50};

}  // namespace

int32_t RenderJob::DefaultJobs() {
  int cores = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores < 1) cores = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp<int32_t>(cores, 1, kMaxJobs);
}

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
  // The render's decoded images, shared by the hosts of all its workers:
  // made first, so that it outlives every host.
  DecodedImageCache images;
  images.SetBudget(options_.maxImageMemory);
  RenderHost host(images);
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
    if (status == kOk) status = RenderFrames(scene, host, images, pattern, first, last, &summary);
  }
  // Every object is gone now; whatever image is still out was lost.
  std::vector<std::string> problems;
  std::string balance;
  if (!host.CheckBalance(&balance)) problems.push_back(options_.scenePath + ": " + balance);
  for (const std::string& problem : workerProblems_) {
    if (std::find(problems.begin(), problems.end(), problem) == problems.end()) problems.push_back(problem);
  }
  for (const std::string& problem : problems) Error(problem);
  if (!problems.empty() && status == kOk) status = kRenderFailure;
  if (status == kOk) std::fputs(summary.c_str(), out_);
  return status;
}

VideoEncoder::Settings RenderJob::VideoSettings(const SceneSettings& s) const {
  VideoEncoder::Settings video;
  video.width = s.width;
  video.height = s.height;
  video.frameRate = s.frameRate;
  video.pixelAspect = s.pixelAspect;
  video.transparent = s.EffectiveRenderMode() % 2 == 1;
  video.quality = options_.videoQuality;
  return video;
}

int RenderJob::RenderFrames(const Scene& scene, RenderHost& host, DecodedImageCache& images,
                            const FramePattern& pattern, int32_t first, int32_t last, std::string* summary) {
  namespace fs = std::filesystem;
  const SceneSettings& s = scene.Settings();
  const fs::path folder(options_.outputFolder);
  const int64_t total = int64_t{last} - first + 1;
  ContactSheet sheet(first, last, s.width, s.height);
  PreviewWriter preview;
  FrameOutput output;
  output.scenePath = options_.scenePath;
  output.fileOf = [&folder, &pattern](int32_t frame) { return (folder / pattern.Name(frame)).string(); };
  output.first = first;
  output.pngCompression = options_.pngCompression;
  output.metadata.scene = fs::path(options_.scenePath).filename().string();
  output.metadata.software = options_.software;
  output.metadata.frameRate = s.frameRate;
  output.metadata.start = s.start;
  output.metadata.end = s.end;
  output.metadata.pixelAspect = s.pixelAspect;
  output.metadata.transparent = s.EffectiveRenderMode() % 2 == 1;
  output.sheet = options_.sheet ? &sheet : nullptr;
  output.preview = options_.preview ? &preview : nullptr;
  output.files = options_.frames;
  VideoEncoder video;
  if (!options_.video.empty()) output.video = &video;

  auto lead = std::make_unique<RenderWorker>(scene, host, output);
  if (!lead->Prepare()) {
    Error(options_.scenePath + ": cannot build the background");
    return kRenderFailure;
  }
  std::string why, notice;
  const std::string sheetFile = (folder / "sheet.png").string();
  const std::string previewFile = (folder / "preview.webp").string();
  if (options_.preview && !preview.Begin(previewFile, s.width, s.height, s.frameRate, total, &why, &notice)) {
    Error(previewFile + ": " + why);
    return kRenderFailure;
  }
  if (!notice.empty()) Error(notice);
  if (output.video != nullptr && !video.Open(options_.video, VideoSettings(s), &why)) {
    Error(why);
    return kRenderFailure;
  }

  // One worker per job, but no more than there are frames: the first works
  // on the scene loaded already, each other one loads its own copy on its
  // thread. The window holds two frames per worker and two more, so no
  // worker waits for the writer while the next frame is being made.
  const int32_t jobs = options_.jobs > 0 ? std::min(options_.jobs, kMaxJobs) : DefaultJobs();
  const auto workers = static_cast<int32_t>(std::min<int64_t>(jobs, total));
  FrameWindow window(first, last, 2 * workers + 2);
  WorkerPool pool(window, first, last, options_.scenePath);
  pool.Add(std::move(lead), false);
  for (int32_t w = 1; w < workers; ++w) pool.Add(std::make_unique<RenderWorker>(module_, images, output), true);
  const auto started = std::chrono::steady_clock::now();
  pool.Start(scene);

  // A seek replays the frames before the first without writing them (each
  // worker replays them for its own objects): a phase of its own on the
  // bar, so a long one does not look hung, showing the replay of the worker
  // that makes the first frame. It ends when that worker stands at it.
  const int64_t replayed = int64_t{first} - s.start;
  bool replaying = replayed > 0;
  ProgressBar replay(replayed, options_.progress && replaying, err_);
  replay.SetPhase("replaying frames " + std::to_string(s.start) + "-" + std::to_string(first - 1));
  std::optional<ProgressBar> bar;
  if (!replaying) bar.emplace(total, options_.progress, err_);
  auto framesFrom = started;
  const auto endReplay = [&] {
    if (!replaying) return;
    replaying = false;
    replay.Finish();
    bar.emplace(total, options_.progress, err_);
  };
  const auto finishBars = [&] {
    endReplay();
    bar->Finish();
  };

  int status = kOk;
  int64_t liveAtLast = 0;
  for (int32_t f = first; f <= last;) {
    EncodedFrame made;
    if (!window.TakeNext(&made, kPollInterval)) {
      if (window.Stopped()) {
        // A worker could not go on (its problem is reported below).
        finishBars();
        status = kRenderFailure;
        break;
      }
      if (replaying) {
        replay.Update(std::min(pool.FirstFrameReplay(), replayed));
      } else {
        bar->Update(int64_t{f} - first);
      }
      continue;
    }
    if (f == first) framesFrom = made.sought;
    endReplay();
    if (made.failed) {
      finishBars();
      Error(made.problem);
      status = kRenderFailure;
      break;
    }
    const std::string file = output.fileOf(f);
    if (options_.frames && !PngIo::WriteEncoded(file, made.png, &why, &notice)) {
      finishBars();
      Error(file + ": " + why);
      status = kRenderFailure;
      break;
    }
    if (!notice.empty()) Error(notice);
    if (options_.preview && !preview.AddEncoded(std::move(made.webp), &why)) {
      finishBars();
      Error(why);
      status = kRenderFailure;
      break;
    }
    if (output.video != nullptr && !video.Add(std::move(made.video), &why)) {
      finishBars();
      Error(why);
      status = kRenderFailure;
      break;
    }
    liveAtLast = made.liveCount;
    ++f;
    bar->Update(int64_t{f} - first);
  }
  finishBars();
  const std::chrono::duration<double> framesTook = std::chrono::steady_clock::now() - framesFrom;
  const std::chrono::duration<double> replayTook = framesFrom - started;
  // The workers still at work after a failure stop at their next frame.
  window.Stop();
  pool.Join();
  for (const std::string& warning : pool.CutWarnings()) Error(warning);
  // Reported with the first scene's account, once the objects are gone;
  // they fail the run then, as the first scene's account does.
  workerProblems_ = pool.Problems();
  if (status != kOk) return status;

  if (options_.sheet) {
    if (!PngIo::Write(sheetFile, sheet.Sheet(), &why, &notice, options_.pngCompression,
                      FrameMetadata::Plain(options_.software))) {
      Error(sheetFile + ": " + why);
      return kRenderFailure;
    }
    if (!notice.empty()) Error(notice);
  }
  if (options_.preview) {
    if (!preview.Finish(&why)) {
      Error(previewFile + ": " + why);
      return kRenderFailure;
    }
  }
  if (output.video != nullptr) {
    if (!video.Finish(&why, &notice)) {
      Error(why);
      return kRenderFailure;
    }
    if (!notice.empty()) Error(notice);
  }
  const double seconds = framesTook.count();
  char line[256];
  std::snprintf(line, sizeof line,
                "motes: %" PRId64 " frames (%" PRId32 "-%" PRId32 ") in %.2f s, %.1f fps; %" PRId64
                " particles alive at frame %" PRId32 "\n",
                total, first, last, seconds, seconds > 0 ? static_cast<double>(total) / seconds : 0.0, liveAtLast,
                last);
  *summary = line;
  if (replayed > 0) {
    std::snprintf(line, sizeof line, "motes: frames %" PRId32 "-%" PRId32 " replayed first in %.2f s\n", s.start,
                  first - 1, replayTook.count());
    *summary += line;
  }
  if (options_.sheet) *summary += "motes: contact sheet " + sheetFile + "\n";
  if (options_.preview) *summary += "motes: preview " + previewFile + "\n";
  if (output.video != nullptr) *summary += "motes: video " + options_.video + "\n";
  return kOk;
}

}  // namespace motes::host
