// Per-instance handles of shapes and effects: distinct nonzero numbers,
// handed out in creation order. A fresh clone has 0 until the host gives it
// one.
#pragma once

#include <cstdint>

namespace motes {

int32_t NextObjectHandle();

}  // namespace motes
