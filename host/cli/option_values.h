// The values of the options several commands share: numbers, frame ranges,
// sizes in bytes and checkpoint spacings, each parsed whole (no sign, no
// trailing text) and checked against its bounds.
#pragma once

#include <cstdint>
#include <string>

namespace motes::host {

class OptionValues {
 public:
  // 0 to 4294967295.
  static bool ParseUnsigned(const std::string& text, uint32_t* value);
  // "A-B" (0 <= A <= B <= the last frame number) or "N".
  static bool ParseFrames(const std::string& text, int32_t* first, int32_t* last);
  // Bytes, with an optional binary unit: 1048576, 512K, 64M, 2G (or 2GiB).
  static bool ParseByteCount(const std::string& text, int64_t* bytes);
  // --checkpoint-every: 1 to the last frame number.
  static bool ParseCheckpointEvery(const std::string& text, int32_t* every);
};

}  // namespace motes::host
