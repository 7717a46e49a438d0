#include "model/kernel_scope.h"

namespace motes::pixels {

namespace {

// The scope's family on this thread; below 0 none. On ELF platforms in the
// static TLS block (initial-exec): the general model would make the module
// call the dynamic loader for every look-up and need it as a library of
// its own; one word fits the block's room for libraries opened later.
#if defined(__ELF__)
#define MOTES_STATIC_TLS __attribute__((tls_model("initial-exec")))
#else
#define MOTES_STATIC_TLS
#endif
MOTES_STATIC_TLS thread_local int32_t scoped = -1;

KernelSet Detect() {
#if defined(__x86_64__) || defined(__i386__)
  // The processor's answer (and the system's: AVX needs its registers
  // saved across task switches, which the answer includes). 32-bit x86
  // does not promise SSE2; the module is built for the baseline.
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")) return KernelSet::kAvx512;
  if (__builtin_cpu_supports("avx2")) return KernelSet::kAvx2;
  return __builtin_cpu_supports("sse2") ? KernelSet::kSse2 : KernelSet::kScalarFast;
#else
  return KernelSet::kScalarFast;
#endif
}

}  // namespace

KernelSet StartupKernelSet() {
  static const KernelSet chosen = Detect();
  return chosen;
}

bool KernelSetRuns(KernelSet set) {
  return static_cast<int32_t>(set) >= 0 && static_cast<int32_t>(set) <= static_cast<int32_t>(StartupKernelSet());
}

KernelSet CurrentKernelSet() { return scoped < 0 ? StartupKernelSet() : static_cast<KernelSet>(scoped); }

KernelScope::KernelScope(KernelSet set) : previous_(scoped) {
  scoped = static_cast<int32_t>(KernelSetRuns(set) ? set : StartupKernelSet());
}

KernelScope::~KernelScope() { scoped = previous_; }

}  // namespace motes::pixels
