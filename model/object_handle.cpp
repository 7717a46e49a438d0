#include "model/object_handle.h"

#include <atomic>

namespace motes {

int32_t NextObjectHandle() {
  // Shared by every object of the process: a host may create objects on
  // several threads at once (the reference host loads one copy of a scene
  // per render worker), and each must still get a number of its own.
  static std::atomic<int32_t> last{0};
  int32_t current = last.load(std::memory_order_relaxed);
  int32_t next = 0;
  do {
    next = current == INT32_MAX ? 1 : current + 1;
  } while (!last.compare_exchange_weak(current, next, std::memory_order_relaxed));
  return next;
}

}  // namespace motes
