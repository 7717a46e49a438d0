#include "model/object_handle.h"

namespace motes {

int32_t NextObjectHandle() {
  // Objects are only made on the host's thread.
  static int32_t next = 0;
  if (next == INT32_MAX) next = 0;
  return ++next;
}

}  // namespace motes
