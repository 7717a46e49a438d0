#include "host/serve/request_guard.h"

#include <arpa/inet.h>
#include <cctype>

namespace motes::host {
namespace {

bool IsIpv4(const std::string& text) {
  in_addr address{};
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsIpv6(const std::string& text) {
  in6_addr address{};
  return ::inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Splits "name:port" or "[v6]:port"; the port is -1 when absent and -2
// when it is not a number.
void SplitHost(const std::string& host, std::string* name, int* port) {
  std::string rest;
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) {
      *name = "";
      *port = -2;
      return;
    }
    *name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    // An unbracketed "::1" splits into the name ":" and port 1, so an IPv6 Host passes only in
    // brackets.
    const std::size_t colon = host.rfind(':');
    *name = host.substr(0, colon);
    rest = colon == std::string::npos ? "" : host.substr(colon);
  }
  if (rest.empty()) {
    *port = -1;
    return;
  }
  // One to five digits after the colon, which keeps the sum below within an int.
  if (rest[0] != ':' || rest.size() < 2 || rest.size() > 6) {
    *port = -2;
    return;
  }
  int value = 0;
  for (std::size_t i = 1; i < rest.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(rest[i]))) {
      *port = -2;
      return;
    }
    value = value * 10 + (rest[i] - '0');
  }
  *port = value;
}

}  // namespace

bool RequestGuard::IsLoopback(const std::string& address) {
  const std::string a = Lower(address);
  if (a == "localhost" || a == "::1") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, a.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  return false;
}

bool RequestGuard::IsWildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

bool RequestGuard::IsOwnHost(const std::string& host) const {
  std::string name;
  int port = 0;
  SplitHost(Lower(host), &name, &port);
  // Browsers leave out the port only when it is the scheme's own.
  if (port == -2 || (port == -1 ? 80 : port) != port_) return false;
  const bool literal = IsIpv4(name) || IsIpv6(name);
  if (!literal && name != "localhost") return false;
  if (IsWildcard(bind_)) return true;
  if (IsLoopback(bind_)) return IsLoopback(name);
  return name == Lower(bind_);
}

std::string RequestGuard::Check(const std::string& host, const std::string& origin) const {
  if (host.empty()) return "a request without a Host header";
  if (!IsOwnHost(host)) return "the Host '" + host + "' is not this server";
  if (origin.empty()) return "";
  const std::string scheme = "http://";
  // An https Origin or the literal "null" fails on the scheme. IsOwnHost lowers the case of the
  // rest itself.
  if (Lower(origin).compare(0, scheme.size(), scheme) != 0 || !IsOwnHost(origin.substr(scheme.size()))) {
    return "the Origin '" + origin + "' is not this server";
  }
  return "";
}

}  // namespace motes::host
