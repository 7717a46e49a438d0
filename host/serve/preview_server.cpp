/*
 * Collects each HTTP request into an Exchange across the library's callbacks, then answers it at
 * once or hands it to a worker. A deferred connection stays suspended until its job has stored the
 * answer; resuming it makes the library call Access again, which sends it. mutex_ covers the scene
 * as used by scene jobs and the disk watcher, viewsMutex_ the copies that Summary and Check read
 * and Refresh renews; where both are held, mutex_ is taken first. Bind must succeed before Run,
 * which blocks until Stop.
 */
#include "host/serve/preview_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

#include "host/serve/page_assets.h"
#include "host/serve/request_guard.h"

namespace motes::host {

// Held by the library's per-request pointer from the first Access call until Completed deletes it,
// so a job may keep a reference to it. While the connection is suspended, the worker alone writes
// to it.
struct PreviewServer::Exchange {
  std::string method;
  std::string path;
  PreviewApi::Params params;
  std::string contentType;
  std::string body;
  bool started = false;
  // Handed to a worker; the connection is suspended until `done`.
  bool deferred = false;
  // Set once `answer` is complete and before the connection resumes, because the next Access call
  // sends the answer as soon as it sees this.
  bool done = false;
  ApiAnswer answer;
};

namespace {

using nlohmann::json;

// The library copies the body, so the answer may be a temporary. Queueing takes its own hold on
// the response, which is why it is destroyed here either way; MHD_NO makes the library close the
// connection.
MHD_Result Send(MHD_Connection* connection, const ApiAnswer& answer) {
  MHD_Response* response =
      MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

std::string Header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value != nullptr ? value : "";
}

MHD_Result AddParam(void* params, MHD_ValueKind, const char* key, const char* value) {
  static_cast<PreviewApi::Params*>(params)->emplace(key, value != nullptr ? value : "");
  return MHD_YES;
}

ApiAnswer Page(const std::string& path) {
  const PageAsset* asset = PageAssets::Find(path);
  if (asset == nullptr) return PreviewApi::Refusal({404, "no such page: " + path});
  ApiAnswer answer;
  answer.contentType = PageAssets::ContentType(asset->name);
  answer.body.assign(reinterpret_cast<const char*>(asset->data), asset->size);
  // The page runs only its own script and style and talks only to this
  // server.
  answer.headers = {{"Cache-Control", "no-cache"},
                    {"Content-Security-Policy",
                     "default-src 'self'; img-src 'self' blob: data:; object-src 'none'; frame-ancestors 'none'"},
                    {"X-Content-Type-Options", "nosniff"}};
  return answer;
}

ApiAnswer TooLarge() { return PreviewApi::Refusal({413, "the request body is larger than 1 MiB"}); }

ApiAnswer Busy() { return PreviewApi::Refusal({503, "the server is busy; ask again"}); }

bool ParseAddress(const std::string& bind, sockaddr_storage* address, socklen_t* size) {
  std::memset(address, 0, sizeof *address);
  const std::string host = bind == "localhost" ? "127.0.0.1" : bind;
  auto* v4 = reinterpret_cast<sockaddr_in*>(address);
  if (::inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    *size = sizeof(sockaddr_in);
    return true;
  }
  auto* v6 = reinterpret_cast<sockaddr_in6*>(address);
  if (::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    *size = sizeof(sockaddr_in6);
    return true;
  }
  return false;
}

}  // namespace

struct PreviewServer::Callbacks {
  // The library calls this several times per request with the same `state`, which is null the
  // first time.
  static MHD_Result Access(void* self, MHD_Connection* connection, const char* url, const char* method, const char*,
                           const char* upload, std::size_t* uploadSize, void** state) {
    auto* server = static_cast<PreviewServer*>(self);
    if (*state == nullptr) {
      auto* exchange = new Exchange();
      exchange->method = method;
      exchange->path = url;
      *state = exchange;
    }
    return server->Access(connection, *static_cast<Exchange*>(*state), upload, uploadSize) != 0 ? MHD_YES : MHD_NO;
  }
  static void Completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Exchange*>(*state);
    *state = nullptr;
  }
};

// The watcher gets its job here but starts in Run. The job holds mutex_, so a look at the disk
// waits for a frame or edit in progress.
PreviewServer::PreviewServer(LiveScene& scene, ServeOptions options)
    : scene_(scene),
      api_(scene),
      options_(std::move(options)),
      catalog_(scene.Module()),
      watcher_(
          [this] {
            std::lock_guard<std::mutex> lock(mutex_);
            scene_.CheckDisk();
            Refresh();
          },
          options_.watchPeriod) {}

// The watcher and the workers stop before the library, since suspended connections must be resumed
// before the daemon can be stopped. The socket is closed here only if no daemon took it over, as
// after Bind without Run.
PreviewServer::~PreviewServer() {
  Stop();
  watcher_.Stop();
  sceneWorker_.Stop();
  checkWorker_.Stop();
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
  if (socket_ >= 0 && daemon_ == nullptr) ::close(socket_);
}

bool PreviewServer::Bind(std::string* error) {
  sockaddr_storage address{};
  socklen_t size = 0;
  const std::string where =
      "cannot listen on " + options_.bind + (options_.port != 0 ? " port " + std::to_string(options_.port) : "");
  if (!ParseAddress(options_.bind, &address, &size)) {
    *error = where + " (not an address of this machine)";
    return false;
  }
  if (address.ss_family == AF_INET) {
    reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(static_cast<uint16_t>(options_.port));
  } else {
    reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(static_cast<uint16_t>(options_.port));
  }
  const int fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Only SO_REUSEADDR (no SO_REUSEPORT): a restarted server gets its port
  // back at once, a second one is refused rather than sharing the page's
  // requests with this one.
  int yes = 1;
  if (fd < 0 || ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
      ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 128) != 0) {
    // Saved first, because close may overwrite errno.
    const int failure = errno;
    if (fd >= 0) ::close(fd);
    *error = where + (failure == EADDRINUSE ? " (the port is taken)"
                                            : " (the port is taken, or the address is not this machine's)");
    return false;
  }
  // Reads back the port really bound: asked for port 0, the system might pick 40123, and Url and
  // the RequestGuard need that number.
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.ss_family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                             : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
  socket_ = fd;
  return true;
}

std::string PreviewServer::Url() const {
  const bool v6 = options_.bind.find(':') != std::string::npos;
  const std::string address = RequestGuard::IsWildcard(options_.bind) ? "127.0.0.1" : options_.bind;
  return "http://" + (v6 && address == options_.bind ? "[" + address + "]" : address) + ":" + std::to_string(port_) +
         "/";
}

// The copies are made and the workers started before the daemon, because requests can arrive as
// soon as it runs.
bool PreviewServer::Run(std::string* error) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Refresh();
  }
  sceneWorker_.Start();
  checkWorker_.Start();
  // Defer needs MHD_ALLOW_SUSPEND_RESUME. The options are variadic, so the connection limits and
  // the timeout must stay unsigned and the memory limit size_t, the types the library reads.
  daemon_ = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                             &Callbacks::Access, this, MHD_OPTION_LISTEN_SOCKET, socket_, MHD_OPTION_CONNECTION_LIMIT,
                             kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT, kMaxConnectionsPerClient,
                             MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
                             kHeaderMemory, MHD_OPTION_NOTIFY_COMPLETED, &Callbacks::Completed, this, MHD_OPTION_END);
  if (daemon_ == nullptr) {
    if (error != nullptr) *error = "cannot start the server on port " + std::to_string(port_);
    sceneWorker_.Stop();
    checkWorker_.Stop();
    return false;
  }
  watcher_.Start();
  {
    std::unique_lock<std::mutex> lock(stopMutex_);
    // stopping_ is never cleared, so a Stop that came before this wait ends it at once.
    stopped_.wait(lock, [this] { return stopping_; });
  }
  // Suspended requests are answered (503 for those not yet worked on)
  // before the library stops.
  watcher_.Stop();
  sceneWorker_.Stop();
  checkWorker_.Stop();
  MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  // Stopping the daemon closed the listening socket; forgetting its number keeps the destructor
  // from closing it again.
  socket_ = -1;
  return true;
}

void PreviewServer::Stop() {
  {
    std::lock_guard<std::mutex> lock(stopMutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
}

// Called with the headers, then for each piece of the body, then with no data left, and again
// after a resume. `done` is tested first so that the call after a resume sends the stored answer
// instead of dispatching the request twice.
int PreviewServer::Access(MHD_Connection* connection, Exchange& exchange, const char* upload, std::size_t* uploadSize) {
  if (exchange.done) return Send(connection, exchange.answer);
  if (exchange.deferred) return MHD_YES;
  if (!exchange.started) {
    // The headers are in, the body not yet: a stranger's request or a body
    // declared too long is refused before any of it is read.
    exchange.started = true;
    const RequestGuard guard(options_.bind, port_);
    const std::string why = guard.Check(Header(connection, MHD_HTTP_HEADER_HOST), Header(connection, "Origin"));
    if (!why.empty()) return Send(connection, PreviewApi::Refusal({403, "refused: " + why}));
    const std::string length = Header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    uint64_t declared = 0;
    // An absent or unreadable length, or one too large for 64 bits, leaves 0 here; the running
    // total below then sets the limit.
    std::from_chars(length.data(), length.data() + length.size(), declared);
    if (declared > kMaxBody) return Send(connection, TooLarge());
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    // The stored body never exceeds kMaxBody, so the subtraction cannot wrap. With 1,048,000 bytes
    // held, a piece of 576 still fits and one of 577 is refused.
    if (*uploadSize > kMaxBody - exchange.body.size()) {
      *uploadSize = 0;
      return Send(connection, TooLarge());
    }
    exchange.body.append(upload, *uploadSize);
    *uploadSize = 0;
    return MHD_YES;
  }
  return Dispatch(connection, exchange);
}

int PreviewServer::Dispatch(MHD_Connection* connection, Exchange& exchange) {
  const bool api = exchange.path.rfind("/api/", 0) == 0;
  if (exchange.method == MHD_HTTP_METHOD_GET) {
    if (!api) return Send(connection, Page(exchange.path));
    if (exchange.path == "/api/scene") return Send(connection, Summary());
    if (exchange.path == "/api/progress") {
      int64_t done = 0, total = 0;
      // Read without taking mutex_, so the page can follow a replay while the edit behind it still
      // holds that lock.
      scene_.ReplayProgress(&done, &total);
      ApiAnswer answer;
      answer.headers.emplace_back("Cache-Control", "no-store");
      answer.body = json({{"done", done}, {"total", total}}).dump();
      return Send(connection, answer);
    }
    if (exchange.path == "/api/check") {
      return Defer(connection, exchange, checkWorker_, [this] { return Check(); });
    }
    MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &AddParam, &exchange.params);
    return Defer(connection, exchange, sceneWorker_, [this, &exchange] {
      std::lock_guard<std::mutex> lock(mutex_);
      ApiAnswer answer = api_.Get(exchange.path, exchange.params);
      Refresh();
      return answer;
    });
  }
  if (exchange.method == MHD_HTTP_METHOD_POST && api) {
    exchange.contentType = Header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    return Defer(connection, exchange, sceneWorker_, [this, &exchange] {
      std::lock_guard<std::mutex> lock(mutex_);
      ApiAnswer answer = api_.Post(exchange.path, exchange.contentType, exchange.body);
      // Done before the answer goes out, so a client that edits and then asks for /api/scene sees
      // its own change.
      Refresh();
      return answer;
    });
  }
  return Send(connection, PreviewApi::Refusal({404, "no such request: " + exchange.method + " " + exchange.path}));
}

int PreviewServer::Defer(MHD_Connection* connection, Exchange& exchange, SceneWorker& worker,
                         std::function<ApiAnswer()> work) {
  exchange.deferred = true;
  // Suspended before the job can resume it.
  MHD_suspend_connection(connection);
  // `run` is false when the worker gives up the job without doing it; the request must still get
  // an answer and be resumed.
  const bool posted = worker.Post([connection, &exchange, work = std::move(work)](bool run) {
    exchange.answer = run ? work() : Busy();
    exchange.done = true;
    MHD_resume_connection(connection);
  });
  if (posted) return MHD_YES;
  // The worker did not take the job. This is the library's own thread, so Access is called again
  // only after this returns, when `done` is set.
  MHD_resume_connection(connection);
  exchange.answer = Busy();
  exchange.done = true;
  return MHD_YES;
}

// version_ is written only here, with both locks held, so a caller holding mutex_ may compare it
// without viewsMutex_. The scene is read before viewsMutex_ is taken, so /api/scene does not wait
// for that.
void PreviewServer::Refresh() {
  if (scene_.Version() == version_) return;
  json summary = scene_.Summary();
  SceneViews::CheckSubject subject = scene_.CheckSubject();
  std::lock_guard<std::mutex> lock(viewsMutex_);
  version_ = scene_.Version();
  // Bytes that are not valid UTF-8 become the replacement character; by default dump would throw.
  summary_ = summary.dump(-1, ' ', false, json::error_handler_t::replace);
  subject_ = std::move(subject);
}

ApiAnswer PreviewServer::Summary() {
  ApiAnswer answer;
  answer.headers.emplace_back("Cache-Control", "no-store");
  std::lock_guard<std::mutex> lock(viewsMutex_);
  answer.body = summary_;
  return answer;
}

// The check runs on a copied subject with neither lock held. Findings of the current version are
// reused: with findings of version 7, a scene still at 7 copies nothing, and one at 8 is checked.
ApiAnswer PreviewServer::Check() {
  SceneViews::CheckSubject subject;
  {
    std::lock_guard<std::mutex> lock(viewsMutex_);
    if (findingsVersion_ != version_) subject = subject_;
  }
  if (subject.version != 0) {
    const std::string findings =
        SceneViews::Check(scene_.Module(), catalog_, subject).dump(-1, ' ', false, json::error_handler_t::replace);
    std::lock_guard<std::mutex> lock(viewsMutex_);
    // Findings of an older text never replace those of a newer one.
    if (subject.version >= findingsVersion_) {
      findingsVersion_ = subject.version;
      findings_ = findings;
    }
  }
  ApiAnswer answer;
  answer.headers.emplace_back("Cache-Control", "no-store");
  std::lock_guard<std::mutex> lock(viewsMutex_);
  answer.body = findings_;
  return answer;
}

}  // namespace motes::host
