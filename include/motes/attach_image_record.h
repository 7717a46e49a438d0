// The record the kAttachImage property carries: attached image number
// `slot` (1..10) of an effect refers to pixels the host keeps owning.
#pragma once

#include <cstddef>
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

// A host fills the record at these offsets whatever compiler built it: the
// slot, the pointer at its natural alignment, then three 32-bit fields
// (20 bytes for a 32-bit host, 32 with the padding of a 64-bit one).
static_assert(__is_standard_layout(AttachImageRecord), "a record a host fills is a plain layout");
static_assert(offsetof(AttachImageRecord, bits) == sizeof(void*));
static_assert(offsetof(AttachImageRecord, width) == 2 * sizeof(void*));
static_assert(offsetof(AttachImageRecord, height) == 2 * sizeof(void*) + 4);
static_assert(offsetof(AttachImageRecord, stride) == 2 * sizeof(void*) + 8);
static_assert(sizeof(AttachImageRecord) == (sizeof(void*) == 4 ? 20 : 32));

}  // namespace motes
