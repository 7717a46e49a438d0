// The HTTP server of `motes serve`: the page (PageAssets) and its API
// (PreviewApi) over one LiveScene, on 127.0.0.1 unless told otherwise.
// Every request passes the RequestGuard first (403 when it is not for this
// server's page); the scene is used under one lock, so two pages (or a
// page and the disk watcher) never interleave inside it.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "host/serve/disk_watcher.h"
#include "host/serve/live_scene.h"
#include "host/serve/preview_api.h"

namespace httplib {
class Server;
}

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

  PreviewServer(LiveScene& scene, ServeOptions options);
  ~PreviewServer();
  PreviewServer(const PreviewServer&) = delete;
  PreviewServer& operator=(const PreviewServer&) = delete;

  // Takes the address and port; false with a reason.
  bool Bind(std::string* error);
  int Port() const { return port_; }
  // http://ADDRESS:PORT/
  std::string Url() const;
  // Answers requests until Stop (from another thread or a handler).
  void Run();
  void Stop();

 private:
  void Routes();

  LiveScene& scene_;
  PreviewApi api_;
  ServeOptions options_;
  int port_ = 0;
  std::atomic<bool> running_{false};
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::unique_ptr<httplib::Server> server_;
  DiskWatcher watcher_;
};

}  // namespace motes::host
