#include "host/io/interrupt_guard.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace motes::host {
namespace {

// Read by the signal handler: a fixed buffer and a flag, nothing that
// allocates.
char gPath[4096];
volatile std::sig_atomic_t gPending = 0;

extern "C" void RemovePartialFile(int signal) {
  if (gPending != 0) ::unlink(gPath);
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InterruptGuard::Install() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, &RemovePartialFile);
}

void InterruptGuard::Writing(const std::string& temporaryPath) {
  gPending = 0;
  if (temporaryPath.size() >= sizeof gPath) return;
  std::memcpy(gPath, temporaryPath.c_str(), temporaryPath.size() + 1);
  gPending = 1;
}

void InterruptGuard::Done() { gPending = 0; }

}  // namespace motes::host
