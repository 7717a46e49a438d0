// Drawing 10 000 particles (64x64 sprite, 8..40 pixels wide) into an opaque
// 1920x1080 frame, the way the sprite drawing does it: resample, tint,
// blit (plain or transformed). Peers measured in the same run: the general
// kernels (fast ones switched off) and pixman compositing the same sprites
// over the same frame pixels. Ratios are printed at the end.
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <pixman.h>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "model/bitmap.h"
#include "model/pixel_kernels.h"

namespace {

using motes::Bitmap;

constexpr int32_t kFrameWidth = 1920, kFrameHeight = 1080, kParticles = 10000;
// The alpha byte of every blit (a particle part-way through its fade).
constexpr uint32_t kBlitAlpha = 200;

// x and y are the middle of a rotated sprite but the top-left corner of an aligned one, as the
// pixman boxes below take them. size is the side in frame pixels and stays fractional; angle is in
// degrees.
struct Particle {
  float x, y, size, angle;
  uint8_t colour[4];
};

// Input shared by the sprite benchmarks. resampled[i] and faded[i] belong to particles[i], so the
// three vectors must be filled together. Runs copy frame before drawing but change the smoothing
// of sprite in place, so a run that resamples has to set it first.
struct Scene {
  Bitmap sprite;
  std::vector<uint8_t> frame;
  std::vector<Particle> particles;
  // Sprites already resampled to each particle's size, for the blit-only runs.
  std::vector<Bitmap> resampled;
  // The same premultiplied and faded by the blits' alpha of 200, for pixman.
  std::vector<std::vector<uint32_t>> faded;
  // The generator has a fixed seed and every draw is a statement of its own, so the scene is the
  // same on each start. Adding or moving a draw changes all particles after it.
  Scene() {
    sprite.Create(64, 64);
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) {
        // 31.5 is the middle of pixels 0 to 63. Pixel (31, 31) lies 0.022 of the radius out, so
        // its alpha is 255 * 0.978 * 0.978, rounded to 244; from the radius of 32 outwards it is
        // 0.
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
      // Dividing by 2 to the 32nd gives a factor in [0, 1); narrowing the result to float can
      // still round it up to hi.
      return static_cast<float>(lo + (hi - lo) * (static_cast<double>(rng()) / 4294967296.0));
    };
    for (int i = 0; i < kParticles; ++i) {
      Particle p;
      // Starting at -20 and ending at the frame's far edges lets sprites hang over all four sides,
      // so clipping is part of what is measured.
      p.x = real(-20, kFrameWidth);
      p.y = real(-20, kFrameHeight);
      p.size = real(8, 40);
      p.angle = real(-180, 180);
      const bool white = rng() % 2 == 0;
      for (int c = 0; c < 4; ++c) p.colour[c] = white ? 255 : static_cast<uint8_t>(128 + rng() % 128);
      particles.push_back(p);
      Bitmap r;
      // The side is cut to whole pixels exactly as DrawAll does it: size 23.7 gives a 23x23
      // sprite, which the blit then stretches to 23.7. The sprite's smoothing is not set here, so
      // blit-only runs use the same pixels whether smoothing is on or off.
      sprite.Resample(r, static_cast<int32_t>(p.size), static_cast<int32_t>(p.size), 0);
      std::vector<uint32_t> words(static_cast<std::size_t>(r.GetWidth()) * r.GetHeight());
      for (std::size_t k = 0; k < words.size(); ++k) {
        // Walks the pixels without the stride, which relies on rows following each other with no
        // padding.
        const uint8_t* q = r.GetBits() + 4 * k;
        // Adding 127 before dividing by 255 rounds to nearest: alpha 244 becomes (48800 + 127) /
        // 255 = 191. The colours are then scaled by this faded alpha, so none exceeds it, as
        // premultiplied pixels require.
        const uint32_t a = (q[3] * kBlitAlpha + 127) / 255;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        words[k] = mul(q[0]) | mul(q[1]) << 8 | mul(q[2]) << 16 | a << 24;
      }
      resampled.push_back(r);
      faded.push_back(std::move(words));
    }
  }
};

// Built on the first call, which the benchmarks make before their timed loop, so the set-up is
// never timed. The reference is not const because runs switch the sprite's smoothing and pixman
// takes writable pointers to the faded pixels.
Scene& TheScene() {
  static Scene scene;
  return scene;
}

// The whole per-particle pipeline of the sprite drawing.
void DrawAll(Scene& scene, Bitmap& target, bool smoothing, bool rotated) {
  // This setting governs the resampling; the caller has already set the target's own smoothing for
  // the blit.
  scene.sprite.SetSmoothing(smoothing);
  for (const Particle& p : scene.particles) {
    // A new bitmap for each particle, so the cost of making and freeing it counts as part of the
    // drawing.
    Bitmap sized;
    const int32_t s = static_cast<int32_t>(p.size);
    scene.sprite.Resample(sized, s, s, 0);
    if (p.colour[0] != 255) sized.Tint(p.colour[0], p.colour[1], p.colour[2], p.colour[3]);
    if (rotated) {
      target.BlitTransformed(sized, motes::kBlendNormal, p.x, p.y, p.size, p.size, 1.0f, p.angle, kBlitAlpha);
    } else {
      target.Blit(sized, motes::kBlendNormal, p.x, p.y, p.size, p.size, kBlitAlpha);
    }
  }
}

// Takes the sprites made in the Scene constructor, so neither resampling nor tinting is timed.
// Sizes stay fractional, so the blit still scales a little.
void BlitAll(Scene& scene, Bitmap& target, bool rotated, int32_t blend) {
  for (std::size_t i = 0; i < scene.particles.size(); ++i) {
    const Particle& p = scene.particles[i];
    if (rotated) {
      target.BlitTransformed(scene.resampled[i], blend, p.x, p.y, p.size, p.size, 1.0f, p.angle, kBlitAlpha);
    } else {
      target.Blit(scene.resampled[i], blend, p.x, p.y, p.size, p.size, kBlitAlpha);
    }
  }
}

// range(0): smoothing, range(1): rotated, range(2): fast kernels
void BM_DrawParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  // Each run draws into its own copy and leaves the scene's frame as it was. Iterations do not
  // restore it: each draws over the picture left by the one before. Declared ahead of target, the
  // buffer also outlives the bitmap attached to it.
  std::vector<uint8_t> pixels = scene.frame;
  Bitmap target;
  target.Attach(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4);
  target.SetSmoothing(state.range(0) != 0);
  const auto family = static_cast<motes::pixels::KernelSet>(state.range(2));
  // Has to be asked before the scope below selects the family, since running instructions the
  // processor lacks would end the program.
  if (!motes::pixels::KernelSetRuns(family)) {
    state.SkipWithError("the processor does not run this kernel family");
    return;
  }
  // A named local, so that it lasts through the whole timed loop; a temporary would be gone at the
  // end of this statement.
  const motes::pixels::KernelScope kernels(family);
  for (auto _ : state) {
    DrawAll(scene, target, state.range(0) != 0, state.range(1) != 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  // The value is the count for one iteration; the library multiplies by the iterations and divides
  // by the time. 20 ms per iteration gives 500 000 particles/s.
  state.counters["particles/s"] =
      benchmark::Counter(static_cast<double>(kParticles), benchmark::Counter::kIsIterationInvariantRate);
}
// The order of the arguments is the order of state.range(n). Their names become part of the
// benchmark names that PeerReporter::Finalize puts together again, so a change here must be made
// there too, or the ratios go missing.
BENCHMARK(BM_DrawParticles)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->ArgNames({"smooth", "rotated", "kernels"})
    ->ArgsProduct({{0, 1}, {0, 1}, motes::bench::KernelFamilies()})
    ->Unit(benchmark::kMillisecond);

// Blits only (sprites resampled beforehand); range(3): blend code.
void BM_BlitParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<uint8_t> pixels = scene.frame;
  Bitmap target;
  target.Attach(pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth * 4);
  target.SetSmoothing(state.range(0) != 0);
  const auto family = static_cast<motes::pixels::KernelSet>(state.range(2));
  if (!motes::pixels::KernelSetRuns(family)) {
    state.SkipWithError("the processor does not run this kernel family");
    return;
  }
  const motes::pixels::KernelScope kernels(family);
  for (auto _ : state) {
    BlitAll(scene, target, state.range(1) != 0, static_cast<int32_t>(state.range(3)));
    benchmark::DoNotOptimize(pixels.data());
  }
}
// The blend codes listed here are repeated in PeerReporter::Finalize, which looks the runs up by
// name.
BENCHMARK(BM_BlitParticles)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->ArgNames({"smooth", "rotated", "kernels", "blend"})
    ->ArgsProduct({{0, 1}, {0, 1}, motes::bench::KernelFamilies(), {0, 1, 7}})
    ->Unit(benchmark::kMillisecond);

// pixman compositing the same sprites at the same places, at its best
// settings: sources premultiplied beforehand with the alpha of 200 folded
// in (no mask), OVER (blend 0 / 7) or ADD (blend 1), nearest or bilinear,
// into the same opaque frame. Destination boxes are the ones our blits
// visit: for rotated sprites the bounding box of the turned sprite with the
// bilinear reach and one pixel of margin; aligned bilinear ones at their
// sub-pixel place (the fraction in the transform); aligned nearest ones at
// whole pixels with whole extents, as our nearest blit rounds them.
void BM_PixmanParticles(benchmark::State& state) {
  Scene& scene = TheScene();
  std::vector<uint8_t> pixels = scene.frame;
  // pixman works directly on this memory and does not own it, so pixels must stay alive until dst
  // is released. The stride is in bytes.
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrameWidth, kFrameHeight,
                                                 reinterpret_cast<uint32_t*>(pixels.data()), kFrameWidth * 4);
  const bool smooth = state.range(0) != 0, rotated = state.range(1) != 0;
  const pixman_op_t op = state.range(3) == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
  // One composite prepared in advance: the source with its filter and transform, and the
  // destination box in frame pixels. Building these before the loop leaves only pixman's
  // compositing in the timing.
  struct Job {
    pixman_image_t* source;
    int32_t x, y, width, height;
  };
  std::vector<Job> jobs;
  for (std::size_t i = 0; i < scene.particles.size(); ++i) {
    const Bitmap& r = scene.resampled[i];
    const double sw = r.GetWidth(), sh = r.GetHeight();
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, r.GetWidth(), r.GetHeight(), scene.faded[i].data(), r.GetWidth() * 4);
    pixman_image_set_filter(src, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    const Particle& p = scene.particles[i];
    Job job{src, 0, 0, 0, 0};
    pixman_f_transform ft;
    pixman_f_transform_init_identity(&ft);
    if (rotated) {
      const double a = p.angle * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
      // Bilinear filtering reaches half a source pixel past each edge, one in all. A 23-pixel
      // source drawn 23.7 wide covers 23.7 * 24 / 23 = 24.73 pixels.
      const double reachW = p.size * (1.0 + (smooth ? 1.0 / sw : 0.0));
      const double reachH = p.size * (1.0 + (smooth ? 1.0 / sh : 0.0));
      // Half the bounding box of the turned rectangle. At 45 degrees a reach of 24.73 both ways
      // gives 17.49.
      const double halfW = std::fabs(c) * reachW / 2.0 + std::fabs(s) * reachH / 2.0;
      const double halfH = std::fabs(s) * reachW / 2.0 + std::fabs(c) * reachH / 2.0;
      // floor, not a bare cast, because positions can be negative and a cast rounds towards zero.
      // With p.x = 100 and halfW = 17.49 the box starts at 81 and is 38 wide.
      job.x = static_cast<int32_t>(std::floor(p.x - halfW)) - 1;
      job.y = static_cast<int32_t>(std::floor(p.y - halfH)) - 1;
      job.width = static_cast<int32_t>(std::ceil(p.x + halfW)) + 1 - job.x;
      job.height = static_cast<int32_t>(std::ceil(p.y + halfH)) + 1 - job.y;
      // The transform leads from box pixels back to sprite pixels, and the steps apply in the
      // order of the calls: make the position relative to the particle's centre, undo the turn,
      // scale to source pixels, move the origin to the sprite's middle. The centre of the particle
      // thus lands on (sw / 2, sh / 2).
      pixman_f_transform_translate(&ft, nullptr, job.x - static_cast<double>(p.x), job.y - static_cast<double>(p.y));
      pixman_f_transform_rotate(&ft, nullptr, c, -s);
      pixman_f_transform_scale(&ft, nullptr, sw / p.size, sh / p.size);
      pixman_f_transform_translate(&ft, nullptr, sw / 2.0, sh / 2.0);
    } else if (smooth) {
      job.x = static_cast<int32_t>(std::floor(p.x)) - 1;
      job.y = static_cast<int32_t>(std::floor(p.y)) - 1;
      job.width = static_cast<int32_t>(std::ceil(p.x + p.size)) + 1 - job.x;
      job.height = static_cast<int32_t>(std::ceil(p.y + p.size)) + 1 - job.y;
      // Carries the sub-pixel place: with p.x = 10.3 the box starts at 9 and the shift is -1.3, so
      // the sprite's left edge falls 1.3 pixels into the box.
      pixman_f_transform_translate(&ft, nullptr, job.x - static_cast<double>(p.x), job.y - static_cast<double>(p.y));
      pixman_f_transform_scale(&ft, nullptr, sw / p.size, sh / p.size);
    } else {
      // Position and size are rounded separately, so no shift is needed: size 23.7 becomes 24
      // pixels, and a 23-pixel source is stepped through at 23 / 24. Sizes start at 8, so the
      // divisions below never meet a zero.
      job.x = static_cast<int32_t>(std::floor(p.x + 0.5f));
      job.y = static_cast<int32_t>(std::floor(p.y + 0.5f));
      job.width = job.height = static_cast<int32_t>(std::floor(p.size + 0.5f));
      pixman_f_transform_scale(&ft, nullptr, sw / job.width, sh / job.height);
    }
    pixman_transform_t t;
    // pixman samples with a 16.16 fixed-point matrix; composing in doubles and converting once at
    // the end keeps rounding from piling up.
    pixman_transform_from_pixman_f_transform(&t, &ft);
    pixman_image_set_transform(src, &t);
    jobs.push_back(job);
  }
  for (auto _ : state) {
    for (const Job& job : jobs) {
      // The source offsets are 0 because the transform already holds the placement. pixman clips
      // boxes that reach outside the frame.
      pixman_image_composite32(op, job.source, nullptr, dst, 0, 0, 0, 0, job.x, job.y, job.width, job.height);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  // Releases the image objects only; the pixels still belong to the scene and to the local copy.
  for (const Job& job : jobs) pixman_image_unref(job.source);
  pixman_image_unref(dst);
}
BENCHMARK(BM_PixmanParticles)
    ->ComputeStatistics("min", motes::bench::MinOf)
    ->ArgNames({"smooth", "rotated", "blend"})
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The rotated bilinear span of premultiplied pixels alone (what the blits
// of turning sprites spend most of their time in), by kernel family: a
// 64 x 64 premultiplied disc with its transparent border, turned by 30
// degrees, 64 rows of 90 target pixels each per iteration (range(0): the
// family).
void BM_RotatedSpan(benchmark::State& state) {
  const auto family = static_cast<motes::pixels::KernelSet>(state.range(0));
  if (!motes::pixels::KernelSetRuns(family)) {
    state.SkipWithError("the processor does not run this kernel family");
    return;
  }
  constexpr int32_t side = 66, rows = 64, span = 90;
  std::vector<uint8_t> sprite(static_cast<std::size_t>(side) * side * 4, 0);
  // Leaves the outermost pixels at zero, so bilinear samples at the rim blend into transparency.
  for (int32_t y = 1; y < side - 1; ++y) {
    for (int32_t x = 1; x < side - 1; ++x) {
      const double d = std::hypot(x - side / 2.0, y - side / 2.0) / (side / 2.0 - 1);
      // The disc is centred on 33 with radius 32. Pixel (49, 33) is half way out: alpha 127,
      // colours 127 * 230 / 255 = 114, below the alpha as premultiplied pixels need.
      const auto a = static_cast<uint32_t>(d >= 1 ? 0 : 255 * (1 - d));
      uint8_t* p = &sprite[(static_cast<std::size_t>(y) * side + x) * 4];
      p[0] = p[1] = p[2] = static_cast<uint8_t>(a * 230 / 255);
      p[3] = static_cast<uint8_t>(a);
    }
  }
  const motes::pixels::SourceImage source{sprite.data(), side, side, side * 4};
  std::vector<uint8_t> frame(static_cast<std::size_t>(rows) * span * 4, 255);
  const motes::pixels::SampledSpanFn fn =
      motes::pixels::KernelsOf(family).sampledRotated[static_cast<int>(motes::pixels::Source::kPremultiplied)]
                                                     [static_cast<int>(motes::pixels::Filter::kBilinear)][0];
  const double c = std::cos(0.5236), sn = std::sin(0.5236);
  // The source position moves by (cos, -sin) for each target pixel to the right, in fixed point.
  const int64_t du = motes::pixels::ToFixed(c), dv = motes::pixels::ToFixed(-sn);
  for (auto _ : state) {
    for (int32_t y = 0; y < rows; ++y) {
      // Turns the row's left end, 45 pixels left of the middle, back into the sprite. Row 32
      // starts at about (-6, 55.5), outside the sprite, and after 45 steps of (0.866, -0.5) passes
      // its centre (33, 33).
      const double s0 = side / 2.0 + (-45.0) * c + (y - 32.0) * sn, t0 = side / 2.0 - (-45.0) * sn + (y - 32.0) * c;
      fn(frame.data() + static_cast<std::size_t>(y) * span * 4, span, source, motes::pixels::ToFixed(s0),
         motes::pixels::ToFixed(t0), du, dv, motes::pixels::PixelTint{}, 255);
    }
    benchmark::DoNotOptimize(frame.data());
  }
  state.counters["pixels/s"] =
      benchmark::Counter(static_cast<double>(rows) * span, benchmark::Counter::kIsIterationInvariantRate);
}
// DenseRange includes its upper end, hence the - 1. Families the processor cannot run are skipped
// inside the function.
BENCHMARK(BM_RotatedSpan)->ArgName("kernels")->DenseRange(0, motes::pixels::kKernelSetCount - 1);

// One sprite scaled to 24x24 by each filter (range(0): 0 nearest, 1
// bilinear, 2 area), and the tint of the result.
void BM_ResampleSprite(benchmark::State& state) {
  Scene& scene = TheScene();
  const int32_t kind = static_cast<int32_t>(state.range(0));
  // Written for every kind, because the sprite is shared and an earlier run may have left the
  // other setting. Kinds 0 and 1 differ only in this; kind 2 asks for the area filter in the
  // Resample call.
  scene.sprite.SetSmoothing(kind == 1);
  for (auto _ : state) {
    Bitmap sized;
    scene.sprite.Resample(sized, 24, 24, kind == 2 ? motes::kResampleArea : motes::kResampleDefault);
    sized.Tint(200, 150, 100, 250);
    benchmark::DoNotOptimize(sized.GetBits());
  }
  state.counters["pixels/s"] = benchmark::Counter(24.0 * 24.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ResampleSprite)->ArgName("filter")->DenseRange(0, 2);

// Peer ratios after the usual table.
class PeerReporter final : public motes::bench::RatioReporter {
 public:
  // Called by the library once all runs are done, so every time is known by now. Runs are found by
  // rebuilding their full names from the argument names and values.
  void Finalize() override {
    RatioReporter::Finalize();
    std::printf("\nRatios (time of the first over the second; below 1: first is faster)\n");
    for (int smooth = 0; smooth < 2; ++smooth) {
      for (int rotated = 0; rotated < 2; ++rotated) {
        const std::string tag = "smooth:" + std::to_string(smooth) + "/rotated:" + std::to_string(rotated);
        const std::string general = "/kernels:0";
        const std::string best = "/kernels:" + std::to_string(static_cast<int>(motes::pixels::StartupKernelSet()));
        for (const int64_t family : motes::bench::KernelFamilies()) {
          // Family 0 is the general one, the divisor of these ratios; against itself it would
          // print 1.00.
          if (family == 0) continue;
          const std::string k = "/kernels:" + std::to_string(family);
          Print("draw family / general", "BM_DrawParticles/" + tag + k, "BM_DrawParticles/" + tag + general);
        }
        for (int blend : {0, 1, 7}) {
          const std::string b = "/blend:" + std::to_string(blend);
          for (const int64_t family : motes::bench::KernelFamilies()) {
            if (family == 0) continue;
            const std::string k = "/kernels:" + std::to_string(family);
            Print("blit family / general", "BM_BlitParticles/" + tag + k + b, "BM_BlitParticles/" + tag + general + b);
          }
          if (blend != 7) {
            Print("blit best / pixman", "BM_BlitParticles/" + tag + best + b, "BM_PixmanParticles/" + tag + b);
          }
        }
      }
    }
  }

 private:
  void Print(const char* what, const std::string& a, const std::string& b) const {
    const double x = Time(a), y = Time(b);
    // A run that was filtered out or skipped has no positive time; its line is left out, which
    // also avoids dividing by zero.
    if (x <= 0 || y <= 0) return;
    std::printf("  %-22s %-70s %.2f\n", what, a.c_str(), x / y);
  }
};

}  // namespace

// Initialize has to come first, as it takes the library's flags out of the arguments that choose
// the runs. The ratios appear during RunSpecifiedBenchmarks, through the reporter's Finalize.
int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  PeerReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
