/*
 * Walks a scene once and writes the checkpoints missing from a folder. Run loads the scene,
 * derives the identity that checkpoints must match, finds the first one missing, and lets Scout
 * walk from the latest usable checkpoint to the end of the range. Two callbacks steer the walk:
 * one says which frames need a checkpoint, the other writes it. The summary is held back until the
 * host's balance has been checked, so it is printed only on success.
 */
#include "host/farm/scout_job.h"

#include <chrono>
#include <cinttypes>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/render/checkpoint_identity.h"
#include "host/render/renderer.h"
#include "host/render/scout.h"
#include "host/render/seeker.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

int ScoutJob::Run() {
  DecodedImageCache images;
  images.SetBudget(options_.maxImageMemory);
  RenderHost host(images);
  int status = kOk;
  std::string summary;
  {
    // The inner block destroys the scene, and the renderer and seeker built on it, before the
    // host's balance is checked.
    Scene scene(module_, host);
    Diagnostic problem;
    if (!scene.LoadFile(options_.scenePath, &problem)) {
      Error(problem.Format());
      return kBadInput;
    }
    const SceneSettings& s = scene.Settings();
    int32_t first = s.start, last = s.end;
    if (options_.hasRange) {
      if (const std::string outside = s.RangeProblem(options_.first, options_.last); !outside.empty()) {
        Error(options_.scenePath + ": " + outside);
        return kBadInput;
      }
      first = options_.first;
      last = options_.last;
    }
    // Must come before the identity is taken, so that it describes the scene with the seed
    // actually used.
    if (options_.hasSeed) scene.OverrideSeed(options_.seed);
    const CheckpointIdentity identity = CheckpointIdentity::Of(scene, host, module_.Path());
    // The spacing is counted from the scene's start, not the range's, so that scouts of different
    // ranges agree on the frames.
    const CheckpointFolder folder(options_.checkpoints, identity, s.start, options_.every);
    std::string why;
    if (!folder.Prepare(&why)) {
      Error(why);
      return kFailure;
    }
    // The first frame of the range and every one on the spacing; those
    // already there for this scene and build are kept.
    const auto due = [&](int32_t at) {
      // With start 0, spacing 50 and range 60-160, the candidates are 60, 100 and 150.
      return at >= first && at <= last && (at == first || folder.OnSpacing(at)) &&
             !CheckpointFile::Matches(folder.PathOf(at), identity);
    };
    // One past the range stands for "nothing missing"; the loop stops at the first frame that is
    // due.
    int32_t missing = last + 1;
    for (int32_t at = first; at <= last && missing > last; ++at) {
      if (due(at)) missing = at;
    }
    Renderer renderer(scene, host);
    if (!renderer.Prepare()) {
      Error(options_.scenePath + ": cannot build the background");
      return kFailure;
    }
    int64_t written = 0, bytes = 0;
    const auto started = std::chrono::steady_clock::now();
    int32_t began = missing;
    if (missing <= last) {
      auto origin = std::make_unique<Checkpoint>();
      std::vector<std::string> refusals;
      const bool found = folder.Latest(missing, origin.get(), &refusals);
      // Refused checkpoints are reported but do not fail the job.
      for (const std::string& refusal : refusals) Error(refusal);
      Seeker seeker(scene, host, renderer);
      Scout scout(seeker);
      // The same test serves again during the walk, so matching checkpoints that lie beyond the
      // first missing one are not rewritten.
      const Scout::Wants wants = due;
      const Scout::Take take = [&](Checkpoint&& checkpoint) {
        if (!folder.Write(checkpoint, &why)) {
          Error(why);
          return false;
        }
        ++written;
        bytes += static_cast<int64_t>(checkpoint.Bytes());
        return true;
      };
      if (!scout.Walk(found ? origin.get() : nullptr, last, wants, take)) {
        // "stopped" is not printed, since a failed write has already been reported by the take
        // callback.
        if (scout.Problem() != "stopped") Error(options_.scenePath + ": " + scout.Problem());
        status = kFailure;
      }
      // The walk may begin before the first missing frame; the summary counts from here, so 100 to
      // 399 gives 299 frames simulated.
      began = scout.Began();
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    char line[320];
    if (missing > last) {
      summary = "motes: every checkpoint of frames " + std::to_string(first) + "-" + std::to_string(last) + " is in " +
                options_.checkpoints + " already\n";
    } else {
      std::snprintf(line, sizeof line,
                    "motes: scouted frames %" PRId32 "-%" PRId32 " in %.2f s: %" PRId64
                    " frames simulated from frame %" PRId32 ", the layers below an edge map drawn in %" PRId64
                    " of them; %" PRId64 " checkpoints written into %s (%.1f MB)\n",
                    first, last, took.count(), int64_t{last} - began, began, renderer.ReplayFramesDrawn(), written,
                    options_.checkpoints.c_str(), static_cast<double>(bytes) / 1e6);
      summary = line;
    }
  }
  std::string balance;
  if (!host.CheckBalance(&balance)) {
    Error(options_.scenePath + ": " + balance);
    // An earlier failure keeps its own status.
    if (status == kOk) status = kFailure;
  }
  if (status == kOk) std::fputs(summary.c_str(), out_);
  return status;
}

}  // namespace motes::host
