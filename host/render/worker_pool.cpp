/*
 * Makes a range of frames on several threads that claim blocks from one atomic counter, while an
 * optional scout thread walks the scene ahead and passes checkpoints through a mutex-guarded map.
 * SetScout and Add come before Start, which marks the blocks to hand over and spawns one thread
 * per slot; Join then gathers cuts, replay counts and problems. Finished frames leave through the
 * window, whose stopped state also ends the waits on both sides of the hand-over.
 */
#include "host/render/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <utility>

namespace motes::host {
namespace {

// How often a thread waiting for the scout or for room looks whether the
// render has been stopped.
constexpr std::chrono::milliseconds kPoll{50};

}  // namespace

WorkerPool::WorkerPool(FrameWindow& window, PoolPlan plan, std::string scenePath)
    : window_(window), plan_(std::move(plan)), scenePath_(std::move(scenePath)) {
  const int32_t size = std::max(plan_.block, 1);
  // Counted in 64 bits so that stepping past a `last` near the int32 limit cannot overflow. With
  // first 10, last 14 and block 2 the blocks are 10-11, 12-13 and 14-14.
  for (int64_t at = plan_.first; at <= plan_.last; at += size) {
    Block b;
    b.first = static_cast<int32_t>(at);
    b.last = static_cast<int32_t>(std::min<int64_t>(at + size - 1, plan_.last));
    b.needsState = false;
    for (int32_t f = b.first; f <= b.last && !b.needsState; ++f) b.needsState = TaskOf(f) == FrameTask::kRender;
    blocks_.push_back(b);
  }
}

WorkerPool::~WorkerPool() {
  // Stopped before joining, so that threads waiting on the hand-over leave at their next poll.
  window_.Stop();
  Join();
}

FrameTask WorkerPool::TaskOf(int32_t frame) const {
  if (plan_.tasks.empty()) return FrameTask::kRender;
  // The index is relative to the range: with first 100, frame 103 reads tasks[3].
  return plan_.tasks[static_cast<std::size_t>(frame - plan_.first)];
}

void WorkerPool::SetScout(std::unique_ptr<RenderWorker> scout) { scoutWorker_ = std::move(scout); }

void WorkerPool::Add(std::unique_ptr<RenderWorker> worker, bool loads) {
  // On the heap, because the threads and firstClaimer_ keep pointers to slots.
  auto slot = std::make_unique<Slot>();
  slot->worker = std::move(worker);
  slot->loads = loads;
  slots_.push_back(std::move(slot));
}

void WorkerPool::Start(const Scene& model) {
  // A block read back needs no state; one rendered needs it handed over.
  handedOver_.assign(blocks_.size(), false);
  // The table is complete before any thread starts and stays unchanged while they run, so scout
  // and workers read it without a lock.
  if (scoutWorker_ != nullptr) {
    for (std::size_t b = 0; b < blocks_.size(); ++b) handedOver_[b] = blocks_[b].needsState;
    scout_ = std::make_unique<Scout>(*scoutWorker_->GetSeeker());
    scoutThread_ = std::thread([this] { Scouting(); });
  }
  threads_.reserve(slots_.size());
  for (const std::unique_ptr<Slot>& slot : slots_) {
    // The model is captured by reference and must outlive the threads.
    threads_.emplace_back([this, s = slot.get(), &model] { Run(*s, model); });
  }
}

int64_t WorkerPool::FirstFrameReplay() const {
  // With a scout, the distance it has walked; otherwise the count of the slot that claimed the
  // first block, or 0 until one has.
  if (scout_ != nullptr) return std::max<int64_t>(0, int64_t{scout_->Position()} - scout_->Began());
  const Slot* slot = firstClaimer_.load();
  return slot != nullptr ? slot->replayed.load() : 0;
}

void WorkerPool::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  if (scoutThread_.joinable()) scoutThread_.join();
  // The results are gathered once: the destructor's call after an explicit Join adds nothing
  // twice.
  if (joined_) return;
  joined_ = true;
  // One renderer counts every worker's cut frames.
  Renderer* counter = nullptr;
  for (const std::unique_ptr<Slot>& slot : slots_) {
    Renderer* r = slot->worker->GetRenderer();
    if (r == nullptr) continue;
    if (counter == nullptr) {
      counter = r;
    } else {
      counter->AddCuts(*r);
    }
  }
  if (counter != nullptr) cutWarnings_ = counter->CutWarnings(scenePath_);
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (const Seeker* seeker = slot->worker->GetSeeker()) workerReplays_ += seeker->Stats().replayed;
  }
  for (const std::unique_ptr<Slot>& slot : slots_) {
    std::string problem;
    if (!slot->worker->Finish(&problem)) slot->problem = scenePath_ + ": " + problem;
    if (!slot->problem.empty()) problems_.push_back(slot->problem);
  }
}

bool WorkerPool::Offer(Checkpoint&& checkpoint) {
  std::unique_lock<std::mutex> lock(handOver_.mutex);
  const std::size_t bytes = checkpoint.Bytes();
  // An empty map lets any size through, so a checkpoint larger than the whole budget cannot block
  // the scout for ever. With 700 MiB waiting, one of 400 MiB has to wait, as 1100 exceeds 1024.
  while (!handOver_.waiting.empty() && handOver_.bytes + bytes > PoolPlan::kHandOverBudget) {
    if (window_.Stopped()) return false;
    // A timed wait, because stopping the window does not notify this condition variable.
    handOver_.changed.wait_for(lock, kPoll);
  }
  const int32_t frame = checkpoint.frame;
  handOver_.bytes += bytes;
  handOver_.waiting.emplace(frame, std::move(checkpoint));
  handOver_.changed.notify_all();
  return true;
}

bool WorkerPool::TakeHandOver(int32_t frame, Checkpoint* checkpoint) {
  std::unique_lock<std::mutex> lock(handOver_.mutex);
  for (;;) {
    auto it = handOver_.waiting.find(frame);
    if (it != handOver_.waiting.end()) {
      // Subtracted before the move, while the entry still reports the size Offer added.
      handOver_.bytes -= it->second.Bytes();
      *checkpoint = std::move(it->second);
      handOver_.waiting.erase(it);
      handOver_.changed.notify_all();
      return true;
    }
    // Checked after the map, so a checkpoint already handed over is still taken once the scout has
    // ended.
    if (handOver_.ended || window_.Stopped()) return false;
    handOver_.changed.wait_for(lock, kPoll);
  }
}

void WorkerPool::Recycle(Checkpoint&& checkpoint) {
  std::lock_guard<std::mutex> lock(handOver_.mutex);
  // As many as can be in use at once; more would only hold memory.
  if (handOver_.spares.size() <= slots_.size()) handOver_.spares.push_back(std::move(checkpoint));
}

void WorkerPool::EndHandOver() {
  std::lock_guard<std::mutex> lock(handOver_.mutex);
  handOver_.ended = true;
  handOver_.changed.notify_all();
}

void WorkerPool::Scouting() {
  const int32_t size = std::max(plan_.block, 1);
  const auto handsOver = [&](int32_t at) {
    const int64_t offset = int64_t{at} - plan_.first;
    // With first 10 and block 2, frame 14 has offset 4 and looks up block 2; frame 13 starts no
    // block and is turned down.
    return offset >= 0 && at <= plan_.last && offset % size == 0 &&
           handedOver_[static_cast<std::size_t>(offset / size)];
  };
  int32_t until = INT32_MIN;
  // Searched from the back: the walk need go no further than the last block start that is handed
  // over.
  for (std::size_t b = blocks_.size(); b-- > 0;) {
    if (handedOver_[b]) {
      until = blocks_[b].first;
      break;
    }
  }
  // On disk, the checkpoints passed on the way, up to the state after the
  // range (where the next range of the scene starts).
  const CheckpointFolder* disk = plan_.disk;
  // INT32_MIN loses to any real frame here, so a disk folder alone is enough to give the walk an
  // end. With last 99 and sceneEnd 250 it goes up to 100.
  if (disk != nullptr) until = std::max(until, std::min(plan_.last + 1, plan_.sceneEnd));
  try {
    if (until == INT32_MIN) {
      EndHandOver();
      return;
    }
    // Left by `wants` for `take` to read, so each capture must be taken before `wants` is asked
    // about another frame.
    bool toDisk = false, toWorkers = false;
    const Scout::Wants wants = [&](int32_t at) {
      toDisk = disk != nullptr && disk->Due(at);
      toWorkers = handsOver(at);
      return toDisk || toWorkers;
    };
    const Scout::Take take = [&](Checkpoint&& checkpoint) {
      if (toDisk) {
        std::string why;
        if (disk->Write(checkpoint, &why)) {
          ++written_;
        } else {
          // Told once; the render goes on without the rest on disk.
          warnings_.push_back("warning: " + why);
          disk = nullptr;
        }
      }
      // Comes after the disk write, because Offer moves the checkpoint away.
      if (toWorkers) return Offer(std::move(checkpoint));
      return !window_.Stopped();
    };
    const Scout::Spare spare = [this](Checkpoint* checkpoint) {
      std::lock_guard<std::mutex> lock(handOver_.mutex);
      if (handOver_.spares.empty()) return;
      *checkpoint = std::move(handOver_.spares.back());
      handOver_.spares.pop_back();
    };
    scout_->Walk(plan_.origin, until, wants, take, spare);
    fromOrigin_.store(scout_->StartedFromOrigin());
  } catch (const std::bad_alloc&) {
    // The workers seek on their own.
  }
  // Reached after a shortage too; otherwise workers would go on waiting in TakeHandOver for
  // checkpoints that will not come.
  EndHandOver();
}

void WorkerPool::Reach(Slot& slot, const Block& block) {
  RenderWorker& worker = *slot.worker;
  // `block` must be an element of blocks_ itself, not a copy, as its address gives the index.
  const std::size_t index = static_cast<std::size_t>(&block - blocks_.data());
  const Renderer::Progress progress = [&slot](int64_t done, int64_t) { slot.replayed.store(done); };
  if (handedOver_[index]) {
    Checkpoint checkpoint;
    // Taken even when the worker stands there already, so that it does
    // not stay in the budget.
    const bool taken = TakeHandOver(block.first, &checkpoint);
    const bool restored = taken && !worker.StandsAt(block.first) && worker.StartFrom(checkpoint);
    if (taken) Recycle(std::move(checkpoint));
    if (restored) ++restored_;
    if (worker.StandsAt(block.first)) return;
  }
  // Reached when nothing was handed over or the restore did not succeed.
  if (!worker.StandsAt(block.first) && worker.SeekFrom(plan_.origin, block.first, progress)) fromOrigin_.store(true);
}

void WorkerPool::Run(Slot& slot, const Scene& model) {
  try {
    Work(slot, model);
  } catch (...) {
    // Only allocation can throw here (frames catch their own): whatever
    // frame this thread held will not come, so the render ends.
    slot.problem = scenePath_ + ": a render worker ran out of memory";
    window_.Stop();
  }
}

void WorkerPool::Work(Slot& slot, const Scene& model) {
  std::string why;
  bool ready = true;
  if (slot.loads) {
    ready = slot.worker->Load(model, &why);
    if (ready && !slot.worker->Prepare()) {
      ready = false;
      why = scenePath_ + ": cannot build the background";
    }
  }
  const Renderer::Progress progress = [&slot](int64_t done, int64_t) { slot.replayed.store(done); };
  for (;;) {
    // Each thread gets a different index, so no block is made twice, and blocks are claimed in
    // ascending order.
    const std::size_t index = nextBlock_.fetch_add(1);
    if (index >= blocks_.size()) break;
    const Block& block = blocks_[index];
    if (block.first == plan_.first) firstClaimer_.store(&slot);
    // A failed load is reported only on claiming a block, since the window takes failures by
    // frame; a worker that finds no block left just ends.
    if (!ready) {
      // The copy loaded from the same text as the first: only a shortage
      // (memory, images) gets here, and it ends the render at this block.
      EncodedFrame failed;
      failed.frame = block.first;
      failed.failed = true;
      failed.problem = "a render worker cannot load its copy of the scene: " + why;
      window_.Put(std::move(failed));
      return;
    }
    if (block.needsState) Reach(slot, block);
    for (int32_t frame = block.first; frame <= block.last; ++frame) {
      if (!window_.WaitForRoom(frame)) return;
      const FrameTask task = TaskOf(frame);
      EncodedFrame made;
      made.frame = frame;
      // A skipped frame still goes to the window, carrying only its number. A read-back that
      // returns false falls through to rendering.
      if (task == FrameTask::kSkip || (task == FrameTask::kReadBack && slot.worker->ReadBack(frame, &made))) {
        const bool failed = made.failed;
        window_.Put(std::move(made));
        if (failed) return;
        continue;
      }
      // Frames read back or skipped can leave the objects behind: in block 20-21, if 20 was read
      // back, the worker may have to seek to 21.
      if (!slot.worker->StandsAt(frame) && slot.worker->SeekFrom(plan_.origin, frame, progress)) {
        fromOrigin_.store(true);
      }
      made = slot.worker->Make(frame, progress);
      const bool failed = made.failed;
      window_.Put(std::move(made));
      if (failed) return;
    }
  }
}

}  // namespace motes::host
