// The edge-point filter on a full-HD frame: the scalar and vector paths,
// against a plain copy of the frame (the memory floor) and OpenCV's
// filter2D with the same 4 x 4 kernel on one thread. A summary line at the
// end gives the ratios.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "imaging/edge_filter.h"
#include "model/bitmap.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

// A picture with hard and soft edges: a diagonal gradient, bright and dark
// rectangles and discs, and some noise.
const motes::Bitmap& Frame() {
  static const motes::Bitmap frame = [] {
    motes::Bitmap image;
    image.Create(kWidth, kHeight);
    uint32_t seed = 12345;
    auto noise = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int32_t>(seed >> 28);
    };
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        int32_t level = (x + y) * 255 / (kWidth + kHeight);
        if ((x / 160 + y / 120) % 5 == 0) level = 255 - level;
        const int32_t dx = x % 240 - 120, dy = y % 180 - 90;
        const bool disc = dx * dx + dy * dy < 60 * 60;
        uint8_t* p = image.PixelAddress(x, y);
        p[0] = static_cast<uint8_t>(disc ? 40 : (level + noise()) & 255);
        p[1] = static_cast<uint8_t>(disc ? 220 : (level * 3 / 4 + noise()) & 255);
        p[2] = static_cast<uint8_t>(disc ? 90 : (255 - level + noise()) & 255);
        p[3] = 255;
      }
    }
    return image;
  }();
  return frame;
}

std::size_t FrameBytes() { return static_cast<std::size_t>(kWidth) * kHeight * 4; }

// The filter works in place, so each run starts from a fresh copy (not
// timed).
template <void (*Filter)(motes::Bitmap&, int32_t)>
void FilterBench(benchmark::State& state) {
  const int32_t orientation = static_cast<int32_t>(state.range(0));
  motes::Bitmap image;
  image.CopyFrom(Frame());
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image.GetBits(), Frame().GetBits(), FrameBytes());
    state.ResumeTiming();
    Filter(image, orientation);
    benchmark::DoNotOptimize(image.GetBits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(FrameBytes()));
}

void BM_EdgeFilterScalar(benchmark::State& state) { FilterBench<motes::EdgeFilterScalar>(state); }
void BM_EdgeFilterVector(benchmark::State& state) { FilterBench<motes::EdgeFilterVector>(state); }
BENCHMARK(BM_EdgeFilterScalar)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeFilterVector)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> target(FrameBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), Frame().GetBits(), FrameBytes());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(FrameBytes()));
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMillisecond);

// The same weights as the filter's windows: rows y - 2 .. y + 1 and columns
// x - 1 .. x + 2 around the anchor, signed 16-bit results per channel.
void BM_OpenCvFilter2D(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t orientation = static_cast<int32_t>(state.range(0));
  cv::Mat kernel(4, 4, CV_32F);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      const float rowWeights[4] = {-2, -1, 1, 2};
      const float columnWeights[4] = {2, 1, -1, -2};
      kernel.at<float>(j, i) = orientation == 0 ? rowWeights[j] : columnWeights[i];
    }
  }
  const cv::Mat source(kHeight, kWidth, CV_8UC4, Frame().GetBits());
  cv::Mat result;
  for (auto _ : state) {
    cv::filter2D(source, result, CV_16S, kernel, cv::Point(1, 2), 0, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(result.data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(FrameBytes()));
}
BENCHMARK(BM_OpenCvFilter2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Remembers the time per run of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* orientation : {"0", "1"}) {
    const auto& t = reporter.times;
    const auto scalar = t.find(std::string("BM_EdgeFilterScalar/") + orientation);
    const auto vector = t.find(std::string("BM_EdgeFilterVector/") + orientation);
    const auto opencv = t.find(std::string("BM_OpenCvFilter2D/") + orientation);
    const auto copy = t.find("BM_FrameMemcpy");
    if (scalar == t.end() || vector == t.end() || opencv == t.end() || copy == t.end()) continue;
    std::printf(
        "summary orientation %s (%dx%d): vector %.3f ms, scalar/vector %.2fx, "
        "filter2D/vector %.2fx, vector/memcpy %.2fx\n",
        orientation, kWidth, kHeight, vector->second, scalar->second / vector->second,
        opencv->second / vector->second, vector->second / copy->second);
  }
  benchmark::Shutdown();
  return 0;
}
