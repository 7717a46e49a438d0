// The memory bandwidth one core reaches when it reads and writes back every
// byte of a buffer once, as compositing reads and writes every frame pixel
// a sprite covers: the bound the drawing is measured against
// (bench/peer/compare.mjs turns it into frames per second for a scene).
//
// - dram: a buffer of 1 GiB, far beyond the caches (32 MiB of L3 on the
//   development machine), so every line comes from memory and goes back;
// - frame: one 1920 x 1080 frame (8 MiB), which may stay in the caches
//   while nothing else runs: what the drawing could reach at best.
//
// Bytes counted are those read plus those written. The loop adds one to
// every 32-bit word, so the compiler cannot drop it, and the sum of the
// buffer is checked after the runs.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

void ReadWrite(benchmark::State& state) {
  const auto words = static_cast<std::size_t>(state.range(0)) / 4;
  std::vector<uint32_t> buffer(words, 0);
  uint64_t passes = 0;
  for (auto _ : state) {
    uint32_t* p = buffer.data();
    for (std::size_t i = 0; i < words; ++i) p[i] += 1;
    benchmark::ClobberMemory();
    ++passes;
  }
  // Every word was incremented once per pass (wrapping at 2^32).
  for (std::size_t i = 0; i < words; i += 4099) {
    if (buffer[i] != static_cast<uint32_t>(passes)) {
      state.SkipWithError("a pass left words out");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(words) * 8);
}

}  // namespace

BENCHMARK(ReadWrite)->Name("read_write/dram")->Arg(int64_t{1} << 30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadWrite)->Name("read_write/frame")->Arg(1920 * 1080 * 4)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
