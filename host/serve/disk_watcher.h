// Runs a look at the disk at a fixed period on a thread of its own, until
// stopped: the live scene's check for its file changing under it (a text
// editor saving it). A stat every quarter second costs nothing and works on
// every file system, network mounts included, where change notification
// does not.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace motes::host {

class DiskWatcher {
 public:
  static constexpr std::chrono::milliseconds kDefaultPeriod{250};

  DiskWatcher(std::function<void()> look, std::chrono::milliseconds period = kDefaultPeriod)
      : look_(std::move(look)), period_(period) {}
  ~DiskWatcher() { Stop(); }
  DiskWatcher(const DiskWatcher&) = delete;
  DiskWatcher& operator=(const DiskWatcher&) = delete;

  void Start();
  // Waits for a look in progress to end.
  void Stop();

 private:
  std::function<void()> look_;
  std::chrono::milliseconds period_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace motes::host
