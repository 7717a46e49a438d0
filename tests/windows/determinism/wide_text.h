// UTF-16 text of the driver's own: the module's wide character, and ASCII
// conversions both ways (the driver's names are ASCII).
#pragma once

#include <string>

#include "motes/wide_char.h"

namespace motes_driver {

using motes::WideChar;
using WideText = std::basic_string<WideChar>;

inline WideText Widen(const std::string& ascii) { return WideText(ascii.begin(), ascii.end()); }

// Characters past ASCII become '?'.
inline std::string Narrow(const WideChar* text) {
  std::string out;
  for (const WideChar* c = text; c != nullptr && *c != 0; ++c) {
    out.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  }
  return out;
}

}  // namespace motes_driver
