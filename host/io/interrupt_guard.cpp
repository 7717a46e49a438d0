#include "host/io/interrupt_guard.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <time.h>
#include <unistd.h>

namespace motes::host {
namespace {

// Read by the signal handler: fixed buffers and lock-free flags, nothing
// that allocates. A slot's state goes free -> claimed (its path being
// copied) -> creating (the file may appear any moment) -> armed (the file
// is there) -> free; the handler removes the names of creating and armed
// slots.
enum SlotState : int { kFree = 0, kClaimed = 1, kCreating = 2, kArmed = 3 };

constexpr std::size_t kPathBytes = 4096;
char gPaths[InterruptGuard::kSlots][kPathBytes];
std::atomic<int> gStates[InterruptGuard::kSlots];
std::atomic<bool> gEnding{false};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the states");
static_assert(std::atomic<bool>::is_always_lock_free, "the handler sets the flag");

// A creation is one open(); a hundred milliseconds is ample, and the wait
// also ends when the handler interrupted the creating thread itself.
constexpr int kCreationWaitSteps = 100;

bool AnyCreating() {
  for (int i = 0; i < InterruptGuard::kSlots; ++i) {
    if (gStates[i].load() == kCreating) return true;
  }
  return false;
}

extern "C" void RemovePartialFiles(int signal) {
  gEnding.store(true);
  const timespec step{0, 1000000};
  for (int n = 0; n < kCreationWaitSteps && AnyCreating(); ++n) ::nanosleep(&step, nullptr);
  for (int i = 0; i < InterruptGuard::kSlots; ++i) {
    const int state = gStates[i].load();
    if (state == kCreating || state == kArmed) ::unlink(gPaths[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

int Claim(const std::string& path, SlotState state) {
  if (path.size() >= kPathBytes) return -1;
  for (int i = 0; i < InterruptGuard::kSlots; ++i) {
    int expected = kFree;
    if (!gStates[i].compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(gPaths[i], path.c_str(), path.size() + 1);
    gStates[i].store(state);
    return i;
  }
  return -1;
}

}  // namespace

void InterruptGuard::Install() {
  static std::atomic<bool> installed{false};
  if (installed.exchange(true)) return;
  for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, &RemovePartialFiles);
}

int InterruptGuard::Guard(const std::string& path) { return Claim(path, kArmed); }

int InterruptGuard::Reserve(const std::string& path) {
  if (gEnding.load()) return kEnding;
  const int token = Claim(path, kCreating);
  // Either the handler sees this slot creating (and waits for it), or this
  // sees the run ending (and creates nothing): both are sequentially
  // consistent atomics.
  if (token >= 0 && gEnding.load()) {
    gStates[token].store(kFree);
    return kEnding;
  }
  return token;
}

void InterruptGuard::Created(int token) {
  if (token < 0 || token >= kSlots) return;
  gStates[token].store(kArmed);
}

void InterruptGuard::Release(int token) {
  if (token < 0 || token >= kSlots) return;
  gStates[token].store(kFree);
}

}  // namespace motes::host
