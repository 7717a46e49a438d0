// The vector drawing against cairo, used only as an independent oracle:
// cairo draws the same polygons, discs, streaks and strips, its coverage is
// turned into the pixel our compositing rules expect, and ours must be
// within 3 levels per channel where the shape's edge passes and exactly
// equal where a pixel is wholly inside.
//
// The oracle draws at 8 times the size (an A8 mask, cairo's default
// antialiasing, a fine flattening tolerance) and averages each 8 x 8 block:
// cairo's image backend samples 15 sub-rows per pixel, so at the frame's own
// size a near-horizontal edge is off the exact area by up to 8 levels; at 8
// times the size by less than one.
//
// Colours are compared premultiplied for the blend codes that composite
// alpha (7, 8): their stored colour is divided by a small alpha, which
// magnifies any difference of coverage.
//
// Where two contours of one polygon overlap inside a partly covered pixel
// (the crossing points of a self-crossing polygon) an area-accumulating
// rasteriser counts the overlap twice; those pixels are left out of the
// comparison. Strips are unions of their pieces and have no such pixels.
//
// Shapes cairo has no primitive for are built from ones it has: a tapered
// streak is the union (winding fill) of discs placed every 0.05 pixel along
// it with the radius interpolated, which is the same convex hull to within
// 1/1000 pixel.
#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

#include "model/pixel_kernels.h"
#include "raster/span_kernels.h"
#include "raster/vector_painter.h"
#include "tests/raster/raster_test_frame.h"

namespace motes::raster {
namespace {

using test::Rng;
using test::TestFrame;

constexpr int32_t kScale = 8;

// Coverage per pixel, 0..1, of what `draw` fills or strokes (in frame
// pixel coordinates).
std::vector<double> CairoCoverage(int32_t width, int32_t height, const std::function<void(cairo_t*)>& draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width * kScale, height * kScale);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kScale, kScale);
  cairo_set_tolerance(cr, 0.01);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  const uint8_t* data = cairo_image_surface_get_data(surface);
  const int32_t stride = cairo_image_surface_get_stride(surface);
  std::vector<double> coverage(static_cast<std::size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < kScale; ++j) {
        const uint8_t* row = data + static_cast<std::size_t>(y * kScale + j) * stride + x * kScale;
        for (int32_t i = 0; i < kScale; ++i) sum += row[i];
      }
      coverage[static_cast<std::size_t>(y) * width + x] = sum / (255.0 * kScale * kScale);
    }
  }
  cairo_surface_destroy(surface);
  return coverage;
}

// A tapered streak as cairo discs every 0.05 pixel.
void DiscTrail(cairo_t* cr, double ax, double ay, double ra, double bx, double by, double rb) {
  const double length = std::hypot(bx - ax, by - ay);
  const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil(length / 0.05)));
  for (int32_t k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    const double r = ra + (rb - ra) * t;
    if (r <= 0.0) continue;
    cairo_new_sub_path(cr);
    cairo_arc(cr, ax + (bx - ax) * t, ay + (by - ay) * t, r, 0, 2 * M_PI);
    cairo_close_path(cr);
  }
}

// The pixel our compositing rules give for a premultiplied colour at
// coverage c, in doubles (0..255), premultiplied when the op composites
// alpha.
void ExpectedPixel(const uint8_t before[4], const uint8_t colour[4], double c, pixels::Op op, double out[4]) {
  double s[4], d[4];
  for (int k = 0; k < 4; ++k) {
    s[k] = colour[k] / 255.0 * c;
    d[k] = before[k] / 255.0;
  }
  switch (op) {
    case pixels::Op::kOver:
      for (int k = 0; k < 3; ++k) out[k] = s[k] + d[k] * (1 - s[3]);
      out[3] = d[3];
      break;
    case pixels::Op::kAdd:
      for (int k = 0; k < 3; ++k) out[k] = std::min(1.0, d[k] + s[k]);
      out[3] = d[3];
      break;
    case pixels::Op::kOverAlpha:
      out[3] = s[3] + d[3] * (1 - s[3]);
      for (int k = 0; k < 3; ++k) out[k] = s[k] + d[k] * d[3] * (1 - s[3]);
      break;
    case pixels::Op::kAddAlpha:
      out[3] = std::min(1.0, s[3] + d[3]);
      for (int k = 0; k < 3; ++k) out[k] = std::min(out[3], s[k] + d[k] * d[3]);
      break;
  }
  for (int k = 0; k < 4; ++k) out[k] *= 255.0;
}

struct Comparison {
  int32_t edgePixels = 0;
  int32_t insidePixels = 0;
  std::string failures;
  int32_t failureCount = 0;
};

// Our frame `after` against the oracle, drawing premultiplied `colour`
// with `blend` over `before`.
Comparison Compare(const TestFrame& before, const TestFrame& after, const std::vector<double>& coverage,
                   const uint8_t colour[4], int32_t blend, const std::vector<Point2>& leaveOut = {}) {
  constexpr double kTolerance = 3.0;
  Comparison result;
  const pixels::Op op = pixels::OpFromBlendCode(blend);
  const bool premultiplied = op == pixels::Op::kOverAlpha || op == pixels::Op::kAddAlpha;
  for (int32_t y = 0; y < before.Height(); ++y) {
    for (int32_t x = 0; x < before.Width(); ++x) {
      const double c = coverage[static_cast<std::size_t>(y) * before.Width() + x];
      bool near = false;
      for (const Point2& p : leaveOut) near = near || std::hypot(x + 0.5 - p.x, y + 0.5 - p.y) < 1.5;
      if (near) continue;
      const uint8_t* b = before.Pixel(x, y);
      const uint8_t* a = after.Pixel(x, y);
      std::ostringstream note;
      bool bad = false;
      if (c == 1.0) {
        ++result.insidePixels;
        // Wholly inside: exactly the full-strength composite.
        uint8_t exact[4] = {b[0], b[1], b[2], b[3]};
        const uint32_t s[4] = {colour[0], colour[1], colour[2], colour[3]};
        if (s[3] != 0) {
          switch (op) {
            case pixels::Op::kOver:
              pixels::CompositePixel<pixels::Op::kOver>(exact, s);
              break;
            case pixels::Op::kAdd:
              pixels::CompositePixel<pixels::Op::kAdd>(exact, s);
              break;
            case pixels::Op::kOverAlpha:
              pixels::CompositePixel<pixels::Op::kOverAlpha>(exact, s);
              break;
            case pixels::Op::kAddAlpha:
              pixels::CompositePixel<pixels::Op::kAddAlpha>(exact, s);
              break;
          }
        }
        for (int k = 0; k < 4; ++k) bad = bad || exact[k] != a[k];
        if (bad) note << "inside: want " << +exact[0] << "," << +exact[1] << "," << +exact[2] << "," << +exact[3];
      } else {
        if (c > 0.0) ++result.edgePixels;
        double want[4];
        ExpectedPixel(b, colour, c, op, want);
        for (int k = 0; k < 4; ++k) {
          double got = a[k];
          if (premultiplied && k < 3) got = a[k] * (a[3] / 255.0);
          if (std::fabs(got - want[k]) > kTolerance) bad = true;
        }
        if (bad) {
          note << "coverage " << c << " want " << want[0] << "," << want[1] << "," << want[2] << "," << want[3];
        }
      }
      if (bad) {
        if (++result.failureCount <= 8) {
          result.failures += "(" + std::to_string(x) + "," + std::to_string(y) + ") got " + std::to_string(a[0]) + "," +
                             std::to_string(a[1]) + "," + std::to_string(a[2]) + "," + std::to_string(a[3]) + " " +
                             note.str() + "\n";
        }
      }
    }
  }
  return result;
}

constexpr int32_t kBlends[] = {0, 1, 7, 8};

struct Scene {
  TestFrame before;
  TestFrame after;
  RasterTarget target;
  int32_t blend;
  Scene(Rng& rng, int32_t width, int32_t height, int32_t trial)
      : before(width, height, 8 * (trial % 2), trial % 3 == 2),
        after(width, height, 8 * (trial % 2), trial % 3 == 2),
        blend(kBlends[trial % 4]) {
    const bool opaque = blend == 0 || blend == 1 || trial % 8 < 4;
    before.Randomise(rng, opaque);
    // The same pixels in both (the second is drawn into).
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) std::copy_n(before.Pixel(x, y), 4, after.Pixel(x, y));
    }
    target = after.Target(blend, trial % 5 == 0 ? rng.Byte() : 255);
  }
};

Rgba8 RandomColour(Rng& rng) { return {rng.Byte(), rng.Byte(), rng.Byte(), static_cast<uint8_t>(rng.Alpha() | 1)}; }

void Premultiplied(Rgba8 c, uint8_t alpha, uint8_t out[4]) {
  PremultiplyColour(c.red, c.green, c.blue, c.alpha, alpha, out);
}

constexpr int32_t kSize = 48;

// Where the edges of a closed polygon cross each other.
std::vector<Point2> Crossings(const std::vector<Point2>& points) {
  std::vector<Point2> found;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      const Point2 a = points[i], b = points[(i + 1) % n], c = points[j], d = points[(j + 1) % n];
      const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
      if (den == 0.0) continue;
      const double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
      const double t = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
      if (s >= 0 && s <= 1 && t >= 0 && t <= 1) {
        found.push_back({static_cast<float>(a.x + s * (b.x - a.x)), static_cast<float>(a.y + s * (b.y - a.y))});
      }
    }
  }
  return found;
}

// Distance between segments ab and cd (0 when they cross).
double SegmentDistance(Point2 a, Point2 b, Point2 c, Point2 d) {
  auto pointToSegment = [](Point2 p, Point2 q, Point2 r) {
    const double dx = r.x - q.x, dy = r.y - q.y, len = dx * dx + dy * dy;
    const double t = len > 0 ? std::clamp(((p.x - q.x) * dx + (p.y - q.y) * dy) / len, 0.0, 1.0) : 0.0;
    return std::hypot(p.x - (q.x + t * dx), p.y - (q.y + t * dy));
  };
  const double den = (b.x - a.x) * (d.y - c.y) - (b.y - a.y) * (d.x - c.x);
  if (den != 0.0) {
    const double s = ((c.x - a.x) * (d.y - c.y) - (c.y - a.y) * (d.x - c.x)) / den;
    const double t = ((c.x - a.x) * (b.y - a.y) - (c.y - a.y) * (b.x - a.x)) / den;
    if (s >= 0 && s <= 1 && t >= 0 && t <= 1) return 0.0;
  }
  return std::min({pointToSegment(a, c, d), pointToSegment(b, c, d), pointToSegment(c, a, b), pointToSegment(d, a, b)});
}

// Cuts a strip of `width` short before its first segment that comes near
// (within the width and two pixels) a segment other than its neighbour.
void CutBeforeCrossing(std::vector<StripVertex>& strip, double width) {
  for (std::size_t j = 2; j + 1 < strip.size(); ++j) {
    for (std::size_t i = 0; i + 1 < j; ++i) {
      if (SegmentDistance(strip[i].position, strip[i + 1].position, strip[j].position, strip[j + 1].position) <
          width + 2.0) {
        strip.resize(j + 1);
        return;
      }
    }
  }
}

TEST(VectorPainterCairo, PolygonsConvexConcaveSelfCrossingAndClipped) {
  Rng rng(11);
  VectorPainter painter;
  int32_t edges = 0, inside = 0;
  for (int32_t trial = 0; trial < 120; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    std::vector<Point2> points;
    const int32_t kind = trial % 4;
    const double cx = rng.Real(-10, kSize + 10), cy = rng.Real(-10, kSize + 10);
    if (kind == 3) {
      // A pentagram: self-crossing, its middle wound twice.
      const double r = rng.Real(5, 30);
      for (int32_t k = 0; k < 5; ++k) {
        const double a = rng.Real(0, 0.1) + k * 4 * M_PI / 5;
        points.push_back({static_cast<float>(cx + r * std::cos(a)), static_cast<float>(cy + r * std::sin(a))});
      }
    } else {
      // Star-shaped about the centre: convex (kind 0) or with random radii.
      const int32_t n = rng.Int(3, kind == 2 ? 40 : 9);
      const double r = rng.Real(0.5, 35);
      for (int32_t k = 0; k < n; ++k) {
        const double a = 2 * M_PI * (k + rng.Real(0, 0.8)) / n;
        const double rk = kind == 0 ? r : r * rng.Real(0.2, 1.0);
        points.push_back({static_cast<float>(cx + rk * std::cos(a)), static_cast<float>(cy + rk * std::sin(a))});
      }
    }
    const Rgba8 colour = RandomColour(rng);
    ASSERT_TRUE(painter.FillPolygon(scene.target, points.data(), static_cast<int32_t>(points.size()), colour));
    scene.after.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kSize, kSize, [&](cairo_t* cr) {
      cairo_move_to(cr, points[0].x, points[0].y);
      for (const Point2& p : points) cairo_line_to(cr, p.x, p.y);
      cairo_close_path(cr);
      cairo_fill(cr);
    });
    uint8_t premultiplied[4];
    Premultiplied(colour, scene.target.alpha, premultiplied);
    const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend,
                                      kind == 3 ? Crossings(points) : std::vector<Point2>{});
    EXPECT_EQ(result.failureCount, 0) << "trial " << trial << " blend " << scene.blend << "\n" << result.failures;
    edges += result.edgePixels;
    inside += result.insidePixels;
  }
  EXPECT_GT(edges, 5000);
  EXPECT_GT(inside, 5000);
}

TEST(VectorPainterCairo, DiscsFromSubPixelToLargerThanTheFrame) {
  Rng rng(12);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 80; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const double cx = rng.Real(-5, kSize + 5), cy = rng.Real(-5, kSize + 5);
    const double r = trial % 10 == 0 ? rng.Real(0.2, 1.0) : trial % 10 == 1 ? rng.Real(40, 90) : rng.Real(1, 25);
    const Rgba8 colour = RandomColour(rng);
    ASSERT_TRUE(painter.FillDisc(scene.target, {static_cast<float>(cx), static_cast<float>(cy)}, static_cast<float>(r),
                                 colour));
    scene.after.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kSize, kSize, [&](cairo_t* cr) {
      cairo_arc(cr, static_cast<float>(cx), static_cast<float>(cy), static_cast<float>(r), 0, 2 * M_PI);
      cairo_fill(cr);
    });
    uint8_t premultiplied[4];
    Premultiplied(colour, scene.target.alpha, premultiplied);
    const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend);
    EXPECT_EQ(result.failureCount, 0) << "trial " << trial << " r " << r << "\n" << result.failures;
  }
}

TEST(VectorPainterCairo, StreaksEvenAndTapered) {
  Rng rng(13);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 80; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const float ax = static_cast<float>(rng.Real(-5, kSize + 5)), ay = static_cast<float>(rng.Real(-5, kSize + 5));
    const double length = rng.Real(0, 40), angle = rng.Real(0, 2 * M_PI);
    const float bx = static_cast<float>(ax + length * std::cos(angle));
    const float by = static_cast<float>(ay + length * std::sin(angle));
    const bool even = trial % 2 == 0;
    const float wa = static_cast<float>(rng.Real(0.3, 12));
    const float wb = even ? wa : static_cast<float>(trial % 3 == 0 ? 0.0 : rng.Real(0.0, 16));
    const Rgba8 colour = RandomColour(rng);
    ASSERT_TRUE(painter.DrawStreak(scene.target, {ax, ay}, {bx, by}, wa, wb, colour, colour));
    scene.after.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kSize, kSize, [&](cairo_t* cr) {
      if (even) {
        cairo_set_line_width(cr, wa);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_move_to(cr, ax, ay);
        cairo_line_to(cr, bx, by);
        cairo_stroke(cr);
      } else {
        DiscTrail(cr, ax, ay, wa / 2.0, bx, by, wb / 2.0);
        cairo_fill(cr);
      }
    });
    uint8_t premultiplied[4];
    Premultiplied(colour, scene.target.alpha, premultiplied);
    const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend);
    EXPECT_EQ(result.failureCount, 0) << "trial " << trial << " widths " << wa << " " << wb << "\n" << result.failures;
  }
}

// cairo's union of the strip's disc trails.
std::vector<double> DiscTrailCoverage(int32_t width, int32_t height, const std::vector<StripVertex>& strip) {
  return CairoCoverage(width, height, [&](cairo_t* cr) {
    for (std::size_t k = 0; k + 1 < strip.size(); ++k) {
      DiscTrail(cr, strip[k].position.x, strip[k].position.y, strip[k].width / 2.0, strip[k + 1].position.x,
                strip[k + 1].position.y, strip[k + 1].width / 2.0);
    }
    cairo_fill(cr);
  });
}

// Draws a strip of one colour into the scene and compares it with cairo's
// union of its disc trails.
void ExpectStripAsDiscTrails(VectorPainter& painter, Scene& scene, const std::vector<StripVertex>& strip, Rgba8 colour,
                             int32_t trial) {
  ASSERT_TRUE(painter.DrawStrip(scene.target, strip.data(), static_cast<int32_t>(strip.size())));
  scene.after.ExpectGuardsIntact();
  const auto coverage = DiscTrailCoverage(kSize, kSize, strip);
  uint8_t premultiplied[4];
  Premultiplied(colour, scene.target.alpha, premultiplied);
  const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend);
  EXPECT_EQ(result.failureCount, 0) << "trial " << trial << "\n" << result.failures;
}

// Random walks: turns up to `maxTurn` radians per vertex, segments of
// `minStep`..`maxStep` pixels. With `corners`, every segment is long enough
// for the inner sides of the joins at both its ends to meet on it (half the
// width times tan(turn / 2) from each end).
std::vector<StripVertex> RandomWalk(Rng& rng, int32_t count, double maxTurn, double minStep, double maxStep,
                                    double width, Rgba8 colour, bool corners = false) {
  std::vector<StripVertex> strip;
  std::vector<double> turns(static_cast<std::size_t>(count) + 1, 0.0);
  for (double& t : turns) t = rng.Real(-maxTurn, maxTurn);
  double x = rng.Real(0, kSize), y = rng.Real(0, kSize), a = rng.Real(0, 2 * M_PI);
  for (int32_t k = 0; k < count; ++k) {
    StripVertex v;
    v.position = {static_cast<float>(x), static_cast<float>(y)};
    v.width = static_cast<float>(width);
    v.colour = colour;
    strip.push_back(v);
    double step = rng.Real(minStep, maxStep);
    if (corners) {
      step += width / 2.0 * (std::tan(std::fabs(turns[k]) / 2.0) + std::tan(std::fabs(turns[k + 1]) / 2.0));
    }
    a += turns[k + 1];
    x += step * std::cos(a);
    y += step * std::sin(a);
  }
  return strip;
}

TEST(VectorPainterCairo, StripsOfOneWidthAgainstCairosRoundStroke) {
  Rng rng(14);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 80; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const Rgba8 colour = RandomColour(rng);
    const double width = rng.Real(0.5, 8);
    // Turns up to 150 degrees, segments long enough for every inner join
    // to have its corner.
    auto strip = RandomWalk(rng, rng.Int(3, 12), 2.6, 0.5, 15, width, colour, true);
    CutBeforeCrossing(strip, width);
    ASSERT_TRUE(painter.DrawStrip(scene.target, strip.data(), static_cast<int32_t>(strip.size())));
    scene.after.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kSize, kSize, [&](cairo_t* cr) {
      cairo_set_line_width(cr, static_cast<float>(width));
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, strip[0].position.x, strip[0].position.y);
      for (const StripVertex& v : strip) cairo_line_to(cr, v.position.x, v.position.y);
      cairo_stroke(cr);
    });
    uint8_t premultiplied[4];
    Premultiplied(colour, scene.target.alpha, premultiplied);
    const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend);
    EXPECT_EQ(result.failureCount, 0) << "trial " << trial << " width " << width << "\n" << result.failures;
  }
}

// On pixels not shown square the shapes are round on the display: cairo
// draws the same shape in display units (a pixel across, 1 / aspect of a
// pixel down) under a transform that stretches them down by the aspect.
TEST(VectorPainterCairo, ShapesOnPixelsNotShownSquareAreRoundOnTheDisplay) {
  Rng rng(18);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 60; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const double aspect = trial % 2 == 0 ? 2.0 : 0.5;
    scene.target.pixelAspect = aspect;
    const Rgba8 colour = RandomColour(rng);
    const double width = rng.Real(0.8, 8);
    // Display units; the painter is given pixels.
    auto strip = RandomWalk(rng, trial % 3 == 2 ? rng.Int(3, 8) : 2, 2.0, 2, 14, width, colour, true);
    CutBeforeCrossing(strip, width);
    std::vector<StripVertex> pixels = strip;
    for (StripVertex& v : pixels) v.position.y = static_cast<float>(v.position.y * aspect);
    const Point2 a = pixels[0].position, b = pixels[1].position;
    switch (trial % 3) {
      case 0:
        ASSERT_TRUE(painter.FillDisc(scene.target, a, static_cast<float>(width), colour));
        break;
      case 1:
        ASSERT_TRUE(painter.DrawStreak(scene.target, a, b, static_cast<float>(width), static_cast<float>(width), colour,
                                       colour));
        break;
      default:
        ASSERT_TRUE(painter.DrawStrip(scene.target, pixels.data(), static_cast<int32_t>(pixels.size())));
        break;
    }
    scene.after.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kSize, kSize, [&](cairo_t* cr) {
      cairo_scale(cr, 1.0, aspect);
      if (trial % 3 == 0) {
        cairo_arc(cr, a.x, a.y / aspect, width, 0, 2 * M_PI);
        cairo_fill(cr);
        return;
      }
      cairo_set_line_width(cr, width);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      const std::size_t count = trial % 3 == 1 ? 2 : pixels.size();
      cairo_move_to(cr, pixels[0].position.x, pixels[0].position.y / aspect);
      for (std::size_t k = 1; k < count; ++k) cairo_line_to(cr, pixels[k].position.x, pixels[k].position.y / aspect);
      cairo_stroke(cr);
    });
    uint8_t premultiplied[4];
    Premultiplied(colour, scene.target.alpha, premultiplied);
    const Comparison result = Compare(scene.before, scene.after, coverage, premultiplied, scene.blend);
    EXPECT_EQ(result.failureCount, 0) << "trial " << trial << " aspect " << aspect << " width " << width << "\n"
                                      << result.failures;
  }
}

TEST(VectorPainterCairo, StripsOfVaryingWidth) {
  Rng rng(15);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 60; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const Rgba8 colour = RandomColour(rng);
    auto strip = RandomWalk(rng, rng.Int(3, 10), 1.0, 2, 12, 6.0, colour, true);
    for (StripVertex& v : strip) v.width = static_cast<float>(rng.Real(0.5, 6));
    CutBeforeCrossing(strip, 6.0);
    ExpectStripAsDiscTrails(painter, scene, strip, colour, trial);
  }
}

// A trail: many short segments (shorter than the strip is wide), gentle
// turns, the width swelling and thinning smoothly along it.
TEST(VectorPainterCairo, TrailsOfShortSegments) {
  Rng rng(16);
  VectorPainter painter;
  for (int32_t trial = 0; trial < 40; ++trial) {
    Scene scene(rng, kSize, kSize, trial);
    const Rgba8 colour = RandomColour(rng);
    const double width = rng.Real(2, 10);
    auto strip = RandomWalk(rng, rng.Int(10, 60), 0.08, 0.3, 2.5, width, colour);
    CutBeforeCrossing(strip, width);
    // The width changes by at most a fifth of each step.
    for (std::size_t k = 1; k < strip.size(); ++k) {
      const double step =
          std::hypot(strip[k].position.x - strip[k - 1].position.x, strip[k].position.y - strip[k - 1].position.y);
      const double swell = 0.2 * step * std::sin(0.3 * static_cast<double>(k));
      strip[k].width = static_cast<float>(std::max(1.0, strip[k - 1].width + 2.0 * swell));
    }
    ExpectStripAsDiscTrails(painter, scene, strip, colour, trial);
  }
}

// Strips larger than the union's scratch holds at once, drawn in bands of
// rows (and their outlines in bands of cells): the bands meet without a
// seam. Those with exact joins take their outline's coverage, a hook of
// short segments the pieces' union; all shaded (the last vertex a level
// apart), so that the union is drawn.
TEST(VectorPainterCairo, LargeStripsAreDrawnInSeamlessBands) {
  constexpr int32_t kLarge = 640;
  for (const double turn : {0.4, 2.4, -1.0}) {
    std::vector<StripVertex> strip = {
        {{40, 60}, 70, Rgba8{}},
        {{600, 110}, 70, Rgba8{}},
        {{static_cast<float>(600 - 500 * std::cos(turn)), static_cast<float>(110 + 500 * std::sin(turn))}, 70, Rgba8{}},
        {{320, 600}, 70, Rgba8{}}};
    if (turn < 0) {
      // A hook of segments shorter than the width: joins that pivot.
      strip = {{{40, 60}, 70, Rgba8{}},
               {{560, 300}, 70, Rgba8{}},
               {{580, 270}, 70, Rgba8{}},
               {{548, 282}, 70, Rgba8{}},
               {{100, 580}, 70, Rgba8{}}};
    }
    strip.back().colour.alpha = 254;
    TestFrame frame(kLarge, kLarge);
    VectorPainter painter;
    ASSERT_TRUE(painter.DrawStrip(frame.Target(), strip.data(), static_cast<int32_t>(strip.size())));
    frame.ExpectGuardsIntact();
    const auto coverage = CairoCoverage(kLarge, kLarge, [&](cairo_t* cr) {
      cairo_set_line_width(cr, 70);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_move_to(cr, strip[0].position.x, strip[0].position.y);
      for (const StripVertex& v : strip) cairo_line_to(cr, v.position.x, v.position.y);
      cairo_stroke(cr);
    });
    for (int32_t y = 0; y < kLarge; ++y) {
      for (int32_t x = 0; x < kLarge; ++x) {
        const double want = coverage[static_cast<std::size_t>(y) * kLarge + x] * 255.0;
        ASSERT_NEAR(frame.Pixel(x, y)[1], want, 4.0) << "turn " << turn << " at " << x << "," << y;
      }
    }
  }
}

// Strips that curl over themselves: sharp turns of segments shorter than
// the width, a part crossing another, abrupt changes of width. Here the
// union's edge is made of many pieces meeting at corners, which are
// measured on 64 sub-rows of the pixel: within 4 levels either way.
TEST(VectorPainterCairo, CurledStrips) {
  Rng rng(17);
  VectorPainter painter;
  const int32_t trials = getenv("TRIALS") ? atoi(getenv("TRIALS")) : 60;
  for (int32_t trial = 0; trial < trials; ++trial) {
    TestFrame after(kSize, kSize);
    const double width = rng.Real(1, 10);
    auto strip = RandomWalk(rng, rng.Int(3, 40), 2.8, 0.1, width, width, Rgba8{});
    for (StripVertex& v : strip) v.width = static_cast<float>(width * rng.Real(0.3, 1.0));
    // A colour ramp takes the path through the pieces' union.
    strip.back().colour.alpha = trial % 2 == 0 ? 255 : 254;
    ASSERT_TRUE(painter.DrawStrip(after.Target(), strip.data(), static_cast<int32_t>(strip.size())));
    const auto coverage = DiscTrailCoverage(kSize, kSize, strip);
    for (int32_t y = 0; y < kSize; ++y) {
      for (int32_t x = 0; x < kSize; ++x) {
        const double want = coverage[static_cast<std::size_t>(y) * kSize + x] * 255.0;
        EXPECT_NEAR(after.Pixel(x, y)[1], want, 4.0) << "trial " << trial << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace motes::raster
