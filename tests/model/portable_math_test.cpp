// The platform-independent sine, cosine and hypotenuse against the C
// library's (glibc's are within an ulp of the true values): close enough to
// stand in for them, exact where the shapes and blits rely on it.
#include "model/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace motes {
namespace {

// Distance in units in the last place between two finite doubles.
int64_t UlpDistance(double a, double b) {
  auto ordered = [](double v) {
    int64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
  };
  const int64_t d = ordered(a) - ordered(b);
  return d < 0 ? -d : d;
}

TEST(PortableMathTest, SineAndCosineStayWithinTwoUlpsOfTheLibrary) {
  int64_t worst = 0;
  // Degrees as the shapes and blits convert them, and a sweep of radians
  // over many quadrants, near-multiples of π/2 included.
  for (int32_t i = -200000; i <= 200000; ++i) {
    const double radians = i * 0.000731;
    for (double x : {radians, i * (3.14159265358979323846 / 180.0) / 7.0}) {
      const double s = PortableSin(x), c = PortableCos(x);
      // Near a zero of the function the absolute error is what matters.
      if (std::fabs(std::sin(x)) > 1e-3) worst = std::max(worst, UlpDistance(s, std::sin(x)));
      if (std::fabs(std::cos(x)) > 1e-3) worst = std::max(worst, UlpDistance(c, std::cos(x)));
      ASSERT_NEAR(s, std::sin(x), 4e-16) << x;
      ASSERT_NEAR(c, std::cos(x), 4e-16) << x;
    }
  }
  EXPECT_LE(worst, 2);
}

TEST(PortableMathTest, ExactAndSpecialArguments) {
  EXPECT_EQ(PortableSin(0.0), 0.0);
  EXPECT_TRUE(std::signbit(PortableSin(-0.0)));
  EXPECT_EQ(PortableCos(0.0), 1.0);
  EXPECT_EQ(PortableSin(1e-300), 1e-300);
  // The double nearest π: sine is that double's tiny positive distance to π.
  const double pi = 3.14159265358979323846;
  EXPECT_NEAR(PortableSin(pi), 1.2246467991473532e-16, 1e-31);
  EXPECT_EQ(PortableCos(pi), -1.0);
  EXPECT_EQ(PortableSin(pi / 2), 1.0);
  for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_TRUE(std::isnan(PortableSin(bad)));
    EXPECT_TRUE(std::isnan(PortableCos(bad)));
  }
  // Huge arguments still give a point on the unit circle.
  for (double huge : {1e6, -3.5e9, 1e300}) {
    const double s = PortableSin(huge), c = PortableCos(huge);
    EXPECT_NEAR(s * s + c * c, 1.0, 1e-15) << huge;
  }
}

TEST(PortableMathTest, HypotenuseIsCorrectAndNeverOverflows) {
  EXPECT_EQ(PortableHypot(3.0, 4.0), 5.0);
  EXPECT_EQ(PortableHypot(-3.0, 4.0), 5.0);
  EXPECT_EQ(PortableHypot(0.0, 0.0), 0.0);
  EXPECT_EQ(PortableHypot(0.0, -2.5), 2.5);
  for (int32_t i = -3000; i <= 3000; ++i) {
    const double x = i * 0.0017 + 0.5, y = 2.5 - i * 0.0009;
    ASSERT_LE(UlpDistance(PortableHypot(x, y), std::hypot(x, y)), 1) << x << ", " << y;
  }
  EXPECT_DOUBLE_EQ(PortableHypot(3e300, 4e300), 5e300);
  EXPECT_DOUBLE_EQ(PortableHypot(3e-300, 4e-300), 5e-300);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(PortableHypot(inf, nan), inf);
  EXPECT_EQ(PortableHypot(nan, -inf), inf);
  EXPECT_TRUE(std::isnan(PortableHypot(nan, 1.0)));
}

}  // namespace
}  // namespace motes
