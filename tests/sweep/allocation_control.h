// The switch of the sweep's allocator: which allocation fails, how many
// are live, and the host scopes in which nothing fails.
#pragma once

#include <cstdint>

namespace motes::sweep {

struct AllocationState {
  bool armed = false;
  // Allocations counted since arming, and the one that fails.
  int64_t seen = 0;
  int64_t failAt = 0;
  bool failed = false;
  // Inside a host service or a document call: the host's own memory.
  int32_t hostDepth = 0;
  int64_t live = 0;
};

inline AllocationState& State() {
  // Constant-initialised: usable by allocations before main.
  static constinit AllocationState state;
  return state;
}

// From now on, the nth allocation the module makes fails.
inline void ArmAllocationFailure(int64_t n) {
  AllocationState& s = State();
  s.armed = true;
  s.seen = 0;
  s.failAt = n;
  s.failed = false;
}
// Stops failing; true when the armed allocation was reached (and failed).
inline bool DisarmAllocationFailure() {
  AllocationState& s = State();
  s.armed = false;
  return s.failed;
}
inline bool ShouldFailAllocation() {
  AllocationState& s = State();
  if (!s.armed || s.hostDepth > 0) return false;
  if (++s.seen != s.failAt) return false;
  s.failed = true;
  return true;
}
inline void CountAllocation(int64_t delta) { State().live += delta; }
inline int64_t LiveAllocations() { return State().live; }

// Marks a call into the host: allocations inside never fail.
class HostScope {
 public:
  HostScope() { ++State().hostDepth; }
  ~HostScope() { --State().hostDepth; }
  HostScope(const HostScope&) = delete;
  HostScope& operator=(const HostScope&) = delete;
};

}  // namespace motes::sweep
