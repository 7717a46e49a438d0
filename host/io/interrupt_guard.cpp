#include "host/io/interrupt_guard.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>

namespace motes::host {
namespace {

// Read by the signal handler: fixed buffers and lock-free flags, nothing
// that allocates. A slot's state goes free -> claimed (being filled) ->
// armed (the handler may unlink it) -> free.
enum SlotState : int { kFree = 0, kClaimed = 1, kArmed = 2 };

constexpr std::size_t kPathBytes = 4096;
char gPaths[InterruptGuard::kSlots][kPathBytes];
std::atomic<int> gStates[InterruptGuard::kSlots];
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");

extern "C" void RemovePartialFiles(int signal) {
  for (int i = 0; i < InterruptGuard::kSlots; ++i) {
    if (gStates[i].load() == kArmed) ::unlink(gPaths[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InterruptGuard::Install() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, &RemovePartialFiles);
}

int InterruptGuard::Guard(const std::string& path) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!gStates[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gStates[i].store(kArmed);
    return i;
  }
  return -1;
}

void InterruptGuard::Release(int token) {
  if (token < 0 || token >= kSlots) return;
  gStates[token].store(kFree);
}

}  // namespace motes::host
