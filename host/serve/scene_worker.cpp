/*
 * Jobs pass to the worker thread through a queue guarded by one mutex, and each is called with
 * that mutex released, so a job may itself post.
 */
#include "host/serve/scene_worker.h"

#include <utility>

namespace motes::host {

void SceneWorker::Start() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (running_ || thread_.joinable()) return;
  running_ = true;
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return !running_ || !queue_.empty(); });
      // Checked before taking a job, so those still queued are left for Stop to call with false.
      if (!running_) break;
      Job job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job(true);
      lock.lock();
    }
  });
}

bool SceneWorker::Post(Job job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!running_ || queue_.size() >= maxQueued_) return false;
    queue_.push_back(std::move(job));
  }
  wake_.notify_one();
  return true;
}

void SceneWorker::Stop() {
  std::deque<Job> dropped;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }
  wake_.notify_all();
  // Joined without holding the mutex, which the worker must retake to see running_ cleared.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dropped.swap(queue_);
  }
  for (Job& job : dropped) job(false);
}

}  // namespace motes::host
