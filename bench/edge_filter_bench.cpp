// One edge map refresh of a full-HD frame, as an effect makes it: the copy
// of the host's frame into the map and the edge-point filter over it, by
// the scalar and the vector path. Peers in the same run: a plain copy of
// the frame (the memory floor) and an OpenCV pipeline on one thread that
// makes the same map from the same frame: the frame copied, the 4 x 4
// gradient (sepFilter2D, the kernel being separable: OpenCV evaluates it at
// every pixel, four times the windows our filter evaluates, but with 8 taps
// each instead of 16), magnitudes clamped to bytes, the brightness sum,
// the threshold, and the block decision (one window per 2 x 2 block, picked
// and widened back). Both maps are compared byte for byte before timing. A
// summary line at the end gives the ratios.
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/ratio_reporter.h"
#include "imaging/edge_filter.h"
#include "imaging/edge_map.h"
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

// The benchmarks' host showing the test picture, at a vector level.
class FrameHost final : public motes::bench::BenchHost {
 public:
  explicit FrameHost(int32_t level) : BenchHost(kWidth, kHeight) {
    frame.CopyFrom(Frame());
    simdLevel = level;
    analysis = true;
  }
};

// range(0): kernel orientation. Each iteration refreshes at a later frame,
// so every one copies and filters.
void RefreshBench(benchmark::State& state, int32_t simdLevel) {
  const int32_t orientation = static_cast<int32_t>(state.range(0));
  FrameHost host(simdLevel);
  motes::EdgeMap map;
  int32_t frame = 0;
  for (auto _ : state) {
    map.Refresh(&host, frame++, orientation);
    benchmark::DoNotOptimize(map.Image().GetBits());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBytes()));
}

void BM_EdgeRefreshScalar(benchmark::State& state) { RefreshBench(state, 0); }
void BM_EdgeRefreshVector(benchmark::State& state) { RefreshBench(state, 3); }
BENCHMARK(BM_EdgeRefreshScalar)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeRefreshVector)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_FrameMemcpy(benchmark::State& state) {
  std::vector<uint8_t> target(FrameBytes());
  for (auto _ : state) {
    std::memcpy(target.data(), Frame().GetBits(), FrameBytes());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBytes()));
}
BENCHMARK(BM_FrameMemcpy)->ComputeStatistics("min", motes::bench::MinOf)->Unit(benchmark::kMillisecond);

// The same map with OpenCV. Its buffers are kept between calls, as ours are.
class OpenCvEdgeMap {
 public:
  explicit OpenCvEdgeMap(int32_t orientation) {
    const float weights[4] = {-2, -1, 1, 2};
    const float columnWeights[4] = {2, 1, -1, -2};
    const float ones[4] = {1, 1, 1, 1};
    // Rows y - 2 .. y + 1 and columns x - 1 .. x + 2 around the anchor.
    kx_ = cv::Mat(1, 4, CV_32F, const_cast<float*>(orientation == 0 ? ones : columnWeights)).clone();
    ky_ = cv::Mat(4, 1, CV_32F, const_cast<float*>(orientation == 0 ? weights : ones)).clone();
    // Brightness from the blue, green, red magnitudes, straight to bytes:
    // the weights / 4096 and the offset are binary fractions (exact in
    // float), and rounding (x − 2047.5) / 4096 to nearest is floor(x / 4096)
    // for every whole x, so the byte is the filter's (x >> 12).
    weights_ = (cv::Mat_<float>(1, 5) << 467.0f / 4096, 2404.0f / 4096, 1224.0f / 4096, 0.0f, -2047.5f / 4096);
  }

  const cv::Mat& Make(const cv::Mat& frame) {
    frame.copyTo(copy_);
    const int32_t width = copy_.cols, height = copy_.rows;
    const int32_t top = motes::EdgeStartRow(height);
    map_.create(height, width, CV_8UC4);
    map_.setTo(cv::Scalar::all(0));
    // Blocks: x = 1, 3, … while x < W − 3; y = top, top + 2, … while y < H − 3.
    const int32_t columns = width >= 5 ? (width - 4 + 1) / 2 : 0;
    const int32_t rows = height - 3 > top ? (height - 3 - top + 1) / 2 : 0;
    if (columns <= 0 || rows <= 0) return map_;
    // The band of window anchors, with the rows and columns the windows read.
    const cv::Rect band(0, top - 2, width, 2 * rows + 2);
    cv::sepFilter2D(copy_(band), gradient_, CV_16S, kx_, ky_, cv::Point(1, 2), 0, cv::BORDER_REPLICATE);
    cv::convertScaleAbs(gradient_, magnitude_);
    cv::transform(magnitude_, brightness_, weights_);
    cv::threshold(brightness_, white_, 200.0, 255.0, cv::THRESH_BINARY);
    // One decision per block (its anchor), then widened to the block.
    const cv::Rect anchors(1, 2, 2 * columns, 2 * rows);
    cv::resize(white_(anchors), blocks_, cv::Size(columns, rows), 0, 0, cv::INTER_NEAREST);
    cv::resize(blocks_, wide_, cv::Size(2 * columns, 2 * rows), 0, 0, cv::INTER_NEAREST);
    zero_.create(wide_.size(), CV_8U);
    zero_.setTo(0);
    const cv::Mat planes[4] = {wide_, wide_, wide_, zero_};
    cv::Mat target = map_(cv::Rect(1, top, 2 * columns, 2 * rows));
    cv::merge(planes, 4, merged_);
    merged_.copyTo(target);
    return map_;
  }

 private:
  cv::Mat kx_, ky_, weights_;
  cv::Mat copy_, map_, gradient_, magnitude_, brightness_, white_;
  cv::Mat blocks_, wide_, zero_, merged_;
};

void BM_OpenCvEdgeMap(benchmark::State& state) {
  cv::setNumThreads(1);
  const int32_t orientation = static_cast<int32_t>(state.range(0));
  const cv::Mat frame(kHeight, kWidth, CV_8UC4, Frame().GetBits());
  OpenCvEdgeMap pipeline(orientation);
  // The same map as ours, or the comparison means nothing.
  FrameHost host(3);
  motes::EdgeMap ours;
  ours.Refresh(&host, 0, orientation);
  const cv::Mat& theirs = pipeline.Make(frame);
  const cv::Mat mine(kHeight, kWidth, CV_8UC4, ours.Image().GetBits());
  if (cv::norm(theirs, mine, cv::NORM_INF) != 0.0 || cv::countNonZero(theirs.reshape(1)) == 0) {
    state.SkipWithError("the OpenCV pipeline does not make the same map");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(pipeline.Make(frame).data);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(FrameBytes()));
}
BENCHMARK(BM_OpenCvEdgeMap)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  motes::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* orientation : {"0", "1"}) {
    const double scalar = reporter.Time(std::string("BM_EdgeRefreshScalar/") + orientation);
    const double vector = reporter.Time(std::string("BM_EdgeRefreshVector/") + orientation);
    const double opencv = reporter.Time(std::string("BM_OpenCvEdgeMap/") + orientation);
    const double copy = reporter.Time("BM_FrameMemcpy");
    if (scalar <= 0 || vector <= 0 || opencv <= 0 || copy <= 0) continue;
    std::printf(
        "summary orientation %s (%dx%d, copy and filter): vector %.3f ms, scalar/vector %.2fx, "
        "OpenCV/vector %.2fx, vector/memcpy %.2fx\n",
        orientation, kWidth, kHeight, vector, scalar / vector, opencv / vector, vector / copy);
  }
  benchmark::Shutdown();
  return 0;
}
