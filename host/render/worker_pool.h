// The threads of one render. The range is cut into blocks of a few frames;
// each worker thread claims the next block nobody has claimed, brings its
// objects to the block's first frame, and makes the block's frames one
// after another, handing each to the window, until the range is done or
// the window is stopped.
//
// The objects reach a block's first frame from a checkpoint a scout
// captured there: one more thread, over the render's first scene, that
// replays the scene ahead of the workers (simulation only, and the layers
// below an edge map where one is read) and hands over a checkpoint at
// every block's start. So the frames before the range and the preroll are
// simulated once, and no worker replays the frames the others render: a
// worker's time goes into its own frames. The scout also writes the
// checkpoints due on disk (--checkpoints). Without a scout (one worker,
// nothing to write) the worker seeks on its own. When a checkpoint cannot
// be captured or restored, the worker seeks on its own: slower, the same
// bytes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/render/checkpoint.h"
#include "host/render/checkpoint_folder.h"
#include "host/render/frame_window.h"
#include "host/render/render_worker.h"
#include "host/render/scout.h"

namespace motes::host {

// What the render does with one frame of its range.
enum class FrameTask : uint8_t {
  kRender,    // render it and write its file
  kReadBack,  // complete on disk: read it back for the sheet and the preview
  kSkip,      // complete on disk and not sampled: nothing
};

struct PoolPlan {
  // Frames per block: a worker restores a checkpoint once per block, the
  // scout captures one. Chosen by measurement (all-effects on 8 workers,
  // the machine shared: least of 3 with blocks of 1, 2, 4 and 8 frames:
  // 0.35, 0.28, 0.29 and 0.46 s): a capture every frame lengthens the
  // scout's pass, which the workers wait on; long blocks leave workers idle
  // at the end of a range.
  static constexpr int32_t kDefaultBlock = 2;
  // Checkpoints the scout may have captured and no worker taken yet, in
  // bytes (it waits past this, keeping at least one).
  static constexpr std::size_t kHandOverBudget = std::size_t{1} << 30;

  int32_t first = 0;
  int32_t last = 0;
  int32_t block = kDefaultBlock;
  // One per frame of the range; empty renders every frame.
  std::vector<FrameTask> tasks;
  // A checkpoint from disk at or before the first frame to begin from.
  const Checkpoint* origin = nullptr;
  // The checkpoints due on disk on the way are written there (by the
  // scout), up to the state before `last` + 1 when the scene goes on.
  const CheckpointFolder* disk = nullptr;
  int32_t sceneEnd = 0;
};

class WorkerPool {
 public:
  WorkerPool(FrameWindow& window, PoolPlan plan, std::string scenePath);
  // Waits for the threads.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // The scout's objects (the render's first scene, prepared). Without one,
  // each worker seeks on its own.
  void SetScout(std::unique_ptr<RenderWorker> scout);
  // A worker ready to render, or (`loads`) one that first loads its copy of
  // the model scene and prepares it on its own thread.
  void Add(std::unique_ptr<RenderWorker> worker, bool loads);
  // One thread per worker (and the scout's) from now on.
  void Start(const Scene& model);
  // Frames replayed so far toward the first frame of the range (by the
  // scout, or the worker that renders it), for the progress bar.
  int64_t FirstFrameReplay() const;
  // Waits for every thread (stop the window first to end early), then
  // destroys the workers' own objects. Problems() names what went wrong in
  // their image accounts or outside any frame; CutWarnings() the effects
  // that left sprites out of frames, over all workers; Warnings() what the
  // scout met (a checkpoint that could not be written).
  void Join();
  const std::vector<std::string>& Problems() const { return problems_; }
  const std::vector<std::string>& CutWarnings() const { return cutWarnings_; }
  const std::vector<std::string>& Warnings() const { return warnings_; }
  std::size_t Size() const { return slots_.size(); }
  // Blocks whose workers began from a checkpoint the scout handed over.
  int32_t Restored() const { return restored_.load(); }
  // Checkpoints written to disk.
  int64_t Written() const { return written_; }
  // Frames the workers replayed (not rendered) to reach their frames, over
  // all workers; after Join.
  int64_t WorkerReplays() const { return workerReplays_; }
  // Whether the walk (scout or first worker) began at the origin.
  bool StartedFromOrigin() const { return fromOrigin_.load(); }

 private:
  struct Slot {
    std::unique_ptr<RenderWorker> worker;
    bool loads = false;
    std::atomic<int64_t> replayed{0};
    std::string problem;  // written by the slot's thread, read after Join
  };

  struct Block {
    int32_t first;
    int32_t last;
    bool needsState;  // some frame of it is rendered
  };

  // Checkpoints from the scout to the workers, by frame.
  struct HandOver {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int32_t, Checkpoint> waiting;
    std::size_t bytes = 0;
    // Restored already: their buffers serve the scout's next captures.
    std::vector<Checkpoint> spares;
    bool ended = false;  // the scout gives no more
  };

  void Run(Slot& slot, const Scene& model);
  void Work(Slot& slot, const Scene& model);
  void Scouting();
  // Hands a checkpoint over, waiting while the budget is full; false when
  // the window stopped meanwhile.
  bool Offer(Checkpoint&& checkpoint);
  // The checkpoint of `frame` the scout captured, waiting for it; false
  // when none will come.
  bool TakeHandOver(int32_t frame, Checkpoint* checkpoint);
  void EndHandOver();
  // A checkpoint restored already, for the scout to capture into.
  void Recycle(Checkpoint&& checkpoint);
  // Brings the slot's objects before the block's first frame.
  void Reach(Slot& slot, const Block& block);
  FrameTask TaskOf(int32_t frame) const;

  FrameWindow& window_;
  const PoolPlan plan_;
  const std::string scenePath_;
  std::vector<Block> blocks_;
  // Blocks whose first frame the scout hands over.
  std::vector<bool> handedOver_;
  std::atomic<std::size_t> nextBlock_{0};
  // The slot whose block holds the first frame, once one has claimed it.
  std::atomic<const Slot*> firstClaimer_{nullptr};
  std::atomic<int32_t> restored_{0};
  std::atomic<bool> fromOrigin_{false};
  std::vector<std::unique_ptr<Slot>> slots_;
  std::unique_ptr<RenderWorker> scoutWorker_;
  std::unique_ptr<Scout> scout_;
  std::thread scoutThread_;
  std::vector<std::thread> threads_;
  HandOver handOver_;
  int64_t written_ = 0;  // by the scout thread, read after Join
  int64_t workerReplays_ = 0;
  std::vector<std::string> problems_;
  std::vector<std::string> cutWarnings_;
  std::vector<std::string> warnings_;  // by the scout thread, read after Join
  bool joined_ = false;
};

}  // namespace motes::host
