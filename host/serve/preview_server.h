// The HTTP server of `motes serve`: the page (PageAssets) and its API
// (PreviewApi) over one LiveScene, on 127.0.0.1 unless told otherwise, on
// libmicrohttpd. Every request passes the RequestGuard first (403 when it
// is not for this server's page).
//
// One thread reads and writes every socket and never waits for the scene:
// the page and the scene's summary are answered at once (the summary from
// a copy made after every change), a check of the scene on a worker of its
// own over a copy of the scene's text, and everything else that uses the
// scene (frames, objects, edits, saves) on the scene's worker, one after
// the other, while the request waits suspended. So a frame that takes
// seconds to render holds up only the requests that need the scene.
//
// Bounds, whatever the clients do:
//  - kMaxConnections connections at once, kMaxConnectionsPerClient from
//    one address (on the loopback every local program shares one; those
//    past either are closed at once);
//  - a connection that moves no byte for kIdleTimeout is closed (idle
//    keep-alive sockets, a client that stops reading its answer, or one
//    that stops sending its request);
//  - a request's line and headers fit in kHeaderMemory bytes, its body in
//    kMaxBody (refused with 413 before more is read, whatever its transfer
//    coding);
//  - at most kMaxQueued requests wait for the scene, and as many for a
//    check; past that the answer is 503.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "host/check/type_catalog.h"
#include "host/serve/disk_watcher.h"
#include "host/serve/live_scene.h"
#include "host/serve/preview_api.h"
#include "host/serve/scene_worker.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace motes::host {

struct ServeOptions {
  std::string bind = "127.0.0.1";
  // 0: any free port.
  int port = 8420;
  // How often the file on the disk is looked at.
  std::chrono::milliseconds watchPeriod = DiskWatcher::kDefaultPeriod;
};

class PreviewServer {
 public:
  // Request bodies larger than this are refused: the largest edit, a track
  // of a thousand keys, is well below it.
  static constexpr std::size_t kMaxBody = 1 << 20;
  static constexpr unsigned kMaxConnections = 512;
  static constexpr unsigned kMaxConnectionsPerClient = 256;
  static constexpr unsigned kIdleTimeoutSeconds = 10;
  static constexpr std::size_t kHeaderMemory = 32 << 10;
  static constexpr std::size_t kMaxQueued = 64;

  PreviewServer(LiveScene& scene, ServeOptions options);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // Takes the address and port; false with a reason.
  bool Bind(std::string* error);
  int Port() const { return port_; }
  // http://ADDRESS:PORT/
  std::string Url() const;
  // Answers requests until Stop (from another thread or a handler); false
  // with a reason when the server cannot start.
  bool Run(std::string* error = nullptr);
  void Stop();

 private:
  // One request in progress, and the library's callbacks.
  struct Exchange;
  struct Callbacks;

  int Access(MHD_Connection* connection, Exchange& exchange, const char* upload, std::size_t* uploadSize);
  int Dispatch(MHD_Connection* connection, Exchange& exchange);
  // Runs `work` on `worker`, the connection suspended until it answers.
  int Defer(MHD_Connection* connection, Exchange& exchange, SceneWorker& worker, std::function<ApiAnswer()> work);
  // The summary and check subject as of the scene now (called holding
  // mutex_).
  void Refresh();
  ApiAnswer Summary();
  // The check of the latest subject (on the check worker).
  ApiAnswer Check();

  LiveScene& scene_;
  PreviewApi api_;
  ServeOptions options_;
  int port_ = 0;
  int socket_ = -1;
  MHD_Daemon* daemon_ = nullptr;
  // The scene, used by its worker and the disk watcher.
  std::mutex mutex_;
  // What is answered without the scene: its summary and what the next
  // check reads, as of `version_`.
  std::mutex viewsMutex_;
  int64_t version_ = -1;
  std::string summary_;
  SceneViews::CheckSubject subject_;
  int64_t findingsVersion_ = -1;
  std::string findings_;
  TypeCatalog catalog_;

  std::mutex stopMutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  SceneWorker sceneWorker_{kMaxQueued};
  SceneWorker checkWorker_{kMaxQueued};
  DiskWatcher watcher_;
};

}  // namespace motes::host
