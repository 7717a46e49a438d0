/*
 * Runs look_ once a period on its own thread, releasing the mutex during each look so that Stop
 * can set the flag meanwhile, then wake and join it.
 */
#include "host/serve/disk_watcher.h"

namespace motes::host {

void DiskWatcher::Start() {
  if (thread_.joinable()) return;
  stopping_ = false;
  thread_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, period_, [this] { return stopping_; })) {
      lock.unlock();
      look_();
      lock.lock();
    }
  });
}

void DiskWatcher::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

}  // namespace motes::host
