// Drawing 10 000 particles (64x64 sprite, 8..40 pixels wide) into a
// 1920x1080 frame, the way the sprite drawing does it: resample, tint,
// blit (plain or transformed). Peers measured in the same run: the general
// kernels (fast ones switched off) and pixman compositing the same sprites.
// Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/bitmap.h"
#include "model/pixel_kernels.h"

namespace {

using motes::Bitmap;

constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080, kParticles = 10000;

struct Particle {
  float x, y, size, angle;
  uint8_t colour[4];
};

struct Scene {
  Bitmap sprite;
  std::vector<uint8_t> frame;
  std::vector<Particle> particles;
  // Sprites already resampled to each particle's size, for the blit-only runs.
  std::vector<Bitmap> resampled;
  std::vector<std::vector<uint32_t>> premultiplied;  // the same, for pixman
  Scene() {
    sprite.Create(64, 64);
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
        const double a = r >= 1.0 ? 0.0 : (1.0 - r) * (1.0 - r);
        uint8_t* p = sprite.PixelAddress(x, y);
        p[0] = 255;
        p[1] = static_cast<uint8_t>(200 - x);
        p[2] = static_cast<uint8_t>(100 + y);
        p[3] = static_cast<uint8_t>(255.0 * a + 0.5);
      }
    }
    frame.resize(static_cast<std::size_t>(kFrameWidth) * kFrameHeight * 4);
    std::mt19937 rng(7);
    for (std::size_t i = 0; i < frame.size(); i += 4) {
      frame[i] = static_cast<uint8_t>(rng());
      frame[i + 1] = static_cast<uint8_t>(rng());
      frame[i + 2] = static_cast<uint8_t>(rng());
      frame[i + 3] = 255;
    }
    auto real = [&rng](double lo, double hi) {
      return static_cast<float>(lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0));
    };
    for (int i = 0; i < kParticles; ++i) {
      Particle p;
      p.x = real(-20, kFrameWidth);
      p.y = real(-20, kFrameHeight);
      p.size = real(8, 40);
      p.angle = real(-180, 180);
      const bool white = rng() % 2 == 0;
      for (int c = 0; c < 4; ++c)
        p.colour[c] = white ? 255 : static_cast<uint8_t>(128 + rng() % 128);
      particles.push_back(p);
      Bitmap r;
      sprite.Resample(r, static_cast<int32_t>(p.size), static_cast<int32_t>(p.size), 0);
      std::vector<uint32_t> words(static_cast<std::size_t>(r.GetWidth()) * r.GetHeight());
      for (std::size_t k = 0; k < words.size(); ++k) {
        const uint8_t* q = r.GetBits() + 4 * k;
        const uint32_t a = q[3];
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        words[k] = mul(q[0]) | mul(q[1]) << 8 | mul(q[2]) << 16 | a << 24;
      }
      resampled.push_back(r);
      premultiplied.push_back(std::move(words));
    }
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The whole per-particle pipeline of the sprite drawing.
void DrawAll(Scene& scene, Bitmap& target, bool smoothing, bool rotated) {
  scene.sprite.SetSmoothing(smoothing);
  for (const Particle& p : scene.particles) {
    Bitmap sized;
    const int32_t s = static_cast<int32_t>(p.size);
    scene.sprite.Resample(sized, s, s, 0);
    if (p.colour[0] != 255) sized.Tint(p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
    if (rotated) {
      target.BlitTransformed(sized, motes::kBlendNormal, p.x, p.y, p.size, p.size, 1.0f, p.angle,
                             200);
    } else {
      target.Blit(sized, motes::kBlendNormal, p.x, p.y, p.size, p.size, 200);
    }
  }
}

void BlitAll(Scene& scene, Bitmap& target, bool rotated, int32_t blend) {
  for (std::size_t i = 0; i < scene.particles.size(); ++i) {
    const Particle& p = scene.particles[i];
    if (rotated) {
      target.BlitTransformed(scene.resampled[i], blend, p.x, p.y, p.size, p.size, 1.0f, p.angle,
                             200);
    } else {
      target.Blit(scene.resampled[i], blend, p.x, p.y, p.size, p.size, 200);
    }
  }
}

// range(0): smoothing, range(1): rotated, range(2): fast kernels
void BM_DrawParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<uint8_t> pixels = scene.frame;
  Bitmap target;
  target.Attach(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4);
  target.SetSmoothing(state.range(0) != 0);
  motes::pixels::SetFastKernelsEnabled(state.range(2) != 0);
  for (auto _ : state) {
    DrawAll(scene, target, state.range(0) != 0, state.range(1) != 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  motes::pixels::SetFastKernelsEnabled(true);
  state.counters["particles/s"] = benchmark::Counter(static_cast<double>(kParticles),
                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DrawParticles)
    ->ArgNames({"smooth", "rotated", "fast"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Blits only (sprites resampled beforehand); range(3): blend code.
void BM_BlitParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<uint8_t> pixels = scene.frame;
  Bitmap target;
  target.Attach(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4);
  target.SetSmoothing(state.range(0) != 0);
  motes::pixels::SetFastKernelsEnabled(state.range(2) != 0);
  for (auto _ : state) {
    BlitAll(scene, target, state.range(1) != 0, static_cast<int32_t>(state.range(3)));
    benchmark::DoNotOptimize(pixels.data());
  }
  motes::pixels::SetFastKernelsEnabled(true);
}
BENCHMARK(BM_BlitParticles)
    ->ArgNames({"smooth", "rotated", "fast", "blend"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}, {0, 1, 7}})
    ->Unit(benchmark::kMillisecond);

// pixman compositing the same premultiplied sprites with the same
// placement: OVER (blend 0 / 7) or ADD (blend 1) through a solid mask of
// alpha 200, nearest or bilinear.
void BM_PixmanParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<uint8_t> pixels = scene.frame;
  pixman_image_t* dst =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameWidth, kFrameHeight,
                               reinterpret_cast<uint32_t*>(pixels.data()), kFrameWidth * 4);
  const pixman_color_t grey = {0, 0, 0, 200 * 257};
  pixman_image_t* mask = pixman_image_create_solid_fill(&grey);
  const bool smooth = state.range(0) != 0, rotated = state.range(1) != 0;
  const pixman_op_t op = state.range(3) == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  std::vector<pixman_image_t*> sources;
  for (std::size_t i = 0; i < scene.particles.size(); ++i) {
    const Bitmap& r = scene.resampled[i];
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, r.GetWidth(), r.GetHeight(),
                                                   scene.premultiplied[i].data(), r.GetWidth() * 4);
    pixman_image_set_filter(src, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr,
                            0);
    const Particle& p = scene.particles[i];
    const double k = r.GetWidth() / static_cast<double>(p.size);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    if (rotated) {
      const double a = p.angle * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
      const double half = r.GetWidth() / 2.0;
      t.matrix[0][0] = pixman_double_to_fixed(c * k);
      t.matrix[0][1] = pixman_double_to_fixed(s * k);
      t.matrix[0][2] = pixman_double_to_fixed(half);
      t.matrix[1][0] = pixman_double_to_fixed(-s * k);
      t.matrix[1][1] = pixman_double_to_fixed(c * k);
      t.matrix[1][2] = pixman_double_to_fixed(half);
    } else {
      t.matrix[0][0] = t.matrix[1][1] = pixman_double_to_fixed(k);
    }
    pixman_image_set_transform(src, &t);
    sources.push_back(src);
  }
  for (auto _ : state) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const Particle& p = scene.particles[i];
      if (rotated) {
        // The transform maps destination offsets from the centre.
        const int32_t reach = static_cast<int32_t>(p.size * 0.75f) + 2;
        const int32_t cx = static_cast<int32_t>(p.x), cy = static_cast<int32_t>(p.y);
        pixman_image_composite32(op, sources[i], mask, dst, -reach, -reach, 0, 0, cx - reach,
                                 cy - reach, 2 * reach, 2 * reach);
      } else {
        const int32_t s = static_cast<int32_t>(p.size);
        pixman_image_composite32(op, sources[i], mask, dst, 0, 0, 0, 0,
                                 static_cast<int32_t>(std::floor(p.x + 0.5f)),
                                 static_cast<int32_t>(std::floor(p.y + 0.5f)), s, s);
      }
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  for (pixman_image_t* src : sources) pixman_image_unref(src);
  pixman_image_unref(mask);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanParticles)
    ->ArgNames({"smooth", "rotated", "fast", "blend"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One sprite scaled to 24x24 by each filter (range(0): 0 nearest, 1
// bilinear, 2 area), and the tint of the result.
void BM_ResampleSprite(benchmark::State& state) {
  Scene& scene = TheScene();
  const int32_t kind = static_cast<int32_t>(state.range(0));
  scene.sprite.SetSmoothing(kind == 1);
  for (auto _ : state) {
    Bitmap sized;
    scene.sprite.Resample(sized, 24, 24,
                          kind == 2 ? motes::kResampleArea : motes::kResampleDefault);
    sized.Tint(200, 150, 100, 250);
    benchmark::DoNotOptimize(sized.GetBits());
  }
  state.counters["pixels/s"] =
      benchmark::Counter(24.0 * 24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResampleSprite)->ArgName("filter")->DenseRange(0, 2);

// Collects the times to print peer ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nRatios (time of the first over the second; below 1: first is faster)\n");
    for (int smooth = 0; smooth < 2; ++smooth) {
      for (int rotated = 0; rotated < 2; ++rotated) {
        const std::string tag =
            "smooth:" + std::to_string(smooth) + "/rotated:" + std::to_string(rotated);
        Print("draw fast / general", "BM_DrawParticles/" + tag + "/fast:1",
              "BM_DrawParticles/" + tag + "/fast:0");
        for (int blend : {0, 1, 7}) {
          const std::string b = "/blend:" + std::to_string(blend);
          Print("blit fast / general", "BM_BlitParticles/" + tag + "/fast:1" + b,
                "BM_BlitParticles/" + tag + "/fast:0" + b);
          if (blend != 7) {
            Print("blit fast / pixman", "BM_BlitParticles/" + tag + "/fast:1" + b,
                  "BM_PixmanParticles/" + tag + "/fast:1" + b);
          }
        }
      }
    }
  }

 private:
  void Print(const char* what, const std::string& a, const std::string& b) {
    const auto x = times_.find(a), y = times_.find(b);
    if (x == times_.end() || y == times_.end() || y->second <= 0) return;
    std::printf("  %-22s %-70s %.2f\n", what, a.c_str(), x->second / y->second);
  }
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
