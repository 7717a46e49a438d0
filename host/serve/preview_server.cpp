#include "host/serve/preview_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <thread>
#include <utility>

#include "host/serve/page_assets.h"
#include "host/serve/request_guard.h"

namespace motes::host {
namespace {

using nlohmann::json;

void Send(httplib::Response& response, ApiAnswer answer) {
  response.status = answer.status;
  for (const auto& [name, value] : answer.headers) response.set_header(name.c_str(), value);
  response.set_content(std::move(answer.body), answer.contentType.c_str());
}

}  // namespace

PreviewServer::PreviewServer(LiveScene& scene, ServeOptions options)
    : scene_(scene),
      api_(scene),
      options_(std::move(options)),
      server_(std::make_unique<httplib::Server>()),
      watcher_(
          [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            scene_.CheckDisk();
          },
          options_.watchPeriod) {}

PreviewServer::~PreviewServer() {
  Stop();
  watcher_.Stop();
}

bool PreviewServer::Bind(std::string* error) {
  // An answer is written as head and body: without this, Nagle's algorithm
  // holds the body until the client's delayed acknowledgement of the head,
  // 40 ms an answer. Set before the listening socket is made, which the
  // accepted ones take it from.
  server_->set_tcp_nodelay(true);
  // The library's default lets a second server bind the same port
  // (SO_REUSEPORT), and the kernel would then share the page's requests
  // between two scenes. Only SO_REUSEADDR: a restarted server gets its
  // port back at once, a second one is refused.
  server_->set_socket_options([](int socket) {
    int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  if (options_.port == 0) {
    port_ = server_->bind_to_any_port(options_.bind);
  } else {
    port_ = server_->bind_to_port(options_.bind, options_.port) ? options_.port : -1;
  }
  if (port_ < 0) {
    *error = "cannot listen on " + options_.bind + (options_.port != 0 ? " port " + std::to_string(options_.port) : "") +
             " (the port is taken, or the address is not this machine's)";
    return false;
  }
  Routes();
  return true;
}

std::string PreviewServer::Url() const {
  const bool v6 = options_.bind.find(':') != std::string::npos;
  const std::string address = RequestGuard::IsWildcard(options_.bind) ? "127.0.0.1" : options_.bind;
  return "http://" + (v6 && address == options_.bind ? "[" + address + "]" : address) + ":" + std::to_string(port_) +
         "/";
}

void PreviewServer::Run() {
  running_ = true;
  watcher_.Start();
  if (!stopping_) server_->listen_after_bind();
  watcher_.Stop();
  running_ = false;
}

void PreviewServer::Stop() {
  stopping_ = true;
  // The library's stop does nothing until its loop is listening: asked
  // between Run's start and that moment, it would be lost and the loop run
  // on. So ask until Run has ended.
  while (running_) {
    server_->stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PreviewServer::Routes() {
  httplib::Server& s = *server_;
  s.set_payload_max_length(kMaxBody);
  s.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    const RequestGuard guard(options_.bind, port_);
    const std::string why = guard.Check(request.get_header_value("Host"), request.get_header_value("Origin"));
    if (why.empty()) return httplib::Server::HandlerResponse::Unhandled;
    Send(response, PreviewApi::Refusal({403, "refused: " + why}));
    return httplib::Server::HandlerResponse::Handled;
  });

  s.Get(R"(/api/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    Send(response, api_.Get(request.path, request.params));
  });
  // Bodies are read here, within kMaxBody whatever their transfer coding
  // (the library's own limit does not hold for chunked ones), before any
  // of it is kept past that.
  s.Post(R"(/api/.*)", [this](const httplib::Request& request, httplib::Response& response,
                              const httplib::ContentReader& reader) {
    std::string body;
    bool tooLarge = false;
    const bool read = reader([&](const char* data, std::size_t size) {
      if (size > kMaxBody - body.size()) {
        tooLarge = true;
        return false;
      }
      body.append(data, size);
      return true;
    });
    if (tooLarge || !read) {
      response.set_header("Connection", "close");
      return Send(response, PreviewApi::Refusal({tooLarge ? 413 : 400, tooLarge ? "the request body is larger than 1 MiB"
                                                                                 : "the request body was cut short"}));
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Send(response, api_.Post(request.path, request.get_header_value("Content-Type"), body));
  });
  s.Get(R"(/[A-Za-z0-9_.-]*)", [](const httplib::Request& request, httplib::Response& response) {
    const PageAsset* asset = PageAssets::Find(request.path);
    if (asset == nullptr) return Send(response, PreviewApi::Refusal({404, "no such page: " + request.path}));
    response.set_header("Cache-Control", "no-cache");
    // The page runs only its own script and style and talks only to this
    // server.
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; img-src 'self' blob: data:; object-src 'none'; frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_content(reinterpret_cast<const char*>(asset->data), asset->size, PageAssets::ContentType(asset->name));
  });
}

}  // namespace motes::host
