#include "host/serve/preview_server.h"

#include <httplib.h>

#include <sys/socket.h>

#include <charconv>
#include <thread>

#include "host/serve/page_assets.h"
#include "host/serve/request_guard.h"

namespace motes::host {
namespace {

using nlohmann::json;

// Levels of arrays and objects a request body may nest.
constexpr int kMaxJsonDepth = 16;

void Reply(httplib::Response& response, int status, const json& body) {
  response.status = status;
  response.set_header("Cache-Control", "no-store");
  response.set_content(body.dump(), "application/json");
}

void Refuse(httplib::Response& response, const ApiError& error) {
  Reply(response, error.status, {{"error", error.message}});
}

// The JSON body of a POST; false (and the answer set) when it is not one.
bool Body(const httplib::Request& request, httplib::Response& response, json* body) {
  const std::string type = request.get_header_value("Content-Type");
  // Only JSON: a form another site posts cannot send this type without
  // asking first.
  if (type.rfind("application/json", 0) != 0) {
    Refuse(response, {400, "the request body must be JSON (Content-Type: application/json)"});
    return false;
  }
  // Nesting is refused while parsing, before anything that recurses over
  // the value (a copy, a dump into a message) can meet a deep one: the
  // deepest request, a track's keys, nests four levels.
  bool tooDeep = false;
  const json::parser_callback_t depth = [&tooDeep](int level, json::parse_event_t, json&) {
    if (level > kMaxJsonDepth) tooDeep = true;
    return !tooDeep;
  };
  *body = json::parse(request.body, depth, false);
  if (tooDeep) {
    *body = json();
    Refuse(response, {400, "the request body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels"});
    return false;
  }
  if (body->is_discarded() || !body->is_object()) {
    Refuse(response, {400, "the request body is not a JSON object"});
    return false;
  }
  return true;
}

bool Text(const json& body, const char* name, std::string* value, httplib::Response& response) {
  if (!body.contains(name) || !body[name].is_string()) {
    Refuse(response, {400, std::string("the request needs \"") + name + "\" (text)"});
    return false;
  }
  *value = body[name].get<std::string>();
  return true;
}

}  // namespace

PreviewServer::PreviewServer(LiveScene& scene, ServeOptions options)
    : scene_(scene),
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
    Reply(response, 403, {{"error", "refused: " + why}});
    return httplib::Server::HandlerResponse::Handled;
  });

  s.Get("/api/scene", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    Reply(response, 200, scene_.Summary());
  });
  s.Get("/api/object", [this](const httplib::Request& request, httplib::Response& response) {
    if (!request.has_param("name")) return Refuse(response, {400, "which object? (?name=NAME)"});
    std::lock_guard<std::mutex> lock(mutex_);
    json view;
    ApiError error;
    if (!scene_.DescribeObject(request.get_param_value("name"), &view, &error)) return Refuse(response, error);
    Reply(response, 200, view);
  });
  s.Get("/api/frame", [this](const httplib::Request& request, httplib::Response& response) {
    const std::string n = request.get_param_value("n");
    int32_t frame = 0;
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), frame);
    if (n.empty() || ec != std::errc() || end != n.data() + n.size()) {
      return Refuse(response, {400, "which frame? (?n= a whole number)"});
    }
    std::lock_guard<std::mutex> lock(mutex_);
    std::string png;
    ApiError error;
    if (!scene_.Frame(frame, &png, &error)) return Refuse(response, error);
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame", std::to_string(frame));
    response.set_header("X-Scene-Version", std::to_string(scene_.Version()));
    response.set_content(std::move(png), "image/png");
  });
  s.Get("/api/check", [this](const httplib::Request&, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(mutex_);
    Reply(response, 200, scene_.Findings());
  });
  s.Post("/api/field", [this](const httplib::Request& request, httplib::Response& response) {
    json body;
    std::string object, key;
    if (!Body(request, response, &body) || !Text(body, "object", &object, response) ||
        !Text(body, "key", &key, response)) {
      return;
    }
    if (!body.contains("value")) return Refuse(response, {400, "the request needs \"value\""});
    std::lock_guard<std::mutex> lock(mutex_);
    ApiError error;
    if (!scene_.SetField(object, key, body["value"], &error)) return Refuse(response, error);
    Reply(response, 200, scene_.Summary());
  });
  s.Post("/api/track", [this](const httplib::Request& request, httplib::Response& response) {
    json body;
    std::string object, track;
    if (!Body(request, response, &body) || !Text(body, "object", &object, response) ||
        !Text(body, "track", &track, response)) {
      return;
    }
    if (!body.contains("keys")) return Refuse(response, {400, "the request needs \"keys\""});
    std::lock_guard<std::mutex> lock(mutex_);
    ApiError error;
    if (!scene_.SetTrack(object, track, body["keys"], &error)) return Refuse(response, error);
    Reply(response, 200, scene_.Summary());
  });
  // Undo, redo and save take a JSON object as every other change does: a
  // form another site posts cannot send one without asking first.
  auto action = [this](bool (*run)(LiveScene&, const json&, ApiError*, json*)) {
    return [this, run](const httplib::Request& request, httplib::Response& response) {
      json body;
      if (!Body(request, response, &body)) return;
      std::lock_guard<std::mutex> lock(mutex_);
      ApiError error;
      json extra = json::object();
      if (!run(scene_, body, &error, &extra)) {
        json answer = scene_.Summary();
        answer["error"] = error.message;
        answer.update(extra);
        return Reply(response, error.status, answer);
      }
      Reply(response, 200, scene_.Summary());
    };
  };
  s.Post("/api/undo", action([](LiveScene& scene, const json&, ApiError* error, json*) { return scene.Undo(error); }));
  s.Post("/api/redo", action([](LiveScene& scene, const json&, ApiError* error, json*) { return scene.Redo(error); }));
  // {"replace": true} is the page's explicit choice to write over a file
  // on the disk that does not load; the 409 without it says "unloadable".
  s.Post("/api/save", action([](LiveScene& scene, const json& body, ApiError* error, json* extra) {
    const auto replace = body.find("replace");
    bool unloadable = false;
    if (scene.Save(replace != body.end() && *replace == true, error, &unloadable)) return true;
    (*extra)["unloadable"] = unloadable;
    return false;
  }));

  s.Get(R"(/api/.*)", [](const httplib::Request& request, httplib::Response& response) {
    Refuse(response, {404, "no such request: " + request.path});
  });
  s.Get(R"(/[A-Za-z0-9_.-]*)", [](const httplib::Request& request, httplib::Response& response) {
    const PageAsset* asset = PageAssets::Find(request.path);
    if (asset == nullptr) return Refuse(response, {404, "no such page: " + request.path});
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
