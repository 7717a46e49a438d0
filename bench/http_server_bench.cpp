// The HTTP server library of motes serve, chosen by measuring: a minimal
// server of libmicrohttpd and one of Boost.Beast, each held to the limits
// PreviewServer sets (connections in all and per client address, 10 s
// without a byte moving, 32 KiB of request head, 1 MiB of body), each on one
// event thread, answer the same small JSON for GET /api/scene and read POST
// bodies up to the limit. Each runs in a process of its own, started afresh
// for every attack:
//
//   quiet    nothing but the normal requests
//   idle     200 sockets connected that never send a byte, for 12 s
//   slow     14 clients dripping their request head, a byte a second, 12 s
//   chunked  POSTs of a 1 GiB chunked body, each sent as fast as it goes
//            until the server stops reading it, one after another for 6 s
//   all      the three at once
//
// Meanwhile a normal request (a new connection, GET /api/scene, the whole
// answer read and checked) goes out every 50 ms; the table gives its
// latency and the server's peak memory (VmHWM) over the attack, and what
// became of the attackers (sockets still held at the end, bytes of the body
// sent before the server stopped reading it). A normal request that fails
// or a body read whole makes the program end with status 1.
//
//   http_server_bench                   every attack against both libraries
//   http_server_bench --serve mhd|beast (internal) one server; prints its port
//
// Of the arguments of Google Benchmark (run-benchmarks.sh passes them to
// every benchmark) only --benchmark_filter is heeded: one that does not
// match "http_server" skips the program.
#include <microhttpd.h>

// Boost 1.74's asio uses std::exchange without including its header.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <regex>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/serve/preview_server.h"

extern char** environ;

namespace motes::host {
namespace {

using Clock = std::chrono::steady_clock;
using Limits = PreviewServer;

// What GET /api/scene answers: about the size of a small scene's summary.
const std::string& SceneAnswer() {
  static const std::string answer = [] {
    std::string text = "{\"objects\":[";
    for (int i = 0; i < 24; ++i) text += std::string(i ? "," : "") + "{\"name\":\"object " + std::to_string(i) + "\"}";
    return text + "],\"version\":1}";
  }();
  return answer;
}

struct Reply {
  unsigned status;
  std::string body;
};

Reply Route(const std::string& method, const std::string& path, std::size_t bodyBytes) {
  if (method == "GET" && path == "/api/scene") return {200, SceneAnswer()};
  if (method == "POST") return {200, "{\"read\":" + std::to_string(bodyBytes) + "}"};
  return {404, "{\"error\":\"no such page\"}"};
}

// A listening socket on 127.0.0.1, any free port.
int Listen(uint16_t* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    std::perror("http_server_bench: listen");
    std::exit(2);
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// --- libmicrohttpd, configured as PreviewServer configures it ---

struct MhdExchange {
  bool started = false;
  std::size_t bodyBytes = 0;
};

MHD_Result MhdSend(MHD_Connection* connection, const Reply& reply) {
  MHD_Response* response =
      MHD_create_response_from_buffer(reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  const MHD_Result queued = MHD_queue_response(connection, reply.status, response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result MhdAccess(void*, MHD_Connection* connection, const char* url, const char* method, const char*, const char*,
                     std::size_t* uploadSize, void** state) {
  if (*state == nullptr) *state = new MhdExchange();
  auto& exchange = *static_cast<MhdExchange*>(*state);
  const Reply tooLarge{413, "{\"error\":\"the request body is larger than 1 MiB\"}"};
  if (!exchange.started) {
    exchange.started = true;
    const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    if (length != nullptr && std::strtoull(length, nullptr, 10) > Limits::kMaxBody)
      return MhdSend(connection, tooLarge);
    return MHD_YES;
  }
  if (*uploadSize != 0) {
    if (*uploadSize > Limits::kMaxBody - exchange.bodyBytes) {
      *uploadSize = 0;
      return MhdSend(connection, tooLarge);
    }
    exchange.bodyBytes += *uploadSize;
    *uploadSize = 0;
    return MHD_YES;
  }
  return MhdSend(connection, Route(method, url, exchange.bodyBytes));
}

void MhdCompleted(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<MhdExchange*>(*state);
  *state = nullptr;
}

[[noreturn]] void ServeMhd() {
  uint16_t port = 0;
  const int fd = Listen(&port);
  MHD_Daemon* daemon =
      MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD, 0, nullptr, nullptr, &MhdAccess, nullptr, MHD_OPTION_LISTEN_SOCKET,
                       fd, MHD_OPTION_CONNECTION_LIMIT, Limits::kMaxConnections, MHD_OPTION_PER_IP_CONNECTION_LIMIT,
                       Limits::kMaxConnectionsPerClient, MHD_OPTION_CONNECTION_TIMEOUT, Limits::kIdleTimeoutSeconds,
                       MHD_OPTION_CONNECTION_MEMORY_LIMIT, Limits::kHeaderMemory, MHD_OPTION_NOTIFY_COMPLETED,
                       &MhdCompleted, nullptr, MHD_OPTION_END);
  if (daemon == nullptr) {
    std::fprintf(stderr, "http_server_bench: libmicrohttpd did not start\n");
    std::exit(2);
  }
  std::printf("%u\n", port);
  std::fflush(stdout);
  for (;;) ::pause();
}

// --- Boost.Beast, held to the same limits ---

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

class BeastServer {
 public:
  explicit BeastServer(int fd) : acceptor_(io_, tcp::v4(), fd) {}
  void Run() {
    Accept();
    io_.run();
  }

 private:
  // One connection: the request head and body read a piece at a time, the
  // 10 s renewed with every piece (like libmicrohttpd's timeout: a client
  // dripping bytes stays, a silent one goes), keep-alive as asked.
  class Session : public std::enable_shared_from_this<Session> {
   public:
    Session(BeastServer& server, tcp::socket socket, net::ip::address address)
        : server_(server), stream_(std::move(socket)), address_(address) {
      ++server_.connections_;
      ++server_.perAddress_[address_];
    }
    ~Session() {
      --server_.connections_;
      if (--server_.perAddress_[address_] == 0) server_.perAddress_.erase(address_);
    }
    void Read() {
      parser_.emplace();
      parser_->header_limit(static_cast<std::uint32_t>(Limits::kHeaderMemory));
      parser_->body_limit(Limits::kMaxBody);
      ReadSome();
    }

   private:
    void ReadSome() {
      stream_.expires_after(std::chrono::seconds(Limits::kIdleTimeoutSeconds));
      http::async_read_some(
          stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
            if (error == http::error::body_limit) {
              self->Answer(413, "{\"error\":\"the request body is larger than 1 MiB\"}", false);
            } else if (error) {
              self->Close();
            } else if (self->parser_->is_done()) {
              const auto& request = self->parser_->get();
              const Reply reply =
                  Route(std::string(request.method_string()), std::string(request.target()), request.body().size());
              self->Answer(reply.status, reply.body, request.keep_alive());
            } else {
              self->ReadSome();
            }
          });
    }
    void Answer(unsigned status, const std::string& body, bool keepAlive) {
      response_ = {};
      response_.result(status);
      response_.version(11);
      response_.set(http::field::content_type, "application/json");
      response_.keep_alive(keepAlive);
      response_.body() = body;
      response_.prepare_payload();
      stream_.expires_after(std::chrono::seconds(Limits::kIdleTimeoutSeconds));
      http::async_write(stream_, response_,
                        [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                          if (error || !keepAlive) {
                            self->Close();
                          } else {
                            self->Read();
                          }
                        });
    }
    void Close() {
      beast::error_code ignored;
      stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
      stream_.close();
    }

    BeastServer& server_;
    beast::tcp_stream stream_;
    // Bounded: the parser holds the head in it, at most kHeaderMemory.
    beast::flat_buffer buffer_{2 * Limits::kHeaderMemory};
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> response_;
    net::ip::address address_;
  };

  void Accept() {
    acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (!error) {
        beast::error_code ignored;
        const net::ip::address address = socket.remote_endpoint(ignored).address();
        const auto found = perAddress_.find(address);
        const unsigned fromAddress = found == perAddress_.end() ? 0 : found->second;
        if (connections_ >= Limits::kMaxConnections || fromAddress >= Limits::kMaxConnectionsPerClient) {
          socket.close(ignored);
        } else {
          std::make_shared<Session>(*this, std::move(socket), address)->Read();
        }
      }
      Accept();
    });
  }

  net::io_context io_{1};
  tcp::acceptor acceptor_;
  unsigned connections_ = 0;
  std::map<net::ip::address, unsigned> perAddress_;
};

[[noreturn]] void ServeBeast() {
  uint16_t port = 0;
  const int fd = Listen(&port);
  BeastServer server(fd);
  std::printf("%u\n", port);
  std::fflush(stdout);
  server.Run();
  std::exit(2);
}

// --- the attacks, from this process, every socket to 127.0.0.1 ---

int Connect(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// Reads until the peer closes or `deadline`; false on a timeout.
bool ReadToEnd(int fd, std::string* text, Clock::time_point deadline) {
  char chunk[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return true;
    text->append(chunk, static_cast<std::size_t>(got));
  }
}

// True while the server keeps `fd` open (nothing to read, no hang-up).
bool StillHeld(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) == 0) return true;
  char c;
  return ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK) > 0;
}

struct Probes {
  std::vector<double> milliseconds;
  int failed = 0;
};

// One normal request: a new connection, the answer read whole and checked.
bool NormalRequest(uint16_t port, double* milliseconds) {
  const Clock::time_point start = Clock::now();
  const int fd = Connect(port);
  if (fd < 0) return false;
  const std::string request =
      "GET /api/scene HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  std::string answer;
  const bool read =
      SendAll(fd, request.data(), request.size()) && ReadToEnd(fd, &answer, start + std::chrono::seconds(5));
  ::close(fd);
  *milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  return read && answer.rfind("HTTP/1.1 200", 0) == 0 && answer.size() > SceneAnswer().size() &&
         answer.compare(answer.size() - SceneAnswer().size(), SceneAnswer().size(), SceneAnswer()) == 0;
}

class Server {
 public:
  explicit Server(const std::string& library) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string self = "/proc/self/exe", serve = "--serve", name = library;
    char* argv[] = {self.data(), serve.data(), name.data(), nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) std::exit(2);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    port_ = static_cast<uint16_t>(std::atoi(line.c_str()));
    if (port_ == 0) {
      std::fprintf(stderr, "http_server_bench: the %s server did not start\n", library.c_str());
      std::exit(2);
    }
  }
  ~Server() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  uint16_t Port() const { return port_; }
  // The most memory the server's process has held, MB.
  double PeakMb() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    }
    return 0;
  }

 private:
  pid_t pid_ = 0;
  uint16_t port_ = 0;
};

struct Outcome {
  std::string what;  // what became of the attackers
  bool bodyReadWhole = false;
};

// `count` sockets that never send a byte, held for `seconds`.
Outcome Idle(uint16_t port, int count, int seconds) {
  std::vector<int> sockets;
  for (int i = 0; i < count; ++i) {
    const int fd = Connect(port);
    if (fd >= 0) sockets.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const auto held = std::count_if(sockets.begin(), sockets.end(), StillHeld);
  for (int fd : sockets) ::close(fd);
  return {"idle held " + std::to_string(held) + "/" + std::to_string(count)};
}

// `count` clients sending their request head a byte a second for `seconds`.
Outcome Slow(uint16_t port, int count, int seconds) {
  std::vector<int> sockets;
  const std::string head = "GET /api/scene HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nX-Drip: ";
  for (int i = 0; i < count; ++i) {
    const int fd = Connect(port);
    if (fd >= 0 && SendAll(fd, head.data(), head.size())) sockets.push_back(fd);
  }
  for (int s = 0; s < seconds; ++s) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int fd : sockets) SendAll(fd, "a", 1);
  }
  const auto held = std::count_if(sockets.begin(), sockets.end(), StillHeld);
  for (int fd : sockets) ::close(fd);
  return {"slow held " + std::to_string(held) + "/" + std::to_string(count)};
}

// POSTs with a chunked body of 1 GiB, each sent until the server stops it,
// one after another for `seconds`.
Outcome Chunked(uint16_t port, int seconds) {
  const std::string head = "POST /api/field HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                           "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  const std::size_t chunkBytes = std::size_t{1} << 20;
  const std::string chunk = "100000\r\n" + std::string(chunkBytes, ' ') + "\r\n";
  const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
  int bodies = 0;
  std::size_t most = 0;
  std::map<std::string, int> answers;
  bool readWhole = false;
  while (Clock::now() < end) {
    const int fd = Connect(port);
    if (fd < 0) {
      ++answers["no connection"];
      continue;
    }
    std::size_t sent = 0;
    bool whole = SendAll(fd, head.data(), head.size());
    while (whole && sent < (std::size_t{1} << 30)) {
      whole = SendAll(fd, chunk.data(), chunk.size());
      if (whole) sent += chunkBytes;
    }
    if (whole) whole = SendAll(fd, "0\r\n\r\n", 5);
    std::string answer;
    ReadToEnd(fd, &answer, Clock::now() + std::chrono::seconds(5));
    ::close(fd);
    const std::string status = answer.size() >= 12 ? answer.substr(9, 3) : "closed";
    ++answers[status];
    ++bodies;
    most = std::max(most, sent);
    readWhole = readWhole || (whole && status == "200");
  }
  std::string what = "chunked " + std::to_string(bodies) + " bodies, at most " + std::to_string(most >> 20) +
                     " MiB sent of one, answers";
  for (const auto& [status, count] : answers) what += " " + status + " x" + std::to_string(count);
  return {what, readWhole};
}

struct Row {
  std::string library, attack;
  Probes probes;
  double peakMb = 0;
  std::vector<Outcome> outcomes;
};

Row Measure(const std::string& library, const std::string& attack) {
  Server server(library);
  Row row{library, attack, {}, 0, {}};
  std::atomic<bool> done{false};
  std::thread prober([&] {
    while (!done) {
      double ms = 0;
      if (NormalRequest(server.Port(), &ms)) {
        row.probes.milliseconds.push_back(ms);
      } else {
        ++row.probes.failed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::vector<std::function<Outcome()>> attacks;
  const uint16_t port = server.Port();
  if (attack == "quiet")
    attacks.push_back([] {
      std::this_thread::sleep_for(std::chrono::seconds(3));
      return Outcome{"-"};
    });
  if (attack == "idle" || attack == "all") attacks.push_back([port] { return Idle(port, 200, 12); });
  if (attack == "slow" || attack == "all") attacks.push_back([port] { return Slow(port, 14, 12); });
  if (attack == "chunked" || attack == "all") attacks.push_back([port] { return Chunked(port, 6); });
  std::vector<Outcome> outcomes(attacks.size());
  std::vector<std::thread> running;
  for (std::size_t i = 0; i < attacks.size(); ++i) running.emplace_back([&, i] { outcomes[i] = attacks[i](); });
  for (std::thread& t : running) t.join();
  done = true;
  prober.join();
  row.peakMb = server.PeakMb();
  row.outcomes = outcomes;
  return row;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

int RunAll() {
  std::printf("%-6s %-8s %7s %6s %9s %9s %9s %8s  %s\n", "server", "attack", "requests", "failed", "median ms",
              "p99 ms", "max ms", "peak MB", "attackers");
  bool sound = true;
  for (const char* attack : {"quiet", "idle", "slow", "chunked", "all"}) {
    for (const char* library : {"mhd", "beast"}) {
      const Row row = Measure(library, attack);
      const auto& ms = row.probes.milliseconds;
      std::string what;
      for (const Outcome& o : row.outcomes) {
        what += (what.empty() ? "" : "; ") + o.what;
        sound = sound && !o.bodyReadWhole;
      }
      sound = sound && row.probes.failed == 0 && !ms.empty();
      std::printf("%-6s %-8s %8zu %6d %9.2f %9.2f %9.2f %8.1f  %s\n", library, attack, ms.size() + row.probes.failed,
                  row.probes.failed, Percentile(ms, 0.5), Percentile(ms, 0.99),
                  ms.empty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), row.peakMb, what.c_str());
      std::fflush(stdout);
    }
  }
  if (!sound) std::printf("http_server_bench: a normal request failed or a body past the limit was read whole\n");
  return sound ? 0 : 1;
}

}  // namespace
}  // namespace motes::host

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--serve") == 0) {
    if (std::strcmp(argv[2], "mhd") == 0) motes::host::ServeMhd();
    if (std::strcmp(argv[2], "beast") == 0) motes::host::ServeBeast();
    std::fprintf(stderr, "http_server_bench: --serve mhd|beast\n");
    return 2;
  }
  // A Google Benchmark filter that leaves this program's attacks out skips
  // them (BENCH_ARGS=--benchmark_filter=NAME for one group).
  for (int i = 1; i < argc; ++i) {
    const char* filter = "--benchmark_filter=";
    if (std::strncmp(argv[i], filter, std::strlen(filter)) == 0 &&
        !std::regex_search("http_server", std::regex(argv[i] + std::strlen(filter)))) {
      return 0;
    }
  }
  return motes::host::RunAll();
}
