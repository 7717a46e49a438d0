/*
 * Joins the numbered PNG frames in a folder into the sequence outputs without rendering them
 * again. Run locks the folder, lets FindFrames settle an unbroken list of frame numbers, and
 * decodes the first frame to fix size, rate, alpha and aspect for the rest. Worker threads then
 * read, check and sample the other frames in any order, while the calling thread takes them from a
 * FrameWindow strictly by number and passes them to SequenceOutputs. Failures travel through the
 * same window as frames, so the one reported is the lowest numbered.
 */
#include "host/render/assemble_job.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "host/io/output_folder_lock.h"
#include "host/render/earlier_frames.h"
#include "host/render/render_job.h"
#include "host/render/sequence_outputs.h"

namespace motes::host {
namespace {

// How long the writing thread waits for the next frame before it looks
// again whether the window has stopped.
constexpr std::chrono::milliseconds kPollInterval{200};

}  // namespace

void AssembleJob::Error(const std::string& text) const { std::fprintf(err_, "motes: %s\n", text.c_str()); }

// Leaves `frames` as a run of consecutive numbers, or reports why it can't. Run relies on that: it
// keeps only the first and last and counts through everything between. Both checks need the found
// list in ascending order.
int AssembleJob::FindFrames(const FramePattern& pattern, std::vector<int32_t>* frames) const {
  *frames = EarlierFrames::Find(Folder(), pattern);
  if (options_.hasRange) {
    std::vector<int32_t> missing;
    // One merge pass over both sequences, since `at` never moves back. With files 1, 3, 4, 6 and
    // the range 3-6, `at` skips 1, matches 3 and 4, stops on 6 when f is 5, so 5 is missing, then
    // matches 6.
    for (int32_t f = options_.first, at = 0; f <= options_.last; ++f) {
      while (at < static_cast<int32_t>(frames->size()) && (*frames)[at] < f) ++at;
      if (at == static_cast<int32_t>(frames->size()) || (*frames)[at] != f) missing.push_back(f);
    }
    if (!missing.empty()) {
      Error(Folder() + ": frames " + EarlierFrames::Ranges(missing) + " of " + std::to_string(options_.first) + "-" +
            std::to_string(options_.last) + " are missing (" + pattern.Name(missing.front()) + ")");
      return kBadInput;
    }
    // Files outside the range are dropped here, so the gap check below passes.
    frames->clear();
    for (int32_t f = options_.first; f <= options_.last; ++f) frames->push_back(f);
  }
  // A range whose last frame is below its first misses nothing above and ends up here with an
  // empty list.
  if (frames->empty()) {
    Error(Folder() + ": no frames named like " + pattern.Name(0) + " to assemble");
    return kBadInput;
  }
  const int32_t first = frames->front(), last = frames->back();
  // Without gaps the count equals the span: 1, 2, 5 is three frames over a span of five, so 3 and
  // 4 are reported. The subtraction is 64-bit so that it can't overflow.
  if (static_cast<int64_t>(frames->size()) != int64_t{last} - first + 1) {
    std::vector<int32_t> gaps;
    for (std::size_t i = 1; i < frames->size(); ++i) {
      for (int32_t f = (*frames)[i - 1] + 1; f < (*frames)[i]; ++f) gaps.push_back(f);
    }
    Error(Folder() + ": frames " + EarlierFrames::Ranges(gaps) + " are missing between " + std::to_string(first) +
          " and " + std::to_string(last) + " (--frames A-B assembles a part)");
    return kBadInput;
  }
  return kOk;
}

std::string AssembleJob::FileOf(const FramePattern& pattern, int32_t frame) const {
  return (std::filesystem::path(Folder()) / pattern.Name(frame)).string();
}

// On failure `out` carries the reason and is marked foreign, which Run turns into kBadInput
// instead of kFailure.
bool AssembleJob::ReadFrame(const FramePattern& pattern, int32_t frame, Bitmap* image, FrameMetadata* metadata,
                            EncodedFrame* out) const {
  out->frame = frame;
  const std::string file = FileOf(pattern, frame);
  PngMetadata png;
  std::string why;
  if (!PngIo::Read(file, image, &why, &png) || !FrameMetadata::FromPng(png, metadata, &why)) {
    out->problem = file + ": " + why;
  } else if (metadata->frame != frame) {
    // The number stored in the file must agree with its name, so a renamed or copied frame is not
    // assembled in the wrong place.
    out->problem = file + ": holds frame " + std::to_string(metadata->frame) + ", not " + std::to_string(frame);
  } else {
    return true;
  }
  out->failed = true;
  out->foreign = true;
  return false;
}

int AssembleJob::Run() {
  namespace fs = std::filesystem;
  FramePattern pattern;
  std::string why;
  if (!pattern.Set(options_.pattern, &why)) {
    Error(why);
    return kBadInput;
  }
  std::error_code ec;
  if (!fs::is_directory(fs::path(Folder()), ec)) {
    Error(Folder() + ": no such folder");
    return kBadInput;
  }
  // No render may write frames while they are read.
  OutputFolderLock lock;
  if (!lock.Acquire(Folder(), "pid " + std::to_string(::getpid()) + ": motes assemble " + Folder(), &why)) {
    Error(Folder() + ": " + why);
    return kFailure;
  }
  // Done only once the lock is held, when no render can still be writing a temporary.
  lock.RemoveStaleTemporaries();
  std::vector<int32_t> frames;
  if (const int status = FindFrames(pattern, &frames); status != kOk) return status;
  const int32_t first = frames.front(), last = frames.back();
  const int64_t total = int64_t{last} - first + 1;

  // The first frame names the render: its size and what its chunks say.
  // Every other frame must be of the same render.
  Bitmap image;
  FrameMetadata reference;
  EncodedFrame made;
  if (!ReadFrame(pattern, first, &image, &reference, &made)) {
    Error(made.problem);
    return kBadInput;
  }
  const int32_t width = image.GetWidth(), height = image.GetHeight();
  SequenceOutputs::Settings wanted = options_.outputs;
  wanted.first = first;
  wanted.last = last;
  wanted.frames.width = width;
  wanted.frames.height = height;
  wanted.frames.frameRate = reference.frameRate;
  wanted.frames.pixelAspect = reference.pixelAspect;
  wanted.frames.transparent = reference.transparent;
  SequenceOutputs sequence;
  const auto report = [this](const std::string& message) { Error(message); };
  if (!sequence.Begin(wanted, report)) return kFailure;

  const int32_t jobs = options_.jobs > 0 ? std::min(options_.jobs, RenderJob::kMaxJobs) : RenderJob::DefaultJobs();
  // The first frame is already decoded, so at most total - 1 threads have work: 8 jobs for 3
  // frames start 2, and a single frame starts none.
  const auto workers = static_cast<int32_t>(std::min<int64_t>(jobs, total - 1));
  // Each waiting frame holds its video picture (a whole frame) and its
  // preview picture: two per thread and two more let every thread work
  // while the slowest frame is awaited.
  FrameWindow window(first, last, 2 * workers + 2);
  if (!sequence.Sample(first, image, &made)) {
    Error(made.problem);
    return kFailure;
  }
  window.Put(std::move(made));
  image = Bitmap();

  // Each fetch_add hands a number to exactly one thread. A false WaitForRoom ends the thread.
  std::atomic<int32_t> next{first + 1};
  const auto decode = [&] {
    Bitmap pixels;
    for (int32_t f; (f = next.fetch_add(1)) <= last && window.WaitForRoom(f);) {
      EncodedFrame out;
      try {
        FrameMetadata meta;
        if (ReadFrame(pattern, f, &pixels, &meta, &out)) {
          // Values must match exactly; the scene name is not compared.
          if (pixels.GetWidth() != width || pixels.GetHeight() != height || meta.frameRate != reference.frameRate ||
              meta.start != reference.start || meta.end != reference.end || meta.transparent != reference.transparent ||
              meta.pixelAspect != reference.pixelAspect) {
            out.failed = out.foreign = true;
            out.problem = FileOf(pattern, f) + ": not of the same render as " + pattern.Name(first) +
                          " (its size, frame rate, scene frames, alpha or pixel aspect differ)";
          } else if (!sequence.Sample(f, pixels, &out)) {
            out.failed = true;
          }
        }
      } catch (const std::bad_alloc&) {
        // A failed frame still has to reach the window under its number, or the writing loop would
        // poll for it forever.
        out = EncodedFrame();
        out.frame = f;
        out.failed = true;
        out.problem = Folder() + ": frame " + std::to_string(f) + ": out of memory";
      }
      // Read before the move below empties `out`.
      const bool failed = out.failed;
      window.Put(std::move(out));
      // The writer stops at the first failure in frame order; the frames
      // after this one are not needed.
      if (failed) break;
    }
  };
  std::vector<std::thread> threads;
  for (int32_t w = 0; w < workers; ++w) threads.emplace_back(decode);

  int status = kOk;
  for (int32_t f = first; f <= last;) {
    // A timeout leaves f unchanged, so the same frame is awaited again.
    if (!window.TakeNext(&made, kPollInterval)) continue;
    ++f;
    if (made.failed) {
      Error(made.problem);
      status = made.foreign ? kBadInput : kFailure;
      break;
    }
    if (!sequence.Take(&made, &why)) {
      Error(why);
      status = kFailure;
      break;
    }
  }
  // Stop comes before the joins, because after an early break threads may still be waiting for
  // room that nobody will make.
  window.Stop();
  for (std::thread& thread : threads) thread.join();
  if (status != kOk) return status;

  if (!sequence.Finish(report)) return kFailure;
  std::string summary = "motes: assembled " + std::to_string(total) + " frame" + (total == 1 ? "" : "s") + " (" +
                        std::to_string(first) + "-" + std::to_string(last) + ") of " +
                        (reference.scene.empty() ? std::string("a scene") : reference.scene) + " at " +
                        std::to_string(reference.frameRate) + " fps\n";
  for (const RenderSummary::Output& file : sequence.Outputs()) summary += RenderSummary::FileLine(file);
  std::fputs(summary.c_str(), out_);
  return kOk;
}

}  // namespace motes::host
