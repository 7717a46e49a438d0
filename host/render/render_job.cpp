#include "host/render/render_job.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "host/io/checked_output.h"
#include "host/io/errno_text.h"
#include "host/io/output_folder_lock.h"
#include "host/io/png_io.h"
#include "host/render/earlier_frames.h"
#include "host/render/frame_metadata.h"
#include "host/render/frame_pattern.h"
#include "host/render/frame_window.h"
#include "host/render/progress_bar.h"
#include "host/render/render_worker.h"
#include "host/render/sequence_outputs.h"
#include "host/render/video_encoder.h"
#include "host/render/worker_pool.h"
#include "host/scene/render_host.h"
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

void RenderJob::Warn(const std::string& text) {
  Error("warning: " + text);
  summary_.warnings.push_back(text);
}

bool RenderJob::WriteToStandardOutput(const std::vector<uint8_t>& bytes, std::string* error) const {
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size() && std::fflush(out_) == 0) return true;
  *error = "cannot write: " + ErrnoText::Of(CheckedOutput::Cause(out_, errno));
  return false;
}

int RenderJob::SettleEarlierFrames(const FramePattern& pattern, int32_t first, int32_t last) {
  const std::vector<int32_t> earlier = EarlierFrames::Find(options_.outputFolder, pattern);
  if (options_.clean) {
    std::string why;
    if (!EarlierFrames::Remove(options_.outputFolder, pattern, earlier, &why)) {
      Error(why);
      return kRenderFailure;
    }
    return kOk;
  }
  // A resumed render fills in a folder that other renders (its sequence's
  // other chunks) fill too.
  const std::vector<int32_t> left = EarlierFrames::Outside(earlier, first, last);
  if (!left.empty() && !options_.resume) {
    Warn(options_.outputFolder + " holds " + std::to_string(left.size()) + " frame" + (left.size() == 1 ? "" : "s") +
         " of an earlier render that this one leaves as they are: " + EarlierFrames::Ranges(left) + " (" +
         pattern.Name(left.front()) + (left.size() > 1 ? " to " + pattern.Name(left.back()) : "") +
         "); --clean removes them first");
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
  if (ToStandardOutput()) {
    options_.sheet = false;
    options_.preview = false;
  }
  summary_ = RenderSummary();
  summary_.warnings = options_.warnings;
  int settleStatus = kOk;
  {
    Scene scene(module_, host);
    Diagnostic problem;
    const bool loaded = options_.sceneText ? scene.LoadText(*options_.sceneText, options_.scenePath, &problem)
                                           : scene.LoadFile(options_.scenePath, &problem);
    if (!loaded) {
      Error(problem.Format());
      status = kBadInput;
    }
    const SceneSettings& s = scene.Settings();
    int32_t first = s.start, last = s.end;
    if (status == kOk && options_.hasRange) {
      if (const std::string outside = s.RangeProblem(options_.first, options_.last); !outside.empty()) {
        Error(options_.scenePath + ": " + outside);
        status = kBadInput;
      }
      first = options_.first;
      last = options_.last;
    }
    if (status == kOk && options_.hasSeed) scene.OverrideSeed(options_.seed);
    const fs::path folder(options_.outputFolder);
    std::error_code ec;
    // Frames to standard output need no folder (nor its lock, nor a look
    // at earlier frames in it).
    const bool folderOutput = !ToStandardOutput();
    if (status == kOk && folderOutput) {
      fs::create_directories(folder, ec);
      std::error_code isFolder;
      if (!fs::is_directory(folder, isFolder)) {
        if (!ec) ec = isFolder;
        Error(options_.outputFolder + ": cannot create the output folder" +
              (ec ? " (" + ErrnoText::Of(ec.value()) + ")" : std::string(" (a file has its name)")));
        status = kRenderFailure;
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
    // The folder's claim on this render's frames (and its sheet and
    // preview), held until every file is written (the end of this block):
    // renders of other frames may write into the folder meanwhile.
    OutputFolderLock lock;
    if (status == kOk && folderOutput) {
      OutputFolderLock::Claim claim;
      claim.first = first;
      claim.last = last;
      claim.summary = options_.sheet || options_.preview;
      const std::string holder = "pid " + std::to_string(::getpid()) + ": motes render " + options_.scenePath + " -o " +
                                 options_.outputFolder + " --frames " + std::to_string(first) + "-" +
                                 std::to_string(last);
      // Earlier frames are settled before any other run can register, so
      // --clean never removes what another run is writing.
      const auto settle = [&](const std::vector<std::string>& others, std::string* error) {
        if (options_.clean && !others.empty()) {
          *error = "--clean would remove the frames of other runs writing into this folder (" + others.front() +
                   (others.size() > 1 ? " and " + std::to_string(others.size() - 1) + " more" : std::string()) +
                   "); wait for them to end";
          return false;
        }
        settleStatus = SettleEarlierFrames(pattern, first, last);
        return true;
      };
      std::string why;
      if (!lock.Acquire(options_.outputFolder, claim, holder, &why, settle)) {
        Error(options_.outputFolder + ": " + why);
        status = kRenderFailure;
      } else {
        status = settleStatus;
        const auto isFrame = [&pattern](const std::string& name, int32_t* frame) { return pattern.Match(name, frame); };
        lock.RemoveStaleTemporaries(isFrame, {"sheet.png", "preview.webp"});
      }
    }
    if (status == kOk && !options_.checkpoints.empty()) status = OpenCheckpoints(scene, host, first);
    if (status == kOk) status = RenderFrames(scene, host, images, pattern, first, last);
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
  // Printed once the image account is settled, so a run that fails it does
  // not first report success.
  if (status == kOk && options_.summary == RenderOptions::Summary::kText) {
    std::fputs(summary_.Text().c_str(), ToStandardOutput() ? err_ : out_);
  } else if (status == kOk && options_.summary == RenderOptions::Summary::kJson) {
    std::fputs(summary_.Json().c_str(), out_);
  }
  return status;
}

int RenderJob::OpenCheckpoints(const Scene& scene, RenderHost& host, int32_t first) {
  const CheckpointIdentity identity = CheckpointIdentity::Of(scene, host, module_.Path());
  checkpoints_ = std::make_unique<CheckpointFolder>(options_.checkpoints, identity, scene.Settings().start,
                                                    options_.checkpointEvery);
  std::string why;
  if (!checkpoints_->Prepare(&why)) {
    Error(why);
    return kRenderFailure;
  }
  auto origin = std::make_unique<Checkpoint>();
  std::vector<std::string> refusals;
  const bool found = checkpoints_->Latest(first, origin.get(), &refusals);
  for (const std::string& refusal : refusals) Error(refusal);
  if (found) {
    origin_ = std::move(origin);
  } else if (!refusals.empty() && first > scene.Settings().start) {
    Error("replaying from the scene's start (frame " + std::to_string(scene.Settings().start) + ") instead");
  }
  return kOk;
}

std::vector<FrameTask> RenderJob::PlanFrames(const FramePattern& pattern, int32_t first, int32_t last,
                                             const SequenceOutputs& sequence, int64_t* complete) const {
  *complete = 0;
  if (!options_.resume) return {};
  std::vector<FrameTask> tasks(static_cast<std::size_t>(int64_t{last} - first + 1), FrameTask::kRender);
  // Complete: renamed into place under its own name (OutputFile), a regular
  // file that is not empty.
  for (int32_t f : EarlierFrames::Find(options_.outputFolder, pattern)) {
    if (f < first || f > last) continue;
    std::error_code ec;
    if (std::filesystem::file_size(std::filesystem::path(options_.outputFolder) / pattern.Name(f), ec) == 0 || ec) {
      continue;
    }
    tasks[static_cast<std::size_t>(f - first)] = sequence.Needs(f) ? FrameTask::kReadBack : FrameTask::kSkip;
    ++*complete;
  }
  return tasks;
}

VideoEncoder::Settings RenderJob::VideoSettings(const SceneSettings& s) const {
  VideoEncoder::Settings video;
  video.width = s.width;
  video.height = s.height;
  video.frameRate = s.frameRate;
  video.pixelAspect = s.pixelAspect;
  video.transparent = s.TransparentFrames();
  video.quality = options_.videoQuality;
  return video;
}

int RenderJob::RenderFrames(const Scene& scene, RenderHost& host, DecodedImageCache& images,
                            const FramePattern& pattern, int32_t first, int32_t last) {
  namespace fs = std::filesystem;
  const SceneSettings& s = scene.Settings();
  const fs::path folder(options_.outputFolder);
  const int64_t total = int64_t{last} - first + 1;
  SequenceOutputs sequence;
  FrameOutput output;
  output.scenePath = options_.scenePath;
  output.fileOf = [&folder, &pattern](int32_t frame) { return (folder / pattern.Name(frame)).string(); };
  output.pngCompression = options_.pngCompression;
  output.metadata.scene = fs::path(options_.scenePath).filename().string();
  output.metadata.software = options_.software;
  output.metadata.frameRate = s.frameRate;
  output.metadata.start = s.start;
  output.metadata.end = s.end;
  output.metadata.pixelAspect = s.pixelAspect;
  output.metadata.transparent = s.TransparentFrames();
  output.files = options_.frames;
  output.toStandardOutput = ToStandardOutput();
  output.sequence = &sequence;

  auto lead = std::make_unique<RenderWorker>(scene, host, output);
  if (!lead->Prepare()) {
    Error(options_.scenePath + ": cannot build the background");
    return kRenderFailure;
  }
  SequenceOutputs::Settings wanted;
  wanted.folder = options_.outputFolder;
  wanted.first = first;
  wanted.last = last;
  wanted.sheet = options_.sheet;
  wanted.preview = options_.preview;
  wanted.video = options_.video;
  wanted.frames = VideoSettings(s);
  wanted.pngCompression = options_.pngCompression;
  wanted.software = options_.software;
  const auto report = [this](const std::string& message) { Error(message); };
  if (!sequence.Begin(wanted, report)) return kRenderFailure;

  PoolPlan plan;
  plan.first = first;
  plan.last = last;
  plan.block = std::max(options_.block, 1);
  int64_t complete = 0;
  plan.tasks = PlanFrames(pattern, first, last, sequence, &complete);
  plan.origin = origin_.get();
  plan.disk = checkpoints_.get();
  plan.sceneEnd = s.end;
  // One worker per job, but no more than there are blocks. With more than
  // one, or checkpoints to write, the scout walks ahead on the scene loaded
  // already and every worker loads its own copy on its thread; else the
  // one worker renders the scene loaded already and seeks on its own.
  const int32_t jobs = options_.jobs > 0 ? std::min(options_.jobs, kMaxJobs) : DefaultJobs();
  const int64_t blocks = (total + plan.block - 1) / plan.block;
  const auto workers = static_cast<int32_t>(std::min<int64_t>(jobs, blocks));
  const bool scouted = workers > 1 || plan.disk != nullptr;
  // Workers write their own files, so what waits here is small (a preview
  // picture at most) and no frame is held back for room; a video's
  // pictures are whole frames, taken in order, so with one the window
  // holds two blocks per worker and two more.
  // Frames for standard output wait here too, as whole files.
  const int64_t span = sequence.HasVideo() || output.toStandardOutput ? 2 * int64_t{workers} * plan.block + 2 : total;
  FrameWindow window(first, last, static_cast<int32_t>(std::min<int64_t>(span, INT32_MAX)));
  WorkerPool pool(window, std::move(plan), options_.scenePath);
  if (scouted) {
    pool.SetScout(std::move(lead));
    for (int32_t w = 0; w < workers; ++w) pool.Add(std::make_unique<RenderWorker>(module_, images, output), true);
  } else {
    pool.Add(std::move(lead), false);
  }
  const auto started = std::chrono::steady_clock::now();
  pool.Start(scene);

  // A seek replays the frames before the first without writing them: a
  // phase of its own on the bar, so a long one does not look hung, showing
  // the replay toward the first frame. It ends when the first frame comes.
  const int32_t from = origin_ != nullptr ? origin_->frame : s.start;
  const int64_t replayed = int64_t{first} - from;
  bool replaying = replayed > 0;
  ProgressBar replay(replayed, options_.progress && replaying, err_);
  replay.SetPhase("replaying frames " + std::to_string(from) + "-" + std::to_string(first - 1));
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

  std::string why;
  int status = kOk;
  std::optional<int64_t> liveAtLast;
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
    if (f == first) framesFrom = made.sought == std::chrono::steady_clock::time_point() ? started : made.sought;
    endReplay();
    if (made.failed) {
      finishBars();
      Error(made.problem);
      status = kRenderFailure;
      break;
    }
    if (!made.notice.empty()) Error(made.notice);
    if (output.toStandardOutput && options_.frames && !WriteToStandardOutput(made.png, &why)) {
      finishBars();
      Error("standard output: " + why);
      status = kRenderFailure;
      break;
    }
    if (!sequence.Take(&made, &why)) {
      finishBars();
      Error(why);
      status = kRenderFailure;
      break;
    }
    if (f == last && made.sought != std::chrono::steady_clock::time_point()) liveAtLast = made.liveCount;
    ++f;
    bar->Update(int64_t{f} - first);
  }
  finishBars();
  const std::chrono::duration<double> framesTook = std::chrono::steady_clock::now() - framesFrom;
  const std::chrono::duration<double> replayTook = framesFrom - started;
  // The workers still at work after a failure stop at their next frame.
  window.Stop();
  pool.Join();
  for (const std::vector<std::string>& warnings : {pool.CutWarnings(), pool.Warnings()}) {
    for (const std::string& warning : warnings) {
      Error(warning);
      summary_.warnings.push_back(warning);
    }
  }
  // Reported with the first scene's account, once the objects are gone;
  // they fail the run then, as the first scene's account does.
  workerProblems_ = pool.Problems();
  if (status != kOk) return status;

  if (!sequence.Finish(report)) return kRenderFailure;
  summary_.first = first;
  summary_.last = last;
  summary_.complete = complete;
  summary_.seconds = framesTook.count();
  summary_.liveAtLast = liveAtLast;
  if (origin_ != nullptr && pool.StartedFromOrigin()) summary_.startedFrom = checkpoints_->PathOf(origin_->frame);
  if (replayed > 0) {
    summary_.replayedFrom = from;
    summary_.replayed = replayed;
    summary_.replaySeconds = replayTook.count();
  }
  if (options_.frames) {
    summary_.AddOutput(
        "frames", ToStandardOutput() ? std::string(OutputFile::kStandardOutput) : (folder / pattern.Text()).string());
  }
  if (pool.Written() > 0) {
    summary_.checkpointsWritten = pool.Written();
    summary_.AddOutput("checkpoints", options_.checkpoints);
  }
  for (const RenderSummary::Output& file : sequence.Outputs()) summary_.outputs.push_back(file);
  return kOk;
}

}  // namespace motes::host
