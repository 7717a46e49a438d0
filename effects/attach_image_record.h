// The record the kAttachImage property carries: attached image number
// `slot` (1..10) of an effect refers to pixels the host keeps owning.
#pragma once

#include <cstdint>

namespace motes {

struct AttachImageRecord {
  int32_t slot;
  uint8_t* bits;
  int32_t width;
  int32_t height;
  // Bytes per row.
  int32_t stride;
};

}  // namespace motes
