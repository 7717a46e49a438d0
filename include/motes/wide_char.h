// The wide character of every text exchanged with the host, and the size of
// its fixed text buffers. Apart from the rest of platform/platform.h, so
// that the object interfaces need nothing beyond <cstdint>.
#pragma once

#include <cstdint>

namespace motes {

// Wide text is UTF-16 everywhere: the host exchanges file names as UTF-16.
#ifdef _WIN32
using WideChar = wchar_t;
#else
using WideChar = char16_t;
#endif
static_assert(sizeof(WideChar) == 2, "file names are exchanged as UTF-16 units");

// Every fixed text buffer exchanged with the host holds 259 characters and
// the terminator.
inline constexpr int32_t kPathBufferSize = 260;

}  // namespace motes
