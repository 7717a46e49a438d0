/*
 * Produces single frames of a scene: seeks the simulation, renders, encodes to PNG, writes the
 * file or hands the bytes back, and samples the picture for the sequence outputs. A worker either
 * borrows a scene and host that exist already, or owns its host and must go through Load before it
 * can seek or render. Problems with a frame travel in its EncodedFrame. Finish ends an owning
 * worker by tearing down its scene and checking the host's balance.
 */
#include "host/render/render_worker.h"

#include <new>
#include <vector>

#include "host/io/png_io.h"
#include "host/render/sequence_outputs.h"

namespace motes::host {

RenderWorker::RenderWorker(const Scene& scene, RenderHost& host, const FrameOutput& output)
    : output_(output), scene_(&scene), host_(&host), renderer_(std::make_unique<Renderer>(scene, host)) {
  seeker_ = std::make_unique<Seeker>(scene, host, *renderer_);
  failuresBefore_ = host.FailedLoadCount();
}

RenderWorker::RenderWorker(const ModuleLoader& module, DecodedImageCache& images, const FrameOutput& output)
    : output_(output), module_(&module), ownHost_(std::make_unique<RenderHost>(images)), host_(ownHost_.get()) {}

// Dependents go first: the seeker was built on the renderer, and both on the scene and host.
RenderWorker::~RenderWorker() {
  seeker_.reset();
  renderer_.reset();
  ownScene_.reset();
  ownHost_.reset();
}

bool RenderWorker::Load(const Scene& model, std::string* error) {
  if (module_ == nullptr || ownHost_ == nullptr) {
    *error = "this worker renders objects loaded already";
    return false;
  }
  ownScene_ = std::make_unique<Scene>(*module_, *ownHost_);
  Diagnostic problem;
  if (!ownScene_->LoadText(model.Text(), output_.scenePath, &problem)) {
    *error = problem.Format();
    return false;
  }
  // The command line may have replaced the document's seed.
  if (ownScene_->Settings().seed != model.Settings().seed) ownScene_->OverrideSeed(model.Settings().seed);
  scene_ = ownScene_.get();
  renderer_ = std::make_unique<Renderer>(*scene_, *host_);
  seeker_ = std::make_unique<Seeker>(*scene_, *host_, *renderer_);
  // Taken after loading, so that only image failures from here on count against a frame.
  failuresBefore_ = host_->FailedLoadCount();
  return true;
}

bool RenderWorker::Prepare() { return renderer_ != nullptr && renderer_->Prepare(); }

bool RenderWorker::SeekAndCapture(int32_t frame, const Renderer::Progress& progress, Checkpoint* checkpoint) {
  seeker_->SeekTo(frame, progress);
  return seeker_->Capture(checkpoint);
}

bool RenderWorker::StartFrom(const Checkpoint& checkpoint) {
  if (seeker_->Restore(checkpoint)) return true;
  seeker_->Invalidate();
  return false;
}

bool RenderWorker::SeekFrom(const Checkpoint* origin, int32_t frame, const Renderer::Progress& progress) {
  const bool goOn = seeker_->PositionKnown() && seeker_->Position() <= frame;
  // Restores only where that shortens the replay. For frame 100 and an origin at 60, a seeker at
  // 40 restores, one at 80 goes on from there, and one at 120 is past the frame, so it restores.
  const bool closer = origin != nullptr && origin->frame <= frame && (!goOn || seeker_->Position() < origin->frame);
  // A refused origin leaves the position unknown: the seek begins at the
  // scene's start.
  const bool restored = closer && StartFrom(*origin);
  seeker_->SeekTo(frame, progress);
  return restored;
}

EncodedFrame RenderWorker::Make(int32_t frame, const Renderer::Progress& seekProgress) {
  EncodedFrame out;
  out.frame = frame;
  try {
    MakeInto(frame, seekProgress, &out);
  } catch (const std::bad_alloc&) {
    out.failed = true;
    out.problem = output_.scenePath + ": frame " + std::to_string(frame) + ": out of memory";
  }
  return out;
}

void RenderWorker::MakeInto(int32_t frame, const Renderer::Progress& seekProgress, EncodedFrame* out) {
  seeker_->SeekTo(frame, seekProgress);
  out->sought = std::chrono::steady_clock::now();
  seeker_->Render(frame);
  out->liveCount = renderer_->LiveCount();
  // The baseline is not moved on, so after one failed load each later frame made here fails too,
  // naming that same first image.
  if (host_->FailedLoadCount() > failuresBefore_) {
    const RenderHost::FailedLoad& failed = host_->FailedLoads()[failuresBefore_];
    out->failed = true;
    out->problem = output_.scenePath + ": frame " + std::to_string(frame) + ": image '" + failed.name + "'" +
                   (failed.path.empty() ? std::string() : " (" + failed.path + ")") + ": " + failed.reason;
    return;
  }
  const Bitmap& image = host_->Frame();
  std::string why;
  std::vector<uint8_t> png;
  const std::string file = output_.fileOf(frame);
  FrameMetadata metadata = output_.metadata;
  metadata.frame = frame;
  // The steps short-circuit, so `why` belongs to the one that failed. For standard output the file
  // write is skipped and the bytes leave in out->png.
  if (output_.files && (!PngIo::Encode(image, output_.pngCompression, metadata.ToPng(), &png, &why) ||
                        (!output_.toStandardOutput && !PngIo::WriteEncoded(file, png, &why, &out->notice)))) {
    out->failed = true;
    out->problem = file + ": " + why;
    return;
  }
  if (output_.toStandardOutput) out->png = std::move(png);
  Sample(frame, image, out);
}

bool RenderWorker::Sample(int32_t frame, const Bitmap& image, EncodedFrame* out) const {
  if (output_.sequence == nullptr || output_.sequence->Sample(frame, image, out)) return true;
  out->failed = true;
  return false;
}

// False means the file is unreadable or differs in size from the host's frame. True can still come
// with out->failed set, when sampling fails or memory runs out.
bool RenderWorker::ReadBack(int32_t frame, EncodedFrame* out) {
  out->frame = frame;
  Bitmap image;
  std::string why;
  try {
    if (!PngIo::Read(output_.fileOf(frame), &image, &why) || image.GetWidth() != host_->Frame().GetWidth() ||
        image.GetHeight() != host_->Frame().GetHeight()) {
      return false;
    }
    Sample(frame, image, out);
  } catch (const std::bad_alloc&) {
    out->failed = true;
    out->problem = output_.scenePath + ": frame " + std::to_string(frame) + ": out of memory";
  }
  return true;
}

// The balance is taken with the owned scene already destroyed, and the worker cannot render
// afterwards. A borrowed scene is left alone and reports success.
bool RenderWorker::Finish(std::string* problem) {
  if (ownScene_ == nullptr) return true;
  seeker_.reset();
  renderer_.reset();
  ownScene_.reset();
  return ownHost_->CheckBalance(problem);
}

}  // namespace motes::host
