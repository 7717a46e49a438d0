// What the painter promises beyond coverage (which the cairo tests check):
// colour ramps along streaks and strips, soft edges, the glow's profile,
// symmetric rays, and that degenerate, huge or enormous input draws nothing
// wrong, stays inside the frame and leaves the painter clean.
#include "raster/vector_painter.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "raster/span_kernels.h"
#include "tests/raster/raster_test_frame.h"

namespace motes::raster {
namespace {

using test::Rng;
using test::TestFrame;

constexpr Rgba8 kWhite{255, 255, 255, 255};

// The premultiplied bytes (blue, green, red) of a ramp at t, as they show
// over black.
void Ramp(Rgba8 a, Rgba8 b, double t, double out[3]) {
  uint8_t pa[4], pb[4];
  PremultiplyColour(a.red, a.green, a.blue, a.alpha, 255, pa);
  PremultiplyColour(b.red, b.green, b.blue, b.alpha, 255, pb);
  for (int c = 0; c < 3; ++c) out[c] = pa[c] + (pb[c] - pa[c]) * t;
}

// Interior pixels of a horizontal streak and of a straight strip take the
// colour at their position along it.
TEST(VectorPainter, ColourRampsFollowTheShape) {
  const Rgba8 head{250, 40, 10, 255}, tail{20, 60, 240, 128}, middle{30, 250, 90, 200};
  VectorPainter painter;
  TestFrame streak(64, 32);
  streak.Fill(0, 0, 0, 255);
  ASSERT_TRUE(painter.DrawStreak(streak.Target(), {8, 16}, {56, 16}, 12, 12, head, tail));
  // A strip along the same line through a middle vertex, and the same
  // strip with a bend (its joins exact) and curled (its joins pivoting):
  // the part along the first segment is coloured the same way in all.
  std::vector<StripVertex> straight = {{{8, 16}, 12, head}, {{32, 16}, 12, middle}, {{56, 16}, 12, tail}};
  TestFrame strip(64, 32);
  strip.Fill(0, 0, 0, 255);
  ASSERT_TRUE(painter.DrawStrip(strip.Target(), straight.data(), 3));
  for (int32_t x = 14; x < 50; ++x) {
    const double t = (x + 0.5 - 8.0) / 48.0;
    double want[3];
    Ramp(head, tail, t, want);
    for (int32_t y = 12; y < 20; ++y) {
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(streak.Pixel(x, y)[c], want[c], 0.5) << x << "," << y;
    }
    const double u = x + 0.5 < 32.0 ? (x + 0.5 - 8.0) / 24.0 : (x + 0.5 - 32.0) / 24.0;
    Ramp(x + 0.5 < 32.0 ? head : middle, x + 0.5 < 32.0 ? middle : tail, u, want);
    for (int c = 0; c < 3; ++c) ASSERT_NEAR(strip.Pixel(x, 16)[c], want[c], 0.5) << x;
  }
  for (const double bendY : {16.0 + 24.0, 16.0 + 0.5}) {
    // bendY 40: a right-angle turn; 16.5: a third vertex back over the
    // second segment (a curl, pivoting joins).
    std::vector<StripVertex> bent = {{{8, 16}, 12, head},
                                     {{32, 16}, 12, middle},
                                     {{bendY > 20 ? 32.0f : 20.0f, static_cast<float>(bendY)}, 12, tail}};
    TestFrame frame(64, 48);
    frame.Fill(0, 0, 0, 255);
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), bent.data(), 3));
    for (int32_t x = 10; x < 18; ++x) {
      double want[3];
      Ramp(head, middle, (x + 0.5 - 8.0) / 24.0, want);
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(frame.Pixel(x, 16)[c], want[c], 0.5) << x;
    }
  }
}

// A soft disc fades linearly over `feather` pixels centred on its edge; it
// carries the hard disc's amount of colour and the ramp's share beyond the
// edge, where the circle is longer: pi f^2 / 12 more.
TEST(VectorPainter, SoftEdgesFadeOverTheFeather) {
  VectorPainter painter;
  for (const float feather : {1.0f, 4.0f, 9.5f}) {
    TestFrame soft(80, 80), hard(80, 80);
    soft.Fill(0, 0, 0, 255);
    hard.Fill(0, 0, 0, 255);
    ASSERT_TRUE(painter.FillDisc(soft.Target(kBlendAdditive), {40, 40}, 25, kWhite, feather));
    ASSERT_TRUE(painter.FillDisc(hard.Target(kBlendAdditive), {40, 40}, 25, kWhite));
    double softInk = 0, hardInk = 0;
    for (int32_t y = 0; y < 80; ++y) {
      for (int32_t x = 0; x < 80; ++x) {
        softInk += soft.Pixel(x, y)[1];
        hardInk += hard.Pixel(x, y)[1];
        const double d = std::hypot(x + 0.5 - 40, y + 0.5 - 40);
        // Away from the outer rim, where coverage of the grown outline
        // is full, the value is the ramp at the pixel's centre.
        if (d < 25 + feather / 2 - 1) {
          const double ramp = std::clamp((25 + feather / 2 - d) / feather, 0.0, 1.0);
          ASSERT_NEAR(soft.Pixel(x, y)[1], 255 * ramp, 1.0) << feather << " at " << d;
        }
      }
    }
    EXPECT_NEAR(softInk / hardInk, 1.0 + feather * feather / (12.0 * 25 * 25), 0.002) << feather;
  }
  // Below a pixel the edge is the hard one.
  TestFrame fine(40, 40), hard(40, 40);
  ASSERT_TRUE(painter.FillDisc(fine.Target(), {20, 20}, 12.3f, kWhite, 0.7f));
  ASSERT_TRUE(painter.FillDisc(hard.Target(), {20, 20}, 12.3f, kWhite));
  EXPECT_EQ(fine.Pixels(), hard.Pixels());
}

// The glow's profile sampled along a ray: full out to the core, then
// (1 - x)^falloff to the halo, within 2 levels.
TEST(VectorPainter, GlowFollowsItsFalloff) {
  VectorPainter painter;
  for (const float falloff : {0.5f, 1.0f, 2.0f, 3.7f}) {
    TestFrame frame(128, 64);
    frame.Fill(0, 0, 0, 255);
    ASSERT_TRUE(painter.DrawGlow(frame.Target(kBlendAdditive), {64, 32}, 6, 50, falloff, kWhite));
    for (int32_t x = 64; x < 128; ++x) {
      const double d = std::hypot(x + 0.5 - 64, 0.5);
      const double x01 = std::clamp((d - 6) / 44, 0.0, 1.0);
      const double want = d >= 50 ? 0.0 : 255 * std::pow(1 - x01, falloff);
      // The last pixel inside the halo is also cut by its anti-aliased rim.
      if (d > 49) continue;
      ASSERT_NEAR(frame.Pixel(x, 32)[1], want, 2.0) << "falloff " << falloff << " at " << d;
    }
  }
  // No falloff: a flat disc of the halo's size; a halo within the core: a
  // disc of the core's size.
  for (const auto& [core, halo, falloff, radius] : std::vector<std::tuple<float, float, float, float>>{
           {6, 30, 0, 30}, {6, 30, -2, 30}, {6, 30, std::numeric_limits<float>::quiet_NaN(), 30}, {20, 12, 2, 20}}) {
    TestFrame glow(64, 64), disc(64, 64);
    ASSERT_TRUE(painter.DrawGlow(glow.Target(), {32, 32}, core, halo, falloff, kWhite));
    ASSERT_TRUE(painter.FillDisc(disc.Target(), {32, 32}, radius, kWhite));
    EXPECT_EQ(glow.Pixels(), disc.Pixels()) << core << " " << halo << " " << falloff;
  }
}

// Rays about a pixel corner: mirror images about the horizontal through
// the centre (for rays at 0 degrees) and alike under a quarter turn (four
// rays at 45 degrees), within a level of rounding.
TEST(VectorPainter, RaysAreSymmetric) {
  VectorPainter painter;
  TestFrame six(64, 64), four(64, 64);
  ASSERT_TRUE(painter.DrawRays(six.Target(kBlendAdditive), {32, 32}, 6, 28, 5, 0, kWhite, Rgba8{255, 255, 255, 0}));
  ASSERT_TRUE(painter.DrawRays(four.Target(kBlendAdditive), {32, 32}, 4, 28, 5, 45, kWhite, kWhite, 2));
  int64_t ink = 0;
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      ink += six.Pixel(x, y)[0];
      ASSERT_NEAR(six.Pixel(x, y)[0], six.Pixel(x, 63 - y)[0], 1) << x << "," << y;
      ASSERT_NEAR(four.Pixel(x, y)[0], four.Pixel(63 - y, x)[0], 1) << x << "," << y;
    }
  }
  EXPECT_GT(ink, 0);
  // The crossing is drawn once: the centre is one ray's colour, not several
  // added together.
  TestFrame dim(64, 64);
  ASSERT_TRUE(painter.DrawRays(dim.Target(kBlendAdditive), {32, 32}, 6, 28, 5, 0, Rgba8{255, 255, 255, 60},
                               Rgba8{255, 255, 255, 60}));
  EXPECT_EQ(dim.Pixel(32, 32)[0], 60);
}

// Input with nothing to draw leaves the frame as it was (and its guards).
TEST(VectorPainter, DegenerateInputDrawsNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Point2 triangle[] = {{2, 2}, {20, 4}, {8, 18}};
  const Point2 bad[] = {{2, 2}, {nan, 4}, {8, 18}};
  const StripVertex nanStrip[] = {{{2, 2}, 4, kWhite}, {{10, 10}, nan, kWhite}, {{20, 4}, 4, kWhite}};
  const StripVertex zeroStrip[] = {{{2, 2}, 0, kWhite}, {{10, 10}, -3, kWhite}, {{20, 4}, 0, kWhite}};
  std::vector<std::pair<const char*, std::function<bool(VectorPainter&, const RasterTarget&)>>> calls = {
      {"polygon with a NaN", [&](VectorPainter& p, const RasterTarget& t) { return p.FillPolygon(t, bad, 3, kWhite); }},
      {"polygon of two points",
       [&](VectorPainter& p, const RasterTarget& t) { return p.FillPolygon(t, triangle, 2, kWhite); }},
      {"null polygon", [&](VectorPainter& p, const RasterTarget& t) { return p.FillPolygon(t, nullptr, 3, kWhite); }},
      {"transparent polygon",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillPolygon(t, triangle, 3, Rgba8{255, 255, 255, 0});
       }},
      {"disc of radius 0",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillDisc(t, {10, 10}, 0, kWhite);
       }},
      {"disc of radius -5",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillDisc(t, {10, 10}, -5, kWhite);
       }},
      {"disc of NaN radius",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillDisc(t, {10, 10}, nan, kWhite);
       }},
      {"disc at infinity",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillDisc(t, {inf, 10}, 3, kWhite);
       }},
      {"streak of width 0",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawStreak(t, {2, 2}, {20, 20}, 0, 0, kWhite, kWhite);
       }},
      {"streak to NaN",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawStreak(t, {2, 2}, {nan, 20}, 3, 3, kWhite, kWhite);
       }},
      {"streak of infinite width",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawStreak(t, {2, 2}, {20, 20}, inf, 3, kWhite, kWhite);
       }},
      {"strip with a NaN width", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, nanStrip, 3); }},
      {"strip of no width", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, zeroStrip, 3); }},
      {"strip of no vertices", [&](VectorPainter& p, const RasterTarget& t) { return p.DrawStrip(t, nanStrip, 0); }},
      {"glow of NaN halo",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawGlow(t, {10, 10}, 2, nan, 2, kWhite);
       }},
      {"glow of no size",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawGlow(t, {10, 10}, -1, -4, 2, kWhite);
       }},
      {"no rays",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawRays(t, {10, 10}, 0, 8, 2, 0, kWhite, kWhite);
       }},
      {"rays at a NaN angle",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.DrawRays(t, {10, 10}, 5, 8, 2, nan, kWhite, kWhite);
       }},
      {"off the frame",
       [&](VectorPainter& p, const RasterTarget& t) {
         return p.FillDisc(t, {-50, 10}, 20, kWhite);
       }},
  };
  Rng rng(41);
  VectorPainter painter;
  for (const auto& [name, call] : calls) {
    TestFrame frame(24, 24, 12);
    frame.Randomise(rng, false);
    const auto before = frame.Pixels();
    EXPECT_TRUE(call(painter, frame.Target())) << name;
    EXPECT_EQ(frame.Pixels(), before) << name;
    frame.ExpectGuardsIntact();
  }
  // Unusable targets: no pixels, no size, rows closer than a row of pixels,
  // larger than the rasteriser holds.
  uint8_t pixel[4] = {1, 2, 3, 4};
  for (const RasterTarget& target :
       {RasterTarget{nullptr, 4, 4, 16}, RasterTarget{pixel, 0, 1, 4}, RasterTarget{pixel, 1, -1, 4},
        RasterTarget{pixel, 2, 1, 4}, RasterTarget{pixel, kMaxRasterExtent + 1, 1, 1 << 30}}) {
    for (const auto& [name, call] : calls) EXPECT_TRUE(call(painter, target)) << name;
    EXPECT_EQ(pixel[0], 1);
    EXPECT_EQ(pixel[3], 4);
  }
}

// A streak of no length, a strip of coincident points and one of a single
// vertex are the disc they reduce to.
TEST(VectorPainter, PointLikeShapesAreDiscs) {
  VectorPainter painter;
  TestFrame disc(32, 32);
  ASSERT_TRUE(painter.FillDisc(disc.Target(), {15.3f, 16.1f}, 5, kWhite));
  TestFrame streak(32, 32);
  ASSERT_TRUE(painter.DrawStreak(streak.Target(), {15.3f, 16.1f}, {15.3f, 16.1f}, 10, 6, kWhite, kWhite));
  EXPECT_EQ(streak.Pixels(), disc.Pixels());
  std::vector<StripVertex> same(1000, StripVertex{{15.3f, 16.1f}, 10, kWhite});
  TestFrame strip(32, 32);
  ASSERT_TRUE(painter.DrawStrip(strip.Target(), same.data(), static_cast<int32_t>(same.size())));
  EXPECT_EQ(strip.Pixels(), disc.Pixels());
  TestFrame single(32, 32);
  ASSERT_TRUE(painter.DrawStrip(single.Target(), same.data(), 1));
  EXPECT_EQ(single.Pixels(), disc.Pixels());
}

// Geometry far larger than the frame: drawn where it crosses the frame,
// in bounded time.
TEST(VectorPainter, HugeGeometryIsClippedToTheFrame) {
  VectorPainter painter;
  // A streak across 2e30 pixels: rows 17 to 22 (y 17 .. 23) filled.
  TestFrame band(48, 40, 8, true);
  ASSERT_TRUE(painter.DrawStreak(band.Target(), {-1e30f, 20}, {1e30f, 20}, 6, 6, kWhite, kWhite));
  band.ExpectGuardsIntact();
  for (int32_t y = 0; y < 40; ++y) {
    for (int32_t x = 0; x < 48; ++x) {
      ASSERT_EQ(band.Pixel(x, y)[0], y >= 17 && y < 23 ? 255 : 0) << x << "," << y;
    }
  }
  // A disc of radius 1e6 whose edge passes through the frame: over 48
  // pixels its edge strays 3e-4 pixel from a straight line.
  TestFrame edge(48, 40);
  ASSERT_TRUE(painter.FillDisc(edge.Target(), {24, 1000020.5f}, 1e6f, kWhite, 0));
  for (int32_t x = 0; x < 48; ++x) {
    EXPECT_EQ(edge.Pixel(x, 19)[0], 0);
    EXPECT_NEAR(edge.Pixel(x, 20)[0], 128, 3);
    EXPECT_EQ(edge.Pixel(x, 21)[0], 255);
  }
  // Radii of 1e30 and strips far off: whatever shows, nothing outside.
  Rng rng(42);
  for (int32_t trial = 0; trial < 20; ++trial) {
    TestFrame frame(40, 30, 4);
    const float far = static_cast<float>(rng.Real(-1e30, 1e30));
    ASSERT_TRUE(painter.FillDisc(frame.Target(), {far, 15}, std::fabs(far) * 1.0000001f, kWhite, 3));
    ASSERT_TRUE(painter.DrawGlow(frame.Target(), {20, far}, 5, 1e30f, 2, kWhite));
    const StripVertex wild[] = {{{far, -far}, 4, kWhite}, {{20, 15}, 1e30f, kWhite}, {{-far, far}, 2, kWhite}};
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), wild, 3, 2));
    frame.ExpectGuardsIntact();
  }
  // A fading trail whose particle flew off at a wild speed: its last
  // piece's box meets the frame, but on most of the frame's rows the piece
  // lies some 1e10 pixels to the side of it.
  for (const float side : {-1.0f, 1.0f}) {
    TestFrame frame(64, 48, 4);
    const StripVertex trail[] = {{{side * 5.9e12f, 48}, 0.4f, kWhite},
                                 {{side * 2.9e12f, 48}, 0.38f, {255, 255, 255, 242}},
                                 {{32, 14.4f}, 0.37f, {255, 255, 255, 230}}};
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), trail, 3, 1.5f));
    frame.ExpectGuardsIntact();
    // From the frame it runs off level along row 14 (it falls 34 pixels
    // over 3e12).
    const int32_t x = side < 0 ? 10 : 54;
    EXPECT_GT(frame.Pixel(x, 14)[1], 0);
    EXPECT_EQ(frame.Pixel(x, 30)[1], 0);
  }
  // Shaded strips (drawn piece by piece into bands) with vertices near the
  // float range's end, on either side of the frame: their pieces' bounds
  // lie beyond any pixel index.
  const Rgba8 faded{255, 255, 255, 200};
  for (const float far : {-2.548e38f, 2.548e38f, -std::numeric_limits<float>::max()}) {
    TestFrame frame(64, 48, 4);
    const StripVertex shaded[] = {{{far, 7.8f}, 0.47f, kWhite},
                                  {{far, 6.2f}, 0.45f, faded},
                                  {{31.6f, 30.7f}, 0.43f, kWhite},
                                  {{31.7f, 29.4f}, 0.41f, faded}};
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), shaded, 4, 1.5f));
    const StripVertex across[] = {{{10, far}, 6, kWhite}, {{12, far}, 6, faded}, {{14, 12}, 4, kWhite}};
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), across, 3, 1.5f));
    frame.ExpectGuardsIntact();
  }
}

// A strip of a million vertices (a spiral, in one colour: the outline
// alone), a shaded soft walk of 20,000 that keeps crossing itself and the
// frame's edges (through the pieces' union, band by band), a strip of
// far-flung vertices, and a polygon of a million: all drawn inside the
// frame, in time linear in the vertices.
TEST(VectorPainter, AMillionVerticesStayInTheFrame) {
  Rng rng(43);
  std::vector<StripVertex> spiral(1000000);
  for (std::size_t k = 0; k < spiral.size(); ++k) {
    const double t = static_cast<double>(k) / static_cast<double>(spiral.size());
    const double a = 400 * M_PI * t, r = 10 + 600 * t;
    spiral[k] = {{static_cast<float>(512 + r * std::cos(a)), static_cast<float>(512 + r * std::sin(a))}, 2.0f, kWhite};
  }
  std::vector<StripVertex> walk(20000);
  double x = 512, y = 512;
  for (StripVertex& v : walk) {
    x = std::clamp(x + rng.Real(-2, 2), -20.0, 1044.0);
    y = std::clamp(y + rng.Real(-2, 2), -20.0, 1044.0);
    v.position = {static_cast<float>(x), static_cast<float>(y)};
    v.width = static_cast<float>(rng.Real(0.5, 3));
    v.colour = Rgba8{rng.Byte(), rng.Byte(), rng.Byte(), 255};
  }
  std::vector<StripVertex> scattered(10000);
  for (StripVertex& v : scattered) {
    v.position = {static_cast<float>(rng.Real(-40, 1064)), static_cast<float>(rng.Real(-40, 1064))};
    v.width = static_cast<float>(rng.Real(0.5, 3));
  }
  VectorPainter painter;
  TestFrame frame(1024, 1024, 16);
  ASSERT_TRUE(painter.DrawStrip(frame.Target(), spiral.data(), static_cast<int32_t>(spiral.size())));
  frame.ExpectGuardsIntact();
  ASSERT_TRUE(painter.DrawStrip(frame.Target(), walk.data(), static_cast<int32_t>(walk.size()), 1.5f));
  frame.ExpectGuardsIntact();
  ASSERT_TRUE(painter.DrawStrip(frame.Target(), scattered.data(), static_cast<int32_t>(scattered.size())));
  frame.ExpectGuardsIntact();
  std::vector<Point2> polygon(1000000);
  for (Point2& p : polygon) p = {static_cast<float>(rng.Real(900, 1100)), static_cast<float>(rng.Real(-60, 140))};
  ASSERT_TRUE(painter.FillPolygon(frame.Target(), polygon.data(), static_cast<int32_t>(polygon.size()), kWhite));
  frame.ExpectGuardsIntact();
}

// One painter for a run of mixed shapes gives what a fresh painter gives
// for each: no state is carried from one shape to the next.
TEST(VectorPainter, ReuseLeavesNoTrace) {
  Rng rng(44);
  VectorPainter shared;
  for (int32_t trial = 0; trial < 60; ++trial) {
    const bool big = trial % 9 == 0;
    const int32_t size = big ? 700 : 64;
    std::vector<StripVertex> strip;
    double x = rng.Real(0, size), y = rng.Real(0, size);
    for (int32_t k = 0; k < rng.Int(2, 30); ++k) {
      strip.push_back({{static_cast<float>(x), static_cast<float>(y)},
                       static_cast<float>(rng.Real(0.5, big ? 80 : 8)),
                       Rgba8{rng.Byte(), rng.Byte(), rng.Byte(), rng.Alpha()}});
      x += rng.Real(-size / 4.0, size / 4.0);
      y += rng.Real(-size / 4.0, size / 4.0);
    }
    const float feather = trial % 3 == 0 ? static_cast<float>(rng.Real(1, 6)) : 0.0f;
    const int32_t blend = (trial / 2) % 2 == 0 ? kBlendNormal : kBlendAdditiveKeepAlpha;
    auto draw = [&](VectorPainter& painter, TestFrame& frame) {
      const auto target = frame.Target(blend, static_cast<uint8_t>(trial % 4 == 0 ? 200 : 255));
      switch (trial % 5) {
        case 0:
          return painter.DrawStrip(target, strip.data(), static_cast<int32_t>(strip.size()), feather);
        case 1:
          return painter.DrawStreak(target, strip[0].position, strip.back().position, strip[0].width,
                                    strip.back().width, strip[0].colour, strip.back().colour, feather);
        case 2:
          return painter.DrawGlow(target, strip[0].position, strip[0].width, strip[0].width * 4, 1.5f, strip[0].colour);
        case 3:
          return painter.DrawRays(target, strip[0].position, trial % 7 + 1, strip[0].width * 3, 3, 17, strip[0].colour,
                                  strip.back().colour, feather);
        default: {
          std::vector<Point2> points;
          for (const StripVertex& v : strip) points.push_back(v.position);
          return painter.FillPolygon(target, points.data(), static_cast<int32_t>(points.size()), strip[0].colour);
        }
      }
    };
    TestFrame a(size, size), b(size, size);
    a.Randomise(rng, false);
    for (int32_t row = 0; row < size; ++row) std::copy_n(a.Pixel(0, row), size * 4, b.Pixel(0, row));
    ASSERT_TRUE(draw(shared, a));
    VectorPainter fresh;
    ASSERT_TRUE(draw(fresh, b));
    ASSERT_EQ(a.Pixels(), b.Pixels()) << "trial " << trial;
  }
}

}  // namespace
}  // namespace motes::raster
