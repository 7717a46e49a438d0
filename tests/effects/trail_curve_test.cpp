// The smooth curve of a trail: through every sample, no corners on a fast
// arc (its points keep to the arc between the samples), nothing added to a
// straight trail, round on a display whose pixels are not square.
#include "effects/trail_curve.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace motes {
namespace {

// `count` samples 30 degrees apart on a circle of 50 pixels (25.9 pixels
// between neighbours: the apex of a fast arc), y stretched by `yScale`.
std::vector<Point2> ArcSamples(int32_t count, double yScale) {
  std::vector<Point2> samples;
  for (int32_t i = 0; i < count; ++i) {
    const double a = i * 3.14159265358979 / 6.0;
    samples.emplace_back(static_cast<float>(100.0 + 50.0 * std::cos(a)),
                         static_cast<float>((100.0 + 50.0 * std::sin(a)) * yScale));
  }
  return samples;
}

TEST(TrailCurveTest, AFastArcIsDrawnAlongTheArcNotAlongItsChords) {
  for (const double yScale : {1.0, 2.0}) {
    SCOPED_TRACE(yScale);
    const std::vector<Point2> samples = ArcSamples(7, yScale);
    TrailCurve curve;
    curve.Trace(samples.data(), 7, yScale);
    ASSERT_GT(curve.Count(), 7 * 3);
    double worst = 0.0;
    int32_t sample = 0;
    for (int32_t i = 0; i < curve.Count(); ++i) {
      const Point2 p = curve.At(i);
      const double r = std::hypot(p.x - 100.0, p.y / yScale - 100.0);
      // The segments at the ends leave straight (their outer neighbours are
      // mirrored): measured between the inner samples.
      if (curve.Place(i) >= 1.0f && curve.Place(i) <= 5.0f) worst = std::max(worst, std::fabs(r - 50.0));
      if (curve.Place(i) == static_cast<float>(sample)) {
        EXPECT_EQ(p, samples[static_cast<std::size_t>(sample)]) << "through sample " << sample;
        ++sample;
      }
      if (i > 0) {
        EXPECT_GT(curve.Place(i), curve.Place(i - 1));
      }
    }
    EXPECT_EQ(sample, 7);
    // The chords themselves stray 1.7 pixels from the arc at their middles.
    EXPECT_LT(worst, 0.3);
  }
}

TEST(TrailCurveTest, AStraightTrailKeepsItsSamples) {
  const std::vector<Point2> samples = {{10, 10}, {30, 20}, {50, 30}, {50, 30}, {90, 50}};
  TrailCurve curve;
  curve.Trace(samples.data(), 5, 1.0);
  ASSERT_EQ(curve.Count(), 5);
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(curve.At(i), samples[static_cast<std::size_t>(i)]);
}

}  // namespace
}  // namespace motes
