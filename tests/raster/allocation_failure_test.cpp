// Memory running out: every allocation a draw makes is made to fail in
// turn (this test program replaces operator new). A draw must then return
// false and leave the frame as it was, or, when the failing allocation was
// not its own, draw exactly what it draws otherwise; nothing is thrown.
// And a painter that has drawn a population once draws it again without
// allocating at all.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <vector>

#include "raster/vector_painter.h"
#include "tests/raster/raster_test_frame.h"

namespace {

// Allocations until one fails: -1 never.
int64_t allocationsUntilFailure = -1;
// Allocations made so far.
int64_t allocations = 0;

// Every replaced operator new comes through here, so one countdown covers them all. With
// allocationsUntilFailure at 2, two requests succeed and the third throws. The failing request is
// counted in allocations too.
void* Allocate(std::size_t size) {
  ++allocations;
  if (allocationsUntilFailure == 0) {
    // Disarmed before the throw, so a single request fails and later ones succeed. The -1 also
    // tells the test that the failure was reached.
    allocationsUntilFailure = -1;
    throw std::bad_alloc();
  }
  if (allocationsUntilFailure > 0) --allocationsUntilFailure;
  // malloc(0) may return null, which would pass for running out of memory, so an empty request
  // takes one byte.
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
// The nothrow forms share the countdown and turn its exception into the null their callers test
// for.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
// Memory from Allocate comes from malloc, so each form of delete must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace motes::raster {
namespace {

using test::Rng;
using test::TestFrame;

constexpr Rgba8 kColour{200, 120, 40, 220};

// A random walk from (300, 300): each step turns by up to `turn` radians either way. At 0.3 the
// strip bends gently; at 2.5 it can double back on itself. Shaded vertices take three bytes each
// from rng, so the flag changes what later calls draw.
std::vector<StripVertex> Walk(Rng& rng, int32_t count, double step, double turn, bool shaded) {
  std::vector<StripVertex> strip;
  double x = 300, y = 300, a = 0;
  for (int32_t k = 0; k < count; ++k) {
    strip.push_back({{static_cast<float>(x), static_cast<float>(y)},
                     6.0f,
                     shaded ? Rgba8{rng.Byte(), rng.Byte(), rng.Byte(), 255} : kColour});
    a += rng.Real(-turn, turn);
    x += step * std::cos(a);
    y += step * std::sin(a);
  }
  return strip;
}

TEST(VectorPainterMemory, ADrawThatRunsOutOfMemoryDrawsNothing) {
  Rng rng(51);
  // The vertices are scattered at random, so the outline crosses itself all over the frame.
  std::vector<Point2> polygon(200000);
  for (Point2& p : polygon) p = {static_cast<float>(rng.Real(0, 600)), static_cast<float>(rng.Real(0, 600))};
  const auto smooth = Walk(rng, 40, 12, 0.3, false);
  const auto shaded = Walk(rng, 40, 12, 0.3, true);
  const auto curled = Walk(rng, 60, 3, 2.5, true);
  auto big = Walk(rng, 8, 120, 0.5, true);
  for (StripVertex& v : big) v.width = 90;
  // The lambdas hold the vertices by reference and are built before any failure is armed, so
  // building them takes no part in the countdown.
  const std::vector<std::pair<const char*, std::function<bool(VectorPainter&, const RasterTarget&)>>> draws = {
      {"polygon",
       [&](VectorPainter& p, const RasterTarget& t) { return p.FillPolygon(t, polygon.data(), 200000, kColour); }},
      {"streak",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawStreak(t, {40, 50}, {300, 320}, 9, 2, kColour, Rgba8{}, 3);
       }},
      {"strip, one colour", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, smooth.data(), 40); }},
      {"strip, shaded", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, shaded.data(), 40, 2); }},
      {"strip, curled", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, curled.data(), 60); }},
      {"strip, in bands", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, big.data(), 8, 4); }},
      {"glow",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawGlow(t, {300, 300}, 20, 200, 1.5f, kColour);
       }},
      {"rays",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawRays(t, {300, 300}, 7, 250, 12, 10, kColour, Rgba8{}, 2);
       }},
  };
  TestFrame original(600, 600);
  // Random pixels make a stray change to the frame likely to show in the comparisons.
  original.Randomise(rng, true);
  for (const auto& [name, draw] : draws) {
    TestFrame reference = original;
    {
      VectorPainter painter;
      ASSERT_TRUE(draw(painter, reference.Target()));
    }
    // If the draw changed nothing, a failed and a finished draw would look alike and the
    // comparisons below would prove nothing.
    ASSERT_NE(reference.Pixels(), original.Pixels()) << name;
    int32_t failures = 0;
    // Fails allocation n, counting from 0, until a draw finishes without getting that far. A draw
    // of three allocations fails at n = 0, 1 and 2; at n = 3 the countdown stops at 0, not -1, and
    // the loop ends.
    for (int64_t n = 0;; ++n) {
      TestFrame frame = original;
      bool drawn = false;
      bool reached = false;
      {
        // A new painter for each n, so no buffers kept from an earlier attempt hide an allocation.
        // It is built before the countdown is armed, as is the frame copy.
        VectorPainter painter;
        allocationsUntilFailure = n;
        EXPECT_NO_THROW(drawn = draw(painter, frame.Target())) << name;
        // Must be read before the next line, which sets -1 whether or not the failure happened.
        reached = allocationsUntilFailure == -1;
        // Disarmed here so that the pixel copies and messages below cannot run out instead of the
        // draw.
        allocationsUntilFailure = -1;
      }
      if (!drawn) {
        ++failures;
        ASSERT_TRUE(reached) << name << ": false without running out";
        ASSERT_EQ(frame.Pixels(), original.Pixels()) << name << ": drew before failing at " << n;
      } else {
        ASSERT_EQ(frame.Pixels(), reference.Pixels()) << name << " at " << n;
      }
      if (!reached) break;  // every allocation of the draw succeeded
    }
    // Without one failed draw, the unchanged-frame check above would never have run.
    EXPECT_GT(failures, 0) << name << " never allocated";
  }
}

// The population takes nothing from rng while drawing, so both passes make identical calls and the
// second needs no more room than the first.
TEST(VectorPainterMemory, ASteadyPopulationDrawsWithoutAllocating) {
  Rng rng(52);
  const auto shaded = Walk(rng, 64, 4, 0.3, true);
  const auto curled = Walk(rng, 64, 2, 2.5, true);
  TestFrame frame(600, 600);
  VectorPainter painter;
  auto population = [&] {
    const auto target = frame.Target(kBlendAdditive, 200);
    bool ok = true;
    for (int32_t i = 0; i < 200; ++i) {
      // Spreads the shapes over the frame, wrapping at its edges: i = 100 gives (300, 100).
      const Point2 p{static_cast<float>(i * 3 % 600), static_cast<float>(i * 7 % 600)};
      // The draw stands left of && so that it runs even after an earlier one has returned false.
      ok = painter.DrawStreak(target, p, {p.x + 15, p.y + 9}, 2, 1, kColour, Rgba8{}) && ok;
      ok = painter.FillDisc(target, p, 4.5f, kColour, 2) && ok;
      ok = painter.DrawGlow(target, p, 2, 12, 2, kColour) && ok;
      ok = painter.DrawRays(target, p, 6, 14, 2, static_cast<float>(i), kColour, Rgba8{}) && ok;
    }
    ok = painter.DrawStrip(target, shaded.data(), 64, 2) && ok;
    ok = painter.DrawStrip(target, curled.data(), 64) && ok;
    return ok;
  };
  ASSERT_TRUE(population());
  // Taken after the first pass, whose allocations are allowed; no failure is armed in this test.
  const int64_t before = allocations;
  ASSERT_TRUE(population());
  EXPECT_EQ(allocations, before);
}

}  // namespace
}  // namespace motes::raster
