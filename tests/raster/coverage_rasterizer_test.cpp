// The coverage rasteriser against exact areas: the part of a polygon inside
// each pixel, computed by clipping the polygon to the pixel's square in
// double precision. Coordinates are held on a 1/256-pixel grid, which moves
// an edge by up to 1/512 pixel: within 2 levels of 255.
#include "raster/coverage_rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

#include "tests/raster/raster_test_frame.h"

namespace motes::raster {
namespace {

using test::Rng;

struct DPoint {
  double x, y;
};

// Keeps the part of a polygon on one side of x = v (axis 0) or y = v.
std::vector<DPoint> ClipHalf(const std::vector<DPoint>& in, int axis, double v, bool keepBelow) {
  std::vector<DPoint> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const DPoint a = in[i], b = in[(i + 1) % in.size()];
    const double ca = axis ? a.y : a.x, cb = axis ? b.y : b.x;
    const bool ia = keepBelow ? ca <= v : ca >= v, ib = keepBelow ? cb <= v : cb >= v;
    if (ia) out.push_back(a);
    if (ia != ib) {
      // The crossing on the line itself, the other coordinate from the
      // slope (accurate even with ends 1e30 away).
      const double oa = axis ? a.x : a.y, ob = axis ? b.x : b.y;
      const double other = oa + (v - ca) * ((ob - oa) / (cb - ca));
      out.push_back(axis ? DPoint{other, v} : DPoint{v, other});
    }
  }
  return out;
}

// The area of a simple polygon inside pixel (x, y), 0..1.
double ExactCoverage(const std::vector<DPoint>& polygon, int32_t x, int32_t y) {
  auto q = ClipHalf(polygon, 0, x, false);
  q = ClipHalf(q, 0, x + 1.0, true);
  q = ClipHalf(q, 1, y, false);
  q = ClipHalf(q, 1, y + 1.0, true);
  double area = 0.0;
  for (std::size_t i = 0; i < q.size(); ++i) {
    const DPoint a = q[i], b = q[(i + 1) % q.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return std::fabs(area) / 2.0;
}

// Collects the runs into an image of the clip, failing on any run outside
// the clip, out of row order, or given for a pixel twice.
class Capture : public CoverageSink {
 public:
  Capture(int32_t left, int32_t top, int32_t width, int32_t height)
      : left_(left),
        top_(top),
        width_(width),
        height_(height),
        coverage_(static_cast<std::size_t>(width) * height, 0),
        seen_(static_cast<std::size_t>(width) * height, 0) {}
  void Row(int32_t y, int32_t x, int32_t count, const uint8_t* coverage) override {
    ASSERT_GE(count, 1);
    ASSERT_GE(y, top_);
    ASSERT_LT(y, top_ + height_);
    ASSERT_GE(x, left_);
    ASSERT_LE(x + count, left_ + width_);
    ASSERT_GE(y, lastRow_) << "rows out of order";
    lastRow_ = y;
    for (int32_t i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(y - top_) * width_ + (x - left_ + i);
      ASSERT_EQ(seen_[at], 0) << "pixel given twice";
      seen_[at] = 1;
      coverage_[at] = coverage[i];
      sum_ += coverage[i];
    }
  }
  uint8_t At(int32_t x, int32_t y) const {
    return coverage_[static_cast<std::size_t>(y - top_) * width_ + (x - left_)];
  }
  int64_t Sum() const { return sum_; }
  const std::vector<uint8_t>& Pixels() const { return coverage_; }

 private:
  int32_t left_, top_, width_, height_;
  int32_t lastRow_ = std::numeric_limits<int32_t>::min();
  std::vector<uint8_t> coverage_, seen_;
  int64_t sum_ = 0;
};

std::vector<DPoint> ToDouble(const std::vector<Point2>& points) {
  std::vector<DPoint> out;
  for (const Point2& p : points) out.push_back({p.x, p.y});
  return out;
}

// A random convex polygon: points on an ellipse in angle order.
std::vector<Point2> RandomConvex(Rng& rng, double cx, double cy, double rx, double ry) {
  const int32_t n = rng.Int(3, 12);
  std::vector<double> angles;
  for (int32_t i = 0; i < n; ++i) angles.push_back(rng.Real(0, 2 * M_PI));
  std::sort(angles.begin(), angles.end());
  std::vector<Point2> points;
  for (const double a : angles) {
    points.push_back({static_cast<float>(cx + rx * std::cos(a)), static_cast<float>(cy + ry * std::sin(a))});
  }
  return points;
}

void ExpectExact(const Capture& capture, const std::vector<Point2>& polygon, int32_t left, int32_t top, int32_t width,
                 int32_t height, double tolerance = 2.0) {
  const auto exact = ToDouble(polygon);
  for (int32_t y = top; y < top + height; ++y) {
    for (int32_t x = left; x < left + width; ++x) {
      ASSERT_NEAR(capture.At(x, y), 255.0 * ExactCoverage(exact, x, y), tolerance) << x << "," << y;
    }
  }
}

TEST(CoverageRasterizer, ConvexPolygonsCoverTheirExactArea) {
  Rng rng(21);
  CoverageRasterizer rasterizer;
  for (int32_t trial = 0; trial < 200; ++trial) {
    // Clips at an offset; polygons from sub-pixel to larger than the clip,
    // partly outside it on any side.
    const int32_t left = rng.Int(-20, 20), top = rng.Int(-20, 20), width = 40, height = 30;
    const auto polygon =
        RandomConvex(rng, left + rng.Real(-10, 50), top + rng.Real(-10, 40), rng.Real(0.3, 40), rng.Real(0.3, 40));
    rasterizer.Reset(left, top, left + width, top + height);
    rasterizer.AddPolygon(polygon.data(), static_cast<int32_t>(polygon.size()));
    Capture capture(left, top, width, height);
    ASSERT_TRUE(rasterizer.Sweep(capture));
    ExpectExact(capture, polygon, left, top, width, height);
  }
}

// The winding rule on whole-pixel squares, whose coverage is exact.
TEST(CoverageRasterizer, NonZeroWinding) {
  const std::vector<Point2> square = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  const std::vector<Point2> shifted = {{7, 7}, {17, 7}, {17, 17}, {7, 17}};
  std::vector<Point2> reversed(shifted.rbegin(), shifted.rend());
  struct Case {
    const char* name;
    std::vector<std::vector<Point2>> contours;
    uint8_t overlap;  // at pixel (9, 9), inside both
  } cases[] = {
      {"same direction: the overlap once", {square, shifted}, 255},
      {"opposite directions: a hole", {square, reversed}, 0},
      {"one square wound twice", {square, square}, 255},
  };
  CoverageRasterizer rasterizer;
  for (const Case& c : cases) {
    rasterizer.Reset(0, 0, 20, 20);
    for (const auto& contour : c.contours) rasterizer.AddPolygon(contour.data(), 4);
    Capture capture(0, 0, 20, 20);
    ASSERT_TRUE(rasterizer.Sweep(capture));
    EXPECT_EQ(capture.At(9, 9), c.overlap) << c.name;
    EXPECT_EQ(capture.At(3, 3), 255) << c.name;
    EXPECT_EQ(capture.At(1, 1), 0) << c.name;
    EXPECT_EQ(capture.At(18, 3), 0) << c.name;
  }
  // A pentagram's middle is wound twice and filled.
  std::vector<Point2> star;
  for (int32_t k = 0; k < 5; ++k) {
    const double a = k * 4 * M_PI / 5 - M_PI / 2;
    star.push_back({static_cast<float>(10 + 9 * std::cos(a)), static_cast<float>(10 + 9 * std::sin(a))});
  }
  rasterizer.Reset(0, 0, 20, 20);
  rasterizer.AddPolygon(star.data(), 5);
  Capture capture(0, 0, 20, 20);
  ASSERT_TRUE(rasterizer.Sweep(capture));
  EXPECT_EQ(capture.At(10, 10), 255);
}

// Edges far outside the clip, up to 1e30 away, are clipped in double
// precision before they are put on the grid.
TEST(CoverageRasterizer, HugeCoordinatesAreClippedExactly) {
  CoverageRasterizer rasterizer;
  // Half planes bounded by lines through the frame, the other corners 1e30
  // away: y < 20.5, and below a slanted line.
  const std::vector<std::vector<Point2>> shapes = {
      {{-1e30f, 20.5f}, {1e30f, 20.5f}, {0.0f, -1e30f}},
      {{-1e6f, -1e6f + 7.3f}, {1e6f, 1e6f + 7.3f}, {1e6f, -1e30f}},
      {{-3e38f, 30.25f}, {3e38f, 10.75f}, {3e38f, -3e38f}, {-3e38f, -3e38f}},
  };
  for (const auto& shape : shapes) {
    rasterizer.Reset(0, 0, 64, 48);
    rasterizer.AddPolygon(shape.data(), static_cast<int32_t>(shape.size()));
    Capture capture(0, 0, 64, 48);
    ASSERT_TRUE(rasterizer.Sweep(capture));
    ExpectExact(capture, shape, 0, 0, 64, 48);
  }
}

TEST(CoverageRasterizer, NonFiniteOrDegenerateShapesDrawNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<std::vector<Point2>> shapes = {
      {{nan, 1}, {10, 1}, {10, 10}},
      {{1, 1}, {10, nan}, {10, 10}},
      {{1, 1}, {10, 1}, {inf, 10}},
      {{1, 1}, {10, 1}, {10, -inf}},
      {{1, 1}, {5, 5}, {9, 9}, {13, 13}},  // collinear
      {{4, 4}, {4, 4}, {4, 4}},            // one point
      {{1, 1}, {9, 3}},                    // a line
      {{1, 1}, {9, 3}, {1, 1}, {9, 3}},    // a line walked twice
  };
  CoverageRasterizer rasterizer;
  for (const auto& shape : shapes) {
    rasterizer.Reset(0, 0, 16, 16);
    rasterizer.AddPolygon(shape.data(), static_cast<int32_t>(shape.size()));
    Capture capture(0, 0, 16, 16);
    ASSERT_TRUE(rasterizer.Sweep(capture));
    EXPECT_EQ(capture.Sum(), 0);
  }
  // Empty and oversized clips.
  const std::vector<Point2> square = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
  for (const auto& clip : std::vector<std::vector<int32_t>>{
           {0, 0, 0, 8}, {0, 0, 8, -1}, {0, 0, kMaxRasterExtent + 1, 8}, {-kMaxRasterExtent, 0, 2, 8}}) {
    rasterizer.Reset(clip[0], clip[1], clip[2], clip[3]);
    rasterizer.AddPolygon(square.data(), 4);
    Capture capture(0, 0, 1, 1);
    ASSERT_TRUE(rasterizer.Sweep(capture));
    EXPECT_EQ(capture.Sum(), 0);
  }
}

// A shape with more cells than one band holds is swept in bands of rows,
// and the bands meet without a seam.
TEST(CoverageRasterizer, ShapesLargerThanABandCoverTheirExactArea) {
  const int32_t width = 1200, height = 700;
  ASSERT_GT(int64_t{width} * height, CoverageRasterizer::kCellBudget);
  std::vector<Point2> quad;
  for (int32_t k = 0; k < 4; ++k) {
    const double a = 0.3 + k * M_PI / 2;
    quad.push_back({static_cast<float>(600 + 520 * std::cos(a)), static_cast<float>(350 + 520 * std::sin(a))});
  }
  CoverageRasterizer rasterizer;
  rasterizer.Reset(0, 0, width, height);
  rasterizer.AddPolygon(quad.data(), 4);
  Capture capture(0, 0, width, height);
  ASSERT_TRUE(rasterizer.Sweep(capture));
  ExpectExact(capture, quad, 0, 0, width, height);
}

TEST(CoverageRasterizer, AMillionVerticesStayInTheClip) {
  CoverageRasterizer rasterizer;
  // A circle of a million vertices covers its area.
  std::vector<Point2> circle(1000000);
  for (std::size_t k = 0; k < circle.size(); ++k) {
    const double a = 2 * M_PI * static_cast<double>(k) / static_cast<double>(circle.size());
    circle[k] = {static_cast<float>(128 + 100 * std::cos(a)), static_cast<float>(128 + 100 * std::sin(a))};
  }
  rasterizer.Reset(0, 0, 256, 256);
  rasterizer.AddPolygon(circle.data(), static_cast<int32_t>(circle.size()));
  Capture round(0, 0, 256, 256);
  ASSERT_TRUE(rasterizer.Sweep(round));
  EXPECT_NEAR(static_cast<double>(round.Sum()) / 255.0, M_PI * 100 * 100, 0.001 * M_PI * 100 * 100);
  // A million random vertices, many far outside: every run inside the
  // clip, every pixel once (Capture checks both).
  Rng rng(22);
  std::vector<Point2> scribble(1000000);
  for (Point2& p : scribble) p = {static_cast<float>(rng.Real(-300, 560)), static_cast<float>(rng.Real(-300, 560))};
  rasterizer.Reset(0, 0, 256, 256);
  rasterizer.AddPolygon(scribble.data(), static_cast<int32_t>(scribble.size()));
  Capture capture(0, 0, 256, 256);
  ASSERT_TRUE(rasterizer.Sweep(capture));
}

// The cell buffers stay clean between shapes: a sequence of shapes (some
// banded, some invalid) through one rasteriser gives what each gives alone.
TEST(CoverageRasterizer, ReuseLeavesNoTrace) {
  Rng rng(23);
  CoverageRasterizer shared;
  for (int32_t trial = 0; trial < 40; ++trial) {
    const bool big = trial % 7 == 0;
    const int32_t width = big ? 900 : 50, height = big ? 400 : 40;
    auto polygon = RandomConvex(rng, rng.Real(0, width), rng.Real(0, height), rng.Real(1, width), rng.Real(1, height));
    if (trial % 5 == 4) polygon[1].x = std::numeric_limits<float>::quiet_NaN();
    Capture reused(0, 0, width, height), fresh(0, 0, width, height);
    shared.Reset(0, 0, width, height);
    shared.AddPolygon(polygon.data(), static_cast<int32_t>(polygon.size()));
    ASSERT_TRUE(shared.Sweep(reused));
    CoverageRasterizer alone;
    alone.Reset(0, 0, width, height);
    alone.AddPolygon(polygon.data(), static_cast<int32_t>(polygon.size()));
    ASSERT_TRUE(alone.Sweep(fresh));
    ASSERT_EQ(reused.Pixels(), fresh.Pixels()) << "trial " << trial;
  }
}

}  // namespace
}  // namespace motes::raster
