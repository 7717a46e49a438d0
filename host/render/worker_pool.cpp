#include "host/render/worker_pool.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace motes::host {

WorkerPool::WorkerPool(FrameWindow& window, int32_t first, int32_t last, std::string scenePath)
    : window_(window), last_(last), scenePath_(std::move(scenePath)), nextClaim_(first) {}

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
  threads_.reserve(slots_.size());
  for (const std::unique_ptr<Slot>& slot : slots_) {
    threads_.emplace_back([this, s = slot.get(), &model] { Run(*s, model); });
  }
}

int64_t WorkerPool::SlowestReplay() const {
  int64_t slowest = INT64_MAX;
  for (const std::unique_ptr<Slot>& slot : slots_) {
    if (!slot->sought.load()) slowest = std::min(slowest, slot->replayed.load());
  }
  return slowest;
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

void WorkerPool::Run(Slot& slot, const Scene& model) {
  try {
    Work(slot, model);
  } catch (...) {
    // Only allocation can throw here (frames catch their own): whatever
    // frame this thread held will not come, so the render ends.
    slot.problem = scenePath_ + ": a render worker ran out of memory";
    window_.Stop();
  }
  slot.sought.store(true);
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
    const int64_t claimed = nextClaim_.fetch_add(1);
    if (claimed > last_) break;
    const auto frame = static_cast<int32_t>(claimed);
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
    slot.sought.store(true);
    const bool failed = made.failed;
    window_.Put(std::move(made));
    if (failed) return;
  }
}

}  // namespace motes::host
