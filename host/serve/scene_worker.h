// One thread that runs jobs in the order they were posted, from a queue of
// bounded length: the server's work on the scene (frames, edits, saves)
// and its checks run here, so the threads that read and write the sockets
// never wait for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace motes::host {

class SceneWorker {
 public:
  // A job is called once: with true when it runs, with false when the
  // worker stops before it ran (so that its requester can be answered).
  using Job = std::function<void(bool run)>;

  explicit SceneWorker(std::size_t maxQueued) : maxQueued_(maxQueued) {}
  ~SceneWorker() { Stop(); }
  SceneWorker(const SceneWorker&) = delete;
  SceneWorker& operator=(const SceneWorker&) = delete;

  void Start();
  // False, without calling the job, when the queue is full or the worker
  // is not running.
  bool Post(Job job);
  // Waits for the job running to end; the ones still queued are called
  // with false.
  void Stop();

 private:
  const std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool running_ = false;
  std::thread thread_;
};

}  // namespace motes::host
