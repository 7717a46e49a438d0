// The turbulence field: its flow has no divergence, its gradient is the
// noise's own, the seed decides the field, and points it cannot resolve
// give nothing.
#include "effects/curl_noise.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace motes::testing {
namespace {

// Central differences of step h.
struct Derivatives {
  double dudx, dvdy;
};

template <class Field>
Derivatives Differences(const Field& field, double x, double y, double t, double h) {
  double u1, v1, u2, v2, u3, v3, u4, v4;
  field(x + h, y, t, &u1, &v1);
  field(x - h, y, t, &u2, &v2);
  field(x, y + h, t, &u3, &v3);
  field(x, y - h, t, &u4, &v4);
  return {(u1 - u2) / (2 * h), (v3 - v4) / (2 * h)};
}

TEST(CurlNoiseTest, TheFlowHasNoDivergenceWhereTheGradientHasMuch) {
  const CurlNoise noise(20240611u);
  const auto curl = [&](double x, double y, double t, double* u, double* v) { noise.Curl(x, y, t, u, v); };
  const auto gradient = [&](double x, double y, double t, double* u, double* v) { noise.Sample(x, y, t, u, v); };
  constexpr double h = 1e-4;
  double worstCurl = 0.0, sumGradient = 0.0, sumStretch = 0.0;
  int points = 0;
  // A 40 × 40 grid over ten features each way, at three moments.
  for (double t : {0.0, 0.37, 12.5}) {
    for (int i = 0; i < 40; ++i) {
      for (int j = 0; j < 40; ++j) {
        const double x = -3.1 + 0.25 * i, y = 7.3 + 0.25 * j;
        const Derivatives c = Differences(curl, x, y, t, h);
        worstCurl = std::max(worstCurl, std::fabs(c.dudx + c.dvdy));
        const Derivatives g = Differences(gradient, x, y, t, h);
        sumGradient += std::fabs(g.dudx + g.dvdy);
        // How much the flow stretches: its parts cancel only in the sum.
        sumStretch += std::fabs(c.dudx);
        ++points;
      }
    }
  }
  // The flow stretches by several units per unit, its divergence stays at
  // the differences' own error; the gradient field (not divergence-free)
  // would be far off.
  EXPECT_GT(sumStretch / points, 1.0);
  EXPECT_LT(worstCurl, 1e-5);
  EXPECT_GT(sumGradient / points, 1.0);
}

TEST(CurlNoiseTest, TheGradientIsTheNoisesOwnAndTheFieldIsSmoothInTime) {
  const CurlNoise noise(7u);
  constexpr double h = 1e-5;
  for (int i = 0; i < 500; ++i) {
    const double x = 0.731 * i - 40.0, y = 1.917 * i - 300.0, t = 0.05 * i;
    double gx, gy, ignore;
    const double n = noise.Sample(x, y, t, &gx, &gy);
    EXPECT_LE(std::fabs(n), 1.0);
    EXPECT_NEAR((noise.Sample(x + h, y, t, &ignore, &ignore) - noise.Sample(x - h, y, t, &ignore, &ignore)) / (2 * h),
                gx, 1e-5);
    EXPECT_NEAR((noise.Sample(x, y + h, t, &ignore, &ignore) - noise.Sample(x, y - h, t, &ignore, &ignore)) / (2 * h),
                gy, 1e-5);
    // A thousandth of a unit later the flow has hardly changed.
    double u0, v0, u1, v1;
    noise.Curl(x, y, t, &u0, &v0);
    noise.Curl(x, y, t + 1e-3, &u1, &v1);
    EXPECT_LT(std::hypot(u1 - u0, v1 - v0), 0.05);
  }
}

TEST(CurlNoiseTest, TheSeedDecidesTheField) {
  const CurlNoise a(99u), same(99u), other(100u);
  int differ = 0;
  for (int i = 0; i < 200; ++i) {
    const double x = 0.37 * i, y = -0.61 * i, t = 0.1 * i;
    double ua, va, us, vs, uo, vo;
    a.Curl(x, y, t, &ua, &va);
    same.Curl(x, y, t, &us, &vs);
    other.Curl(x, y, t, &uo, &vo);
    EXPECT_EQ(ua, us);
    EXPECT_EQ(va, vs);
    if (std::fabs(ua - uo) + std::fabs(va - vo) > 0.1) ++differ;
  }
  EXPECT_GT(differ, 150);
  // The flow is about one unit fast on the whole (its root mean square).
  double sum = 0.0;
  for (int i = 0; i < 20000; ++i) {
    double u, v;
    a.Curl(0.0137 * i, 0.377 * i, 0.0219 * i, &u, &v);
    sum += u * u + v * v;
  }
  EXPECT_NEAR(std::sqrt(sum / 20000), 1.0, 0.1);
}

TEST(CurlNoiseTest, PointsItCannotResolveHaveNoFlow) {
  const CurlNoise noise(5u);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double bad : {nan, inf, -inf, 2e9, -1e300}) {
    for (int axis = 0; axis < 3; ++axis) {
      double p[3] = {0.5, 0.25, 3.0};
      p[axis] = bad;
      double u = 1.0, v = 1.0;
      noise.Curl(p[0], p[1], p[2], &u, &v);
      EXPECT_EQ(u, 0.0);
      EXPECT_EQ(v, 0.0);
    }
  }
  // Far out but within reach, the field is still there.
  double u, v;
  noise.Curl(9e8 + 0.3, -9e8 + 0.7, 1e8 + 0.2, &u, &v);
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  EXPECT_GT(std::fabs(u) + std::fabs(v), 0.0);
}

}  // namespace
}  // namespace motes::testing
