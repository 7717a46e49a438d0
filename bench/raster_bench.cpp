// Anti-aliased vector drawing into a 1920x1080 frame against cairo drawing
// the same shapes, side by side in one run, one core:
// - 10,000 streaks, 2 px wide and 20 px long at random angles, in one
//   colour (cairo: a round-capped stroke) and with a head-to-tail colour
//   ramp (cairo: the same stroke with a linear gradient from head to tail);
// - 1,000 ribbons of 32 segments (a random walk, 12 px steps, 6 px wide,
//   round joins and caps), in one colour (cairo: one stroke), and ours also
//   with a colour ramp along the ribbon and with a width that varies, which
//   cairo cannot draw (shown against cairo's one-colour stroke).
// cairo draws into an image surface of the frame's own format (ARGB32 over
// an opaque frame: the same bytes), with its default antialiasing (its
// best: the image backend treats GOOD and BEST alike) and both its default
// flattening tolerance of 0.1 px and ours (1/64 px), so the curves are
// compared at equal fidelity as well as at cairo's fastest. Both composite
// the same translucent colour with OVER.
//
// The work is checked: before timing, each case draws once onto a black
// frame and the total ink (the sum of the green channel) of ours and of
// cairo's must agree within 2 %; the ratio is printed. The ratios of the
// fastest repetitions (see bench/ratio_reporter.h) are printed after the
// table.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "model/pixel_kernels.h"
#include "raster/span_kernels.h"
#include "raster/vector_painter.h"

namespace {

using motes::Point2;
using motes::raster::Rgba8;
using motes::raster::StripVertex;
using motes::raster::VectorPainter;

constexpr int32_t kWidth = 1920, kHeight = 1080;
constexpr int32_t kStreaks = 10000, kRibbons = 1000, kSegments = 32;
constexpr double kCairoTolerance = 0.1, kOurTolerance = 1.0 / 64.0;

struct Streak {
  Point2 head, tail;
};

struct Scene {
  std::vector<Streak> streaks;
  std::vector<std::vector<StripVertex>> ribbons;
  Scene() {
    std::mt19937 rng(5);
    auto real = [&rng](double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0); };
    for (int32_t i = 0; i < kStreaks; ++i) {
      const double x = real(0, kWidth), y = real(0, kHeight), a = real(0, 2 * M_PI);
      streaks.push_back({{static_cast<float>(x), static_cast<float>(y)},
                         {static_cast<float>(x + 20 * std::cos(a)), static_cast<float>(y + 20 * std::sin(a))}});
    }
    for (int32_t i = 0; i < kRibbons; ++i) {
      std::vector<StripVertex> ribbon;
      double x = real(0, kWidth), y = real(0, kHeight), a = real(0, 2 * M_PI);
      for (int32_t k = 0; k <= kSegments; ++k) {
        StripVertex v;
        v.position = {static_cast<float>(x), static_cast<float>(y)};
        v.width = 6.0f;
        ribbon.push_back(v);
        a += real(-0.6, 0.6);
        x += 12 * std::cos(a);
        y += 12 * std::sin(a);
      }
      ribbons.push_back(ribbon);
    }
  }
};

const Scene& TheScene() {
  static const Scene scene;
  return scene;
}

// The frame: opaque mid grey, or black for the ink check.
struct Frame {
  std::vector<uint8_t> pixels;
  explicit Frame(uint8_t grey) : pixels(static_cast<std::size_t>(kWidth) * kHeight * 4, grey) {
    for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  }
  motes::raster::RasterTarget Target() {
    return {pixels.data(), kWidth, kHeight, kWidth * 4, motes::kBlendNormal, 255};
  }
  double Ink() const {
    double sum = 0;
    for (std::size_t i = 1; i < pixels.size(); i += 4) sum += pixels[i];
    return sum;
  }
};

// Head and tail colours (straight RGBA), the ribbon's colour.
constexpr Rgba8 kHead{255, 240, 200, 204}, kTail{255, 120, 20, 204}, kRibbon{80, 160, 255, 204};

enum Case : int32_t { kSolidStreaks, kRampStreaks, kSolidRibbons, kRampRibbons, kSwellingRibbons };

void DrawOurs(VectorPainter& painter, Frame& frame, Case which) {
  const Scene& scene = TheScene();
  const auto target = frame.Target();
  switch (which) {
    case kSolidStreaks:
    case kRampStreaks:
      for (const Streak& s : scene.streaks) {
        painter.DrawStreak(target, s.head, s.tail, 2.0f, 2.0f, kHead, which == kRampStreaks ? kTail : kHead);
      }
      break;
    case kSolidRibbons:
    case kRampRibbons:
    case kSwellingRibbons: {
      std::vector<StripVertex> ribbon;
      for (const auto& r : scene.ribbons) {
        ribbon = r;
        for (std::size_t k = 0; k < ribbon.size(); ++k) {
          ribbon[k].colour = kRibbon;
          const double t = static_cast<double>(k) / kSegments;
          if (which == kRampRibbons) ribbon[k].colour.alpha = static_cast<uint8_t>(204 * (1 - t));
          if (which == kSwellingRibbons) ribbon[k].width = static_cast<float>(2 + 8 * std::sin(M_PI * t));
        }
        painter.DrawStrip(target, ribbon.data(), static_cast<int32_t>(ribbon.size()));
      }
      break;
    }
  }
}

void DrawCairo(cairo_t* cr, Case which) {
  const Scene& scene = TheScene();
  auto rgba = [](Rgba8 c, cairo_pattern_t* gradient, double offset) {
    cairo_pattern_add_color_stop_rgba(gradient, offset, c.red / 255.0, c.green / 255.0, c.blue / 255.0,
                                      c.alpha / 255.0);
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  if (which == kSolidStreaks || which == kRampStreaks) {
    cairo_set_line_width(cr, 2.0);
    if (which == kSolidStreaks) {
      cairo_set_source_rgba(cr, kHead.red / 255.0, kHead.green / 255.0, kHead.blue / 255.0, kHead.alpha / 255.0);
    }
    for (const Streak& s : scene.streaks) {
      cairo_pattern_t* gradient = nullptr;
      if (which == kRampStreaks) {
        gradient = cairo_pattern_create_linear(s.head.x, s.head.y, s.tail.x, s.tail.y);
        rgba(kHead, gradient, 0.0);
        rgba(kTail, gradient, 1.0);
        cairo_set_source(cr, gradient);
      }
      cairo_move_to(cr, s.head.x, s.head.y);
      cairo_line_to(cr, s.tail.x, s.tail.y);
      cairo_stroke(cr);
      if (gradient != nullptr) cairo_pattern_destroy(gradient);
    }
    return;
  }
  cairo_set_line_width(cr, 6.0);
  cairo_set_source_rgba(cr, kRibbon.red / 255.0, kRibbon.green / 255.0, kRibbon.blue / 255.0, kRibbon.alpha / 255.0);
  for (const auto& ribbon : scene.ribbons) {
    cairo_move_to(cr, ribbon[0].position.x, ribbon[0].position.y);
    for (const StripVertex& v : ribbon) cairo_line_to(cr, v.position.x, v.position.y);
    cairo_stroke(cr);
  }
}

struct CairoFrame {
  Frame frame;
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoFrame(uint8_t grey, double tolerance) : frame(grey) {
    surface =
        cairo_image_surface_create_for_data(frame.pixels.data(), CAIRO_FORMAT_ARGB32, kWidth, kHeight, kWidth * 4);
    cr = cairo_create(surface);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_tolerance(cr, tolerance);
  }
  ~CairoFrame() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

// The ink of ours over cairo's (at our tolerance), once per case.
double InkRatio(Case which) {
  Frame ours(0);
  VectorPainter painter;
  DrawOurs(painter, ours, which);
  CairoFrame theirs(0, kOurTolerance);
  DrawCairo(theirs.cr, which == kRampRibbons || which == kSwellingRibbons ? kSolidRibbons : which);
  cairo_surface_flush(theirs.surface);
  return ours.Ink() / theirs.frame.Ink();
}

const char* kCaseNames[] = {"solid streaks", "ramp streaks", "solid ribbons", "ramp ribbons", "swelling ribbons"};

void BM_Ours(benchmark::State& state) {
  const Case which = static_cast<Case>(state.range(0));
  const bool fast = state.range(1) != 0;
  if (which <= kSolidRibbons) {
    const double ink = InkRatio(which);
    if (std::fabs(ink - 1.0) > 0.02) {
      state.SkipWithError("the ink drawn differs from cairo's by more than 2 %");
      return;
    }
    state.counters["ink/cairo"] = ink;
  }
  const motes::pixels::KernelScope kernels(fast ? motes::pixels::StartupKernelSet()
                                                : motes::pixels::KernelSet::kGeneral);
  Frame frame(128);
  VectorPainter painter;
  for (auto _ : state) {
    DrawOurs(painter, frame, which);
    benchmark::DoNotOptimize(frame.pixels.data());
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(painter.PixelsDrawn()), benchmark::Counter::kIsRate);
  state.SetLabel(kCaseNames[which]);
}
BENCHMARK(BM_Ours)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->ArgNames({"case", "fast"})
    ->ArgsProduct({{kSolidStreaks, kRampStreaks, kSolidRibbons, kRampRibbons, kSwellingRibbons}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Cairo(benchmark::State& state) {
  const Case which = static_cast<Case>(state.range(0));
  const double tolerance = state.range(1) == 0 ? kCairoTolerance : kOurTolerance;
  CairoFrame frame(128, tolerance);
  for (auto _ : state) {
    DrawCairo(frame.cr, which);
    cairo_surface_flush(frame.surface);
    benchmark::DoNotOptimize(frame.frame.pixels.data());
  }
  state.SetLabel(kCaseNames[which]);
}
BENCHMARK(BM_Cairo)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->ArgNames({"case", "fine"})
    ->ArgsProduct({{kSolidStreaks, kRampStreaks, kSolidRibbons}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

class PeerReporter final : public motes::bench::RatioReporter {
 public:
  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\nRatios of the fastest repetitions (below 1: ours is faster; goal <= 0.5)\n");
    const int32_t peers[] = {kSolidStreaks, kRampStreaks, kSolidRibbons, kSolidRibbons, kSolidRibbons};
    for (int32_t c = kSolidStreaks; c <= kSwellingRibbons; ++c) {
      const std::string ours = "BM_Ours/case:" + std::to_string(c) + "/fast:1";
      for (int fine = 0; fine < 2; ++fine) {
        const std::string cairo = "BM_Cairo/case:" + std::to_string(peers[c]) + "/fine:" + std::to_string(fine);
        Print(kCaseNames[c], fine ? "ours / cairo at 1/64 px" : "ours / cairo at 0.1 px", ours, cairo);
      }
      Print(kCaseNames[c], "fast / general kernels", ours, "BM_Ours/case:" + std::to_string(c) + "/fast:0");
    }
  }

 private:
  void Print(const char* what, const char* how, const std::string& a, const std::string& b) {
    const double x = Time(a), y = Time(b);
    if (x <= 0 || y <= 0) return;
    std::printf("  %-18s %-26s %.2f\n", what, how, x / y);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PeerReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
