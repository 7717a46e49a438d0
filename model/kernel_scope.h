// Which family of pixel kernels the Bitmap operations and the vector
// drawing use. The family is chosen once, the first time any is asked for:
// the fastest this processor runs. A thread may use another one for as long
// as a KernelScope it made lives, which is how the tests compare every
// family with the general kernels and the benchmarks time each; nothing
// else changes the choice, and no thread sees another's scope.
#pragma once

#include <cstdint>

namespace motes::pixels {

// Slowest first; each family runs wherever a later one does. The general
// kernels define every result, the others give the same bytes.
enum class KernelSet : int32_t {
  kGeneral = 0,     // one plain loop per operation
  kScalarFast = 1,  // portable, written for speed
  kSse2 = 2,        // x86 SSE2 where it is (every x86-64 processor)
  kAvx2 = 3,        // x86 AVX2 over SSE2 (entries without an AVX2 kernel stay SSE2)
  kAvx512 = 4,      // x86 AVX-512 F and BW over AVX2, likewise
};
inline constexpr int32_t kKernelSetCount = 5;

// The fastest family this processor runs, chosen on first use and never
// changed.
KernelSet StartupKernelSet();
// Whether this processor (and this build) runs the family.
bool KernelSetRuns(KernelSet set);
// The innermost live KernelScope's family on this thread, or the start-up
// one.
KernelSet CurrentKernelSet();

class KernelScope {
 public:
  // A family the processor cannot run gives the fastest one it can.
  explicit KernelScope(KernelSet set);
  ~KernelScope();
  KernelScope(const KernelScope&) = delete;
  KernelScope& operator=(const KernelScope&) = delete;

 private:
  int32_t previous_;
};

}  // namespace motes::pixels
