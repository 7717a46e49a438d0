// One `motes render`: loads the scene, seeks to the first frame, renders
// the range into DIR/frame_NNNNN.png, and writes the contact sheet
// DIR/sheet.png and the animated preview DIR/preview.webp.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/io/output_file.h"
#include "host/io/png_io.h"
#include "host/render/checkpoint_folder.h"
#include "host/render/frame_pattern.h"
#include "host/render/render_summary.h"
#include "host/render/video_encoder.h"
#include "host/render/worker_pool.h"
#include "host/scene/decoded_image_cache.h"
#include "host/scene/module_loader.h"
#include "host/scene/scene.h"

namespace motes::host {

class SequenceOutputs;

struct RenderOptions {
  // How the summary is printed once the render is done.
  enum class Summary {
    kText,  // the lines of RenderSummary::Text
    kJson,  // one JSON document (--json)
    kNone,  // nothing (--quiet)
  };

  std::string scenePath;
  // The scene's text when it came from standard input (scenePath then only
  // names it in messages); otherwise the scene is read from scenePath.
  std::optional<std::string> sceneText;
  // The output folder, or "-": the frames go to standard output one PNG
  // after another (for a pipe into an encoder), with no sheet, preview or
  // folder lock, and the text summary goes to standard error.
  std::string outputFolder;
  bool hasRange = false;
  int32_t first = 0;
  int32_t last = 0;
  bool hasSeed = false;
  uint32_t seed = 1;
  bool progress = false;  // draw the progress bar on stderr
  bool sheet = true;
  bool preview = true;
  // Frame file names; a pattern FramePattern accepts.
  std::string pattern = "frame_%05d.png";
  // Remove the frames an earlier render left in the folder first (else
  // those outside this render's range are named in a warning).
  bool clean = false;
  // What the decoded images together may take (--max-image-memory).
  int64_t maxImageMemory = DecodedImageCache::kDefaultBudget;
  // Threads that render and encode the frames (--jobs); 0 for one per core
  // this process may run on.
  int32_t jobs = 0;
  // The compression level of the frames and the sheet (--png-compression).
  int pngCompression = PngIo::kDefaultCompression;
  // A folder of checkpoints to start from and to write the due ones into
  // (--checkpoints); empty for none.
  std::string checkpoints;
  // Frames between checkpoints on disk (--checkpoint-every).
  int32_t checkpointEvery = CheckpointFolder::kDefaultEvery;
  // Render only the frames of the range that are not complete in the
  // output folder (--resume).
  bool resume = false;
  // Frames per block of the workers (tests and measurements).
  int32_t block = PoolPlan::kDefaultBlock;
  // Frame files in the folder (not with --no-frames).
  bool frames = true;
  // The video file (--video), empty for none; its quality (--video-quality,
  // -1 for the codec's default).
  std::string video;
  int32_t videoQuality = -1;
  // What the files name as the program that wrote them ("motes 0.3.0").
  std::string software = "motes";
  Summary summary = Summary::kText;
  // Warnings found before the render (the scene check's), which the summary
  // reports with the render's own.
  std::vector<std::string> warnings;
};

class RenderJob {
 public:
  // Exit statuses.
  static constexpr int kOk = 0;
  static constexpr int kRenderFailure = 1;
  static constexpr int kBadInput = 2;

  // --jobs takes 1 to this many.
  static constexpr int32_t kMaxJobs = 256;
  // The cores this process may run on (at least 1, at most kMaxJobs).
  static int32_t DefaultJobs();

  RenderJob(const ModuleLoader& module, RenderOptions options, std::FILE* out = stdout, std::FILE* err = stderr)
      : module_(module), options_(std::move(options)), out_(out), err_(err) {}

  // Messages go to err, the summary to out; the result is the exit status.
  int Run();
  // What the render did, complete once Run has succeeded.
  const RenderSummary& Summary() const { return summary_; }

 private:
  void Error(const std::string& text) const;
  // "motes: warning: text" on err, and the text into the summary.
  void Warn(const std::string& text);
  bool ToStandardOutput() const { return options_.outputFolder == OutputFile::kStandardOutput; }
  // One frame's PNG onto standard output; false with the system's reason.
  bool WriteToStandardOutput(const std::vector<uint8_t>& bytes, std::string* error) const;
  // Removes (with --clean) or names the frames an earlier render left in the
  // output folder; an exit status.
  int SettleEarlierFrames(const FramePattern& pattern, int32_t first, int32_t last);
  // Renders the frames of a loaded scene on the workers and writes them,
  // the sheet and the preview; an exit status, the summary filled in.
  int RenderFrames(const Scene& scene, RenderHost& host, DecodedImageCache& images, const FramePattern& pattern,
                   int32_t first, int32_t last);
  // With --checkpoints: the folder, and the latest usable checkpoint at or
  // before `first` (refused ones named in warnings); an exit status.
  int OpenCheckpoints(const Scene& scene, RenderHost& host, int32_t first);
  // What to do with each frame (--resume): frames complete on disk are
  // skipped, or read back where the sheet or the preview needs them.
  std::vector<FrameTask> PlanFrames(const FramePattern& pattern, int32_t first, int32_t last,
                                    const SequenceOutputs& sequence, int64_t* complete) const;

  VideoEncoder::Settings VideoSettings(const SceneSettings& settings) const;

  const ModuleLoader& module_;
  RenderOptions options_;
  RenderSummary summary_;
  std::unique_ptr<CheckpointFolder> checkpoints_;
  std::unique_ptr<Checkpoint> origin_;
  // What went wrong in the workers' own image accounts (each worker's copy
  // of a faulty object loses the same images: told once).
  std::vector<std::string> workerProblems_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace motes::host
