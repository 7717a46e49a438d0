// The burst field of a particle record (`burst`, an int32 of its run
// state): which generation of bursts the particle belongs to (0: born of
// the emitter, 1: a child of one of those, ...), whether it is a burst's
// flash, and whether it has burst already (a particle bursts once).
#pragma once

#include <cstdint>

namespace motes::burst_mark {

inline constexpr int32_t kGenerationMask = 0xFF;
inline constexpr int32_t kFlash = 0x100;
inline constexpr int32_t kSpent = 0x200;

constexpr int32_t Generation(int32_t mark) { return mark & kGenerationMask; }
constexpr bool IsFlash(int32_t mark) { return (mark & kFlash) != 0; }
constexpr bool IsSpent(int32_t mark) { return (mark & kSpent) != 0; }
// A burst's child or flash: drawn and aged by the burst's settings and tracks.
constexpr bool IsChild(int32_t mark) { return (mark & (kGenerationMask | kFlash)) != 0; }
// The mark of a child of a particle marked `parent`: one generation deeper
// (held to the mask, which no bounded setting reaches), not spent.
constexpr int32_t ChildOf(int32_t parent, bool flash) {
  const int32_t generation = Generation(parent) < kGenerationMask ? Generation(parent) + 1 : kGenerationMask;
  return generation | (flash ? kFlash : 0);
}

}  // namespace motes::burst_mark
