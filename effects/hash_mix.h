// A 32-bit integer hash with good avalanche (every input bit changes about
// half of the output bits): for noise lattices and per-particle flicker,
// which must be random-looking yet the same on every build and every seek.
#pragma once

#include <cstdint>

namespace motes {

constexpr uint32_t HashMix(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A number in [0, 1) from a hash: its top 24 bits.
constexpr float HashUnit(uint32_t hash) { return static_cast<float>(hash >> 8) * (1.0f / 16777216.0f); }

}  // namespace motes
