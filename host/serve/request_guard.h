// Which requests the preview server answers. A page on another site must
// neither read the scene nor change it: a request is refused unless its
// Host names this server by an address (or as localhost) with its port,
// which defeats DNS rebinding (a hostile name made to resolve to this
// machine), and unless its Origin, when it has one, is this server's own,
// which stops cross-site writes. Clients that are not browsers send no
// Origin and are let through on the Host check alone.
#pragma once

#include <string>
#include <utility>

namespace motes::host {

class RequestGuard {
 public:
  // `bind` is the address the server listens on (an IPv4 or IPv6 literal,
  // or localhost); `port` the port it got.
  RequestGuard(std::string bind, int port) : bind_(std::move(bind)), port_(port) {}

  // Empty when the request may be answered, else why it is refused.
  std::string Check(const std::string& host, const std::string& origin) const;
  // Whether a Host header names this server.
  bool IsOwnHost(const std::string& host) const;
  // Whether the address is the loopback (127.0.0.0/8, ::1, localhost).
  static bool IsLoopback(const std::string& address);
  // Whether the address is every interface (0.0.0.0, ::).
  static bool IsWildcard(const std::string& address);

 private:
  std::string bind_;
  int port_;
};

}  // namespace motes::host
