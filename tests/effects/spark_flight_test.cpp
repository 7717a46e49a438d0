// A spark's flight through its obstacles: thin edges and the floor stop it
// however fast it flies, and it bounces off them with its restitution.
#include "effects/spark_flight.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "imaging/edge_filter.h"
#include "model/bitmap.h"

namespace motes {
namespace {

// A 100 x 100 edge map, black but for the pixels `lit` says are edges.
template <class Lit>
Bitmap EdgeImage(Lit lit) {
  Bitmap map;
  map.Create(100, 100);
  for (int32_t y = 0; y < 100; ++y) {
    for (int32_t x = 0; x < 100; ++x) {
      uint8_t* px = map.PixelAddress(x, y);
      px[0] = px[1] = px[2] = lit(x, y) ? 255 : 0;
      px[3] = 0;
    }
  }
  return map;
}

TEST(SparkFlightTest, OnePixelEdgesStopSparksAtFiftyPixelsAStep) {
  const Bitmap ledge = EdgeImage([](int32_t, int32_t y) { return y == 60; });
  const Bitmap wall = EdgeImage([](int32_t x, int32_t) { return x == 60; });
  // A one-pixel diagonal, its pixels touching at their corners only.
  const Bitmap diagonal = EdgeImage([](int32_t x, int32_t y) { return x == y; });
  const struct {
    const char* what;
    const Bitmap* map;
    Point2 start;
    Point2 velocity;
    // The side of the edge the spark must stay on.
    bool (*onItsSide)(Point2 p);
  } cases[] = {
      {"down onto a ledge", &ledge, {0.5f, 0.2f}, {0.0f, 0.5f}, [](Point2 p) { return p.y < 0.60f; }},
      {"slanting onto a ledge", &ledge, {0.1f, 0.1f}, {0.37f, 0.5f}, [](Point2 p) { return p.y < 0.60f; }},
      {"up into a ledge from below", &ledge, {0.5f, 0.95f}, {0.05f, -0.5f}, [](Point2 p) { return p.y >= 0.61f; }},
      {"into a wall", &wall, {0.3f, 0.5f}, {0.5f, 0.03f}, [](Point2 p) { return p.x < 0.60f; }},
      {"across a diagonal", &diagonal, {0.2f, 0.8f}, {0.5f, -0.5f}, [](Point2 p) { return p.y > p.x; }},
      {"along a diagonal's corners",
       &diagonal,
       {0.105f, 0.095f},
       {0.5f, 0.5f},
       [](Point2 p) { return std::floor(p.x * 100) != std::floor(p.y * 100); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SparkFlight flight(c.map, false, 0.5f);
    Point2 p = c.start;
    Point2 v = c.velocity;
    int32_t bounces = 0;
    for (int32_t step = 0; step < 20; ++step) {
      bounces += flight.Step(p, v);
      ASSERT_TRUE(c.onItsSide(p)) << "step " << step << " at " << p.x << ", " << p.y;
    }
    EXPECT_GT(bounces, 0);
  }
}

// The filter leaves the frame's first column and its last columns and rows
// black; a ledge (or a wall) that runs out of the frame still holds there.
TEST(SparkFlightTest, AnEdgeTheFilterFindsHoldsUpToTheBorderOfTheFrame) {
  // 100 x 100 pictures: black above row 60 and white below (the filter
  // marks rows 60 and 61, columns 1 to 96), or black left of column 50
  // and white right of it, seen with the horizontal kernel (columns 49 and
  // 50, rows 2 to 97).
  const auto filtered = [](bool wall) {
    Bitmap map = EdgeImage([wall](int32_t x, int32_t y) { return wall ? x >= 50 : y >= 60; });
    EdgeFilter(map, wall ? 1 : 0, 0);
    return map;
  };
  const Bitmap ledge = filtered(false);
  const Bitmap wall = filtered(true);
  ASSERT_GE(ledge.PixelAddress(50, 60)[0], 128);
  ASSERT_LT(ledge.PixelAddress(98, 60)[0], 128);
  const struct {
    const char* what;
    const Bitmap* map;
    Point2 start;
    Point2 velocity;
    bool (*onItsSide)(Point2 p);
  } cases[] = {
      {"down in the first column", &ledge, {0.005f, 0.3f}, {0.0f, 0.2f}, [](Point2 p) { return p.y < 0.60f; }},
      {"down in the last column", &ledge, {0.995f, 0.3f}, {0.0f, 0.2f}, [](Point2 p) { return p.y < 0.60f; }},
      {"slanting into the last columns", &ledge, {0.95f, 0.3f}, {0.02f, 0.2f}, [](Point2 p) { return p.y < 0.60f; }},
      {"along the bottom row into a wall", &wall, {0.2f, 0.995f}, {0.2f, 0.0f}, [](Point2 p) { return p.x < 0.49f; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const SparkFlight flight(c.map, false, 0.2f);
    Point2 p = c.start;
    Point2 v = c.velocity;
    int32_t bounces = 0;
    for (int32_t step = 0; step < 10; ++step) {
      bounces += flight.Step(p, v);
      ASSERT_TRUE(c.onItsSide(p)) << "step " << step << " at " << p.x << ", " << p.y;
    }
    EXPECT_GT(bounces, 0);
  }
}

TEST(SparkFlightTest, ABounceKeepsTheRestitutionAcrossTheObstacleAndTheSpeedAlongIt) {
  const Bitmap ledge = EdgeImage([](int32_t, int32_t y) { return y == 60; });
  const SparkFlight flight(&ledge, true, 0.25f);
  Point2 p(0.5f, 0.45f);
  Point2 v(0.02f, 0.4f);
  EXPECT_EQ(flight.Step(p, v), 1);
  EXPECT_EQ(v, Point2(0.02f, -0.1f));
  // Still moving along the ledge after the bounce, above it.
  EXPECT_GT(p.x, 0.5f);
  EXPECT_LT(p.y, 0.60f);

  // The floor: the spark lands exactly on it and goes up again, the rest
  // of its step reflected.
  const SparkFlight floorOnly(nullptr, true, 0.5f);
  p = Point2(0.5f, 0.9f);
  v = Point2(0.0f, 0.3f);
  EXPECT_EQ(floorOnly.Step(p, v), 1);
  EXPECT_FLOAT_EQ(v.y, -0.15f);
  EXPECT_FLOAT_EQ(p.y, 1.0f - 0.15f * (2.0f / 3.0f));
  // Without restitution it stays on the floor and slides.
  const SparkFlight dead(nullptr, true, 0.0f);
  p = Point2(0.5f, 0.99f);
  v = Point2(0.1f, 0.3f);
  dead.Step(p, v);
  EXPECT_EQ(p.y, 1.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(p.x, 0.6f);
  // No floor: it falls out of the frame.
  const SparkFlight open(nullptr, false, 0.5f);
  p = Point2(0.5f, 0.9f);
  v = Point2(0.0f, 0.3f);
  EXPECT_EQ(open.Step(p, v), 0);
  EXPECT_FLOAT_EQ(p.y, 1.2f);
}

TEST(SparkFlightTest, ASparkOnAnEdgeFliesOutFreelyAndStrangeValuesStayBounded) {
  // Born inside a thick band, the spark leaves it before edges count.
  const Bitmap band = EdgeImage([](int32_t, int32_t y) { return y >= 40 && y < 50; });
  const SparkFlight flight(&band, false, 0.5f);
  Point2 p(0.5f, 0.45f);
  Point2 v(0.0f, 0.2f);
  EXPECT_EQ(flight.Step(p, v), 0);
  EXPECT_FLOAT_EQ(p.y, 0.65f);
  // A spark coming back meets the band.
  v = Point2(0.0f, -0.3f);
  EXPECT_EQ(flight.Step(p, v), 1);
  EXPECT_GE(p.y, 0.50f);

  // Huge and non-finite motion ends (the pieces are bounded) and does not
  // reach outside the map.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (Point2 velocity : {Point2(3e38f, -3e38f), Point2(nan, 0.1f), Point2(0.1f, INFINITY)}) {
    p = Point2(0.5f, 0.3f);
    v = velocity;
    flight.Step(p, v);
  }
  p = Point2(nan, 0.5f);
  v = Point2(0.0f, 0.1f);
  EXPECT_EQ(flight.Step(p, v), 0);
  // A bouncing pocket: at most kMaxSparkBouncesPerStep bounces a step.
  const Bitmap box = EdgeImage([](int32_t x, int32_t y) { return x == 49 || x == 51 || y == 49 || y == 51; });
  const SparkFlight pocket(&box, false, 1.0f);
  p = Point2(0.505f, 0.505f);
  v = Point2(0.5f, 0.5f);
  EXPECT_EQ(pocket.Step(p, v), 8);
  EXPECT_EQ(std::floor(p.x * 100), 50.0f);
  EXPECT_EQ(std::floor(p.y * 100), 50.0f);
}

}  // namespace
}  // namespace motes
