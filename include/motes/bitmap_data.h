// The image record that crosses the module boundary. The host hands images
// to the module (its image loads) as pointers to this record, and the module
// reads the record's fields at fixed offsets, whatever compiler and standard
// library built the host. So it is a plain C layout: five fields, no padding,
// nothing that a standard library lays out its own way.
#pragma once

#include <cstddef>
#include <cstdint>

namespace motes {

// Bits of BitmapData::flags.
enum BitmapFlag : uint32_t {
  // Scaling and blits from or into this image sample bilinearly.
  kBitmapSmoothing = 1u << 0,
  // The pixels were allocated by the module's own image (Bitmap) and are
  // freed with it. A host never sets this bit on an image it hands over;
  // the module never frees the pixels of an image it did not make.
  kBitmapOwnsPixels = 1u << 1,
};

struct BitmapData {
  // Pixel (0, 0); null for an empty image. 32-bit pixels, bytes blue,
  // green, red, alpha (straight alpha).
  uint8_t* bits;
  int32_t width;
  int32_t height;
  // Bytes from one row to the next.
  int32_t stride;
  // BitmapFlag bits; the others are 0.
  uint32_t flags;
};

// The layout every host relies on: the pointer, then four 32-bit fields.
// 20 bytes for a 32-bit host, 24 for a 64-bit one.
// (The builtin, not <type_traits>: this header needs no more of the
// standard library than <cstddef> and <cstdint>.)
static_assert(__is_standard_layout(BitmapData), "the boundary image is a plain layout");
static_assert(offsetof(BitmapData, bits) == 0);
static_assert(offsetof(BitmapData, width) == sizeof(void*));
static_assert(offsetof(BitmapData, height) == sizeof(void*) + 4);
static_assert(offsetof(BitmapData, stride) == sizeof(void*) + 8);
static_assert(offsetof(BitmapData, flags) == sizeof(void*) + 12);
static_assert(sizeof(BitmapData) == sizeof(void*) + 16);

}  // namespace motes
