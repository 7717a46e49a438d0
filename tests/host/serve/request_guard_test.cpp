#include "host/serve/request_guard.h"

#include <gtest/gtest.h>

namespace motes::host {
namespace {

TEST(RequestGuardTest, OnlyItsOwnHostAndOriginPass) {
  struct Case {
    const char* bind;
    const char* host;
    const char* origin;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1:8420", "", true},
      {"127.0.0.1", "localhost:8420", "http://localhost:8420", true},
      {"127.0.0.1", "LOCALHOST:8420", "", true},
      {"127.0.0.1", "[::1]:8420", "", true},
      {"127.0.0.1", "127.0.0.1:8420", "http://127.0.0.1:8420", true},
      // DNS rebinding: a name of the attacker's that resolves here.
      {"127.0.0.1", "evil.example:8420", "", false},
      {"127.0.0.1", "127.0.0.1.evil.example:8420", "", false},
      {"127.0.0.1", "localhost.evil.example:8420", "", false},
      // Another port, no port, a bad port, no Host at all.
      {"127.0.0.1", "127.0.0.1:8421", "", false},
      {"127.0.0.1", "127.0.0.1", "", false},
      {"127.0.0.1", "127.0.0.1:84x0", "", false},
      {"127.0.0.1", "", "", false},
      // A loopback server is no other machine's.
      {"127.0.0.1", "192.168.1.5:8420", "", false},
      // Cross-site writes: the page of another site, or of no site.
      {"127.0.0.1", "127.0.0.1:8420", "http://evil.example", false},
      {"127.0.0.1", "127.0.0.1:8420", "http://evil.example:8420", false},
      {"127.0.0.1", "127.0.0.1:8420", "null", false},
      {"127.0.0.1", "127.0.0.1:8420", "https://127.0.0.1:8420", false},
      {"127.0.0.1", "127.0.0.1:8420", "http://127.0.0.1:9999", false},
      // Bound to one address: that address only.
      {"192.168.1.5", "192.168.1.5:8420", "http://192.168.1.5:8420", true},
      {"192.168.1.5", "127.0.0.1:8420", "", false},
      // Every interface: any address of the machine, never a name.
      {"0.0.0.0", "10.0.0.7:8420", "", true},
      {"0.0.0.0", "[fe80::1]:8420", "", true},
      {"0.0.0.0", "evil.example:8420", "", false},
  };
  for (const Case& c : cases) {
    const RequestGuard guard(c.bind, 8420);
    const std::string why = guard.Check(c.host, c.origin);
    EXPECT_EQ(why.empty(), c.allowed) << c.bind << " Host " << c.host << " Origin " << c.origin << ": " << why;
  }
  // Port 80 is the one a browser leaves out.
  EXPECT_TRUE(RequestGuard("127.0.0.1", 80).IsOwnHost("localhost"));
}

}  // namespace
}  // namespace motes::host
