// One thread's share of a render: a set of the scene's objects of its own,
// with host services of its own (frame buffer, random stream, image
// account) over the render's shared decoded images, and a Renderer. It
// makes the frames it is given, in rising order but not necessarily one
// after another: from a checkpoint restored, from an exact seek, or by
// replaying the frames between, so every frame has exactly the bytes of a
// render in order. Each frame is encoded and written on the spot: its PNG
// file (through an OutputFile, so the name holds the whole frame or
// nothing), its preview picture when the preview samples it, its cell of
// the contact sheet.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "host/render/frame_metadata.h"
#include "host/render/frame_window.h"
#include "host/render/renderer.h"
#include "host/render/seeker.h"
#include "host/scene/module_loader.h"
#include "host/scene/render_host.h"
#include "host/scene/scene.h"

namespace motes::host {

class SequenceOutputs;

// What every worker makes of its frames.
struct FrameOutput {
  std::string scenePath;  // for messages
  // The file a frame is written to, for messages.
  std::function<std::string(int32_t frame)> fileOf;
  int pngCompression = 2;
  // What each frame's file says about it (its number filled in per frame).
  FrameMetadata metadata;
  // Whether frames are encoded as PNG files (not with --no-frames).
  bool files = true;
  // The files go to standard output (-o -), in frame order: each worker
  // keeps its frame's PNG in the EncodedFrame for the writer instead of
  // writing it.
  bool toStandardOutput = false;
  // When not null, every frame is sampled for the sheet, the preview and
  // the video (safe from any thread).
  SequenceOutputs* sequence = nullptr;
};

class RenderWorker {
 public:
  // A worker over objects loaded already (the render's first scene, which
  // the caller keeps, with its host).
  RenderWorker(const Scene& scene, RenderHost& host, const FrameOutput& output);
  // A worker with objects of its own, loaded by Load.
  RenderWorker(const ModuleLoader& module, DecodedImageCache& images, const FrameOutput& output);
  // Its own objects go before its own host.
  ~RenderWorker();
  RenderWorker(const RenderWorker&) = delete;
  RenderWorker& operator=(const RenderWorker&) = delete;

  // Loads its own copy of `model`'s objects from the same text (and seed).
  // False with a reason.
  bool Load(const Scene& model, std::string* error);
  // Builds the background; false when the frame cannot be made.
  bool Prepare();
  // Seeks to `frame` (reporting to `progress`) and captures where the
  // objects then stand, for the other workers to start from. False when
  // they cannot be captured (the worker stands at the frame anyway).
  bool SeekAndCapture(int32_t frame, const Renderer::Progress& progress, Checkpoint* checkpoint);
  // Brings the objects to a checkpoint another worker captured. False when
  // they refuse it: the first frame then seeks from the start.
  bool StartFrom(const Checkpoint& checkpoint);
  // Brings the objects to just before `frame` without a checkpoint handed
  // over: on from where they stand when that is not past it, else from
  // `origin` (a checkpoint from disk, when given and not past the frame),
  // else from the scene's start; the replay reports to `progress`. True
  // when it began at the origin.
  bool SeekFrom(const Checkpoint* origin, int32_t frame, const Renderer::Progress& progress);
  // Whether the objects stand just before `frame`.
  bool StandsAt(int32_t frame) const {
    return seeker_ != nullptr && seeker_->PositionKnown() && seeker_->Position() == frame;
  }
  // Renders the frame (replaying up to it from where the objects stand,
  // reporting to `seekProgress`), encodes it and writes its file. A frame
  // that cannot be made comes back failed with the message.
  EncodedFrame Make(int32_t frame, const Renderer::Progress& seekProgress);
  // A frame complete on disk already, read back for the sheet and the
  // preview instead of rendered (its file is left as it is). False when
  // the file is not a frame of this render's size: render it instead.
  bool ReadBack(int32_t frame, EncodedFrame* out);
  // Destroys its own objects and checks its own image account: false with
  // the problem. A worker over the render's first scene keeps its renderer
  // (for the cut warnings) and has nothing else to do.
  bool Finish(std::string* problem);

  // Null when Load failed.
  Renderer* GetRenderer() { return renderer_.get(); }
  Seeker* GetSeeker() { return seeker_.get(); }

 private:
  void MakeInto(int32_t frame, const Renderer::Progress& seekProgress, EncodedFrame* out);
  // The sheet's cell, the preview's and the video's pictures of a frame
  // made or read.
  bool Sample(int32_t frame, const Bitmap& image, EncodedFrame* out) const;

  const FrameOutput& output_;
  const ModuleLoader* module_ = nullptr;
  std::unique_ptr<RenderHost> ownHost_;
  std::unique_ptr<Scene> ownScene_;
  const Scene* scene_ = nullptr;
  RenderHost* host_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  // From where the objects stand when the frame is ahead (always, after the
  // first), else from the start.
  std::unique_ptr<Seeker> seeker_;
  // Failed image loads before the first frame (loading reports its own).
  std::size_t failuresBefore_ = 0;
};

}  // namespace motes::host
