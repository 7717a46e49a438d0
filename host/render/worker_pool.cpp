#include "host/render/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <new>
#include <utility>

namespace motes::host {

WorkerPool::WorkerPool(FrameWindow& window, int32_t first, int32_t last, std::string scenePath)
    : window_(window), first_(first), last_(last), scenePath_(std::move(scenePath)), nextClaim_(first) {}

WorkerPool::~WorkerPool() {
  window_.Stop();
  Join();
}

void WorkerPool::Add(std::unique_ptr<RenderWorker> worker, bool loads) {
  auto slot = std::make_unique<Slot>();
  slot->worker = std::move(worker);
  slot->loads = loads;
  slots_.push_back(std::move(slot));
}

void WorkerPool::Start(const Scene& model) {
  start_.waiting = slots_.empty() ? 0 : slots_.size() - 1;
  threads_.reserve(slots_.size());
  for (const std::unique_ptr<Slot>& slot : slots_) {
    threads_.emplace_back([this, s = slot.get(), &model] { Run(*s, model); });
  }
}

int64_t WorkerPool::FirstFrameReplay() const {
  const Slot* slot = firstClaimer_.load();
  return slot != nullptr ? slot->replayed.load() : 0;
}

void WorkerPool::Join() {
  for (std::thread& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  if (joined_) return;
  joined_ = true;
  // The first worker's renderer counts every worker's cut frames.
  Renderer* first = slots_.empty() ? nullptr : slots_.front()->worker->GetRenderer();
  for (std::size_t i = 1; first != nullptr && i < slots_.size(); ++i) {
    if (const Renderer* other = slots_[i]->worker->GetRenderer()) first->AddCuts(*other);
  }
  if (first != nullptr) cutWarnings_ = first->CutWarnings(scenePath_);
  for (const std::unique_ptr<Slot>& slot : slots_) {
    std::string problem;
    if (!slot->worker->Finish(&problem)) slot->problem = scenePath_ + ": " + problem;
    if (!slot->problem.empty()) problems_.push_back(slot->problem);
  }
}

void WorkerPool::Settle(bool usable, Checkpoint checkpoint) {
  std::lock_guard<std::mutex> lock(start_.mutex);
  if (start_.done) return;
  start_.done = true;
  start_.usable = usable && start_.waiting > 0;
  if (start_.usable) start_.checkpoint = std::move(checkpoint);
  start_.settled.notify_all();
}

void WorkerPool::SeekForAll(Slot& slot) {
  firstClaimer_.store(&slot);
  Checkpoint checkpoint;
  bool captured = false;
  if (slots_.size() > 1) {
    const Renderer::Progress progress = [&slot](int64_t done, int64_t) { slot.replayed.store(done); };
    try {
      captured = slot.worker->SeekAndCapture(first_, progress, &checkpoint);
    } catch (const std::bad_alloc&) {
      // No room for the checkpoint: every worker seeks on its own.
    }
  }
  Settle(captured, std::move(checkpoint));
}

bool WorkerPool::StartFromFirst(Slot& slot, bool loaded) {
  std::unique_lock<std::mutex> lock(start_.mutex);
  // Polled, so that a render ended meanwhile stops the wait too.
  while (!start_.settled.wait_for(lock, std::chrono::milliseconds(50), [&] { return start_.done; })) {
    if (window_.Stopped()) return false;
  }
  if (loaded && start_.usable && slot.worker->StartFrom(start_.checkpoint)) ++startedFromFirst_;
  // The last one to take it frees it.
  if (start_.waiting > 0 && --start_.waiting == 0) start_.checkpoint = Checkpoint();
  return true;
}

void WorkerPool::Run(Slot& slot, const Scene& model) {
  try {
    Work(slot, model);
  } catch (...) {
    // Only allocation can throw here (frames catch their own): whatever
    // frame this thread held will not come, so the render ends.
    slot.problem = scenePath_ + ": a render worker ran out of memory";
    window_.Stop();
    // No worker waits for a start that will not come.
    Settle(false, Checkpoint());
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
  if (&slot == slots_.front().get()) {
    SeekForAll(slot);
  } else if (!StartFromFirst(slot, ready)) {
    return;
  }
  const Renderer::Progress progress = [&slot](int64_t done, int64_t) { slot.replayed.store(done); };
  for (;;) {
    const int64_t claimed = nextClaim_.fetch_add(1);
    if (claimed > last_) break;
    const auto frame = static_cast<int32_t>(claimed);
    if (frame == first_) firstClaimer_.store(&slot);
    if (!ready) {
      // The copy loaded from the same text as the first: only a shortage
      // (memory, images) gets here, and it ends the render at this frame.
      EncodedFrame failed;
      failed.frame = frame;
      failed.failed = true;
      failed.problem = "a render worker cannot load its copy of the scene: " + why;
      window_.Put(std::move(failed));
      return;
    }
    if (!window_.WaitForRoom(frame)) return;
    EncodedFrame made = slot.worker->Make(frame, progress);
    const bool failed = made.failed;
    window_.Put(std::move(made));
    if (failed) return;
  }
}

}  // namespace motes::host
