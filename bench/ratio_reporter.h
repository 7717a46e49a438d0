// The console reporter of the benchmark programs that print ratios: it
// keeps, for each benchmark, the time per iteration of its fastest
// repetition. On a machine shared with other work the slower repetitions
// carry the noise of whatever else ran; with
// --benchmark_repetitions=N --benchmark_enable_random_interleaving=true the
// minimum compares like with like. Benchmarks registered with
// AddMinStatistic also report that minimum as the aggregate "min", which is
// what this reporter reads when only aggregates are shown. With
// MOTES_BENCH_CPU_TIME=1 the ratios use the processor time of the
// measuring thread instead of the wall time: on a machine loaded past its
// cores, where a pinned benchmark waits for its core, that is the steadier
// witness (both are printed in the table).
#pragma once

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "model/kernel_scope.h"

namespace motes::bench {

inline double MinOf(const std::vector<double>& values) {
  return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// The kernel families (model/kernel_scope.h) as benchmark arguments: every
// one, so that names stay the same on every machine; a benchmark skips
// those the processor does not run.
inline std::vector<int64_t> KernelFamilies() {
  std::vector<int64_t> families;
  for (int64_t family = 0; family < motes::pixels::kKernelSetCount; ++family) families.push_back(family);
  return families;
}

inline benchmark::internal::Benchmark* AddMinStatistic(benchmark::internal::Benchmark* b) {
  return b->ComputeStatistics("min", MinOf);
}

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool single = run.run_type == Run::RT_Iteration;
      const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
      if (!single && !minimum) continue;
      const std::string name = run.run_name.str();
      const double time = cpuTime_ ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
      const auto [at, fresh] = times_.emplace(name, time);
      if (!fresh) at->second = std::min(at->second, time);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The fastest time per iteration of a benchmark (in its own unit), or 0
  // when it did not run or failed.
  double Time(const std::string& name) const {
    const auto at = times_.find(name);
    return at == times_.end() ? 0.0 : at->second;
  }
  const std::map<std::string, double>& Times() const { return times_; }

 private:
  std::map<std::string, double> times_;
  bool cpuTime_ = [] {
    const char* value = std::getenv("MOTES_BENCH_CPU_TIME");
    return value != nullptr && std::string(value) == "1";
  }();
};

}  // namespace motes::bench
