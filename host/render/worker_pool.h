// The threads of one render, one per RenderWorker. Each thread claims the
// next frame nobody has claimed, waits until the window has room for it,
// makes it (seeking forward from its own last frame) and hands it to the
// window, until the range is done or the window is stopped. Frames are
// claimed in rising order, so the frame the writer waits for is always
// being made by a thread that is not waiting for room.
//
// The first worker seeks to the first frame of the range and captures the
// state its objects then stand in (a checkpoint: every effect's snapshot
// and the random stream); the others restore it into their own objects
// instead of seeking themselves, so the preroll and the frames before the
// range are simulated once, not once per worker. When the state cannot be
// captured or restored, each worker seeks on its own: slower, the same
// bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/render/checkpoint.h"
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
  // Frames replayed so far by the worker seeking to the first frame of the
  // range (the one the render waits for first).
  int64_t FirstFrameReplay() const;
  // Waits for every thread (stop the window first to end early), then
  // destroys the workers' own objects. Problems() names what went wrong in
  // their image accounts or outside any frame; CutWarnings() the effects
  // that left sprites out of frames, over all workers.
  void Join();
  const std::vector<std::string>& Problems() const { return problems_; }
  const std::vector<std::string>& CutWarnings() const { return cutWarnings_; }
  std::size_t Size() const { return slots_.size(); }
  // Workers that began from the first worker's captured state.
  int32_t StartedFromFirst() const { return startedFromFirst_.load(); }

 private:
  struct Slot {
    std::unique_ptr<RenderWorker> worker;
    bool loads = false;
    std::atomic<int64_t> replayed{0};
    std::string problem;  // written by the slot's thread, read after Join
  };

  // The state before the first frame, from the first worker to the others.
  struct FirstState {
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;     // the first worker has captured it, or given up
    bool usable = false;   // `checkpoint` holds it
    Checkpoint checkpoint;
    std::size_t waiting = 0;  // workers that have not taken it yet
  };

  void Run(Slot& slot, const Scene& model);
  void Work(Slot& slot, const Scene& model);
  // The first worker: seek, capture, hand over.
  void SeekForAll(Slot& slot);
  // The others: the captured state restored into their objects, when there
  // is one (false when the window stopped meanwhile).
  bool StartFromFirst(Slot& slot, bool loaded);
  void Settle(bool usable, Checkpoint checkpoint);

  FrameWindow& window_;
  const int32_t first_;
  const int32_t last_;
  const std::string scenePath_;
  std::atomic<int64_t> nextClaim_;
  // The slot that claimed the first frame, once one has.
  std::atomic<const Slot*> firstClaimer_{nullptr};
  std::atomic<int32_t> startedFromFirst_{0};
  std::vector<std::unique_ptr<Slot>> slots_;
  std::vector<std::thread> threads_;
  FirstState start_;
  std::vector<std::string> problems_;
  std::vector<std::string> cutWarnings_;
  bool joined_ = false;
};

}  // namespace motes::host
