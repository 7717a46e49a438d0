// The portable elementary functions against the platform's maths library,
// to within a few units in the last place (pow: within its condition), and
// at their special values.
#include "raster/raster_math.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace motes::raster {
namespace {

TEST(RasterMath, SinCosAgreeWithTheLibrary) {
  for (int32_t i = -200000; i <= 200000; ++i) {
    const double x = i * 0.0123457;  // about +-2470, 390 turns either way
    double s, c;
    SinCos(x, &s, &c);
    ASSERT_NEAR(s, std::sin(x), 4e-16) << x;
    ASSERT_NEAR(c, std::cos(x), 4e-16) << x;
  }
  double s, c;
  SinCos(std::numeric_limits<double>::quiet_NaN(), &s, &c);
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(c, 1.0);
}

TEST(RasterMath, Atan2AgreesWithTheLibrary) {
  for (int32_t i = 0; i < 200000; ++i) {
    const double y = std::sin(i * 0.7) * (i % 7 - 3), x = std::cos(i * 0.3) * (i % 5 - 2);
    if (y == 0.0 && x == 0.0) continue;
    ASSERT_NEAR(Atan2(y, x), std::atan2(y, x), 1e-15) << y << "," << x;
  }
  EXPECT_EQ(Atan2(0.0, 0.0), 0.0);
  EXPECT_EQ(Atan2(0.0, -1.0), kPi);
  EXPECT_EQ(Atan2(-0.0, -1.0), -kPi);
  EXPECT_EQ(Atan2(std::numeric_limits<double>::infinity(), 1.0), 0.0);
}

TEST(RasterMath, PowAgreesWithTheLibrary) {
  for (int32_t i = 0; i <= 100000; ++i) {
    const double base = i / 100000.0;
    for (const double exponent : {0.25, 0.5, 1.0, 2.0, 3.7, 12.0, 150.0}) {
      const double want = std::pow(base, exponent);
      if (want < 1e-300) continue;
      const double condition = 1.0 + std::fabs(exponent * std::log(base));
      ASSERT_NEAR(Pow(base, exponent), want, 8e-16 * condition * want) << base << "^" << exponent;
    }
  }
  EXPECT_EQ(Pow(0.0, 2.0), 0.0);
  EXPECT_EQ(Pow(0.0, 0.0), 1.0);
  EXPECT_EQ(Pow(-1.0, 2.0), 0.0);
  EXPECT_EQ(Pow(0.5, std::numeric_limits<double>::quiet_NaN()), 0.0);
}

}  // namespace
}  // namespace motes::raster
