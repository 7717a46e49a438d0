// The threads of one render, one per RenderWorker. Each thread claims the
// next frame nobody has claimed, waits until the window has room for it,
// makes it (seeking forward from its own last frame) and hands it to the
// window, until the range is done or the window is stopped. Frames are
// claimed in rising order, so the frame the writer waits for is always
// being made by a thread that is not waiting for room.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/render/frame_window.h"
#include "host/render/render_worker.h"

namespace motes::host {

class WorkerPool {
 public:
  WorkerPool(FrameWindow& window, int32_t first, int32_t last, std::string scenePath);
  // Waits for the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // A worker ready to render, or (`loads`) one that first loads its copy of
  // the model scene and prepares it on its own thread.
  void Add(std::unique_ptr<RenderWorker> worker, bool loads);
  // One thread per worker from now on.
  void Start(const Scene& model);
  // Frames the slowest worker still seeking to its first frame has
  // replayed; INT64_MAX once every worker is past its first seek.
  int64_t SlowestReplay() const;
  // Waits for every thread (stop the window first to end early), then
  // destroys the workers' own objects. Problems() names what went wrong in
  // their image accounts or outside any frame; CutWarnings() the effects
  // that left sprites out of frames, over all workers.
  void Join();
  const std::vector<std::string>& Problems() const { return problems_; }
  const std::vector<std::string>& CutWarnings() const { return cutWarnings_; }
  std::size_t Size() const { return slots_.size(); }

 private:
  struct Slot {
    std::unique_ptr<RenderWorker> worker;
    bool loads = false;
    std::atomic<int64_t> replayed{0};
    std::atomic<bool> sought{false};
    std::string problem;  // written by the slot's thread, read after Join
  };

  void Run(Slot& slot, const Scene& model);
  void Work(Slot& slot, const Scene& model);

  FrameWindow& window_;
  const int32_t last_;
  const std::string scenePath_;
  std::atomic<int64_t> nextClaim_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  std::vector<std::string> problems_;
  std::vector<std::string> cutWarnings_;
  bool joined_ = false;
};

}  // namespace motes::host
