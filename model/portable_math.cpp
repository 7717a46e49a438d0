#include "model/portable_math.h"

#include <cmath>
#include <cstdint>

namespace motes {

namespace {

constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
constexpr double kTwoPi = 0x1.921fb54442d18p+2;
// π/2 in three parts; the first two have 33 significant bits, so that
// k × part is exact for |k| < 2^20 and the reduction loses nothing.
constexpr double kHalfPiHigh = 0x1.921fb544p+0;
constexpr double kHalfPiMiddle = 0x1.0b4611a6p-34;
constexpr double kHalfPiLow = 0x1.3198a2e037073p-69;
// Where k stays below 2^19 (with margin for rounding of x × 2/π).
constexpr double kDirectReductionLimit = 819000.0;

// Taylor series on [-π/4, π/4]; the first omitted terms are below
// 5e-17 (sine, r^17/17!) and 2e-18 (cosine, r^18/18!).
double SinPolynomial(double r) {
  const double r2 = r * r;
  const double tail =
      -1.0 / 6.0 +
      r2 * (1.0 / 120.0 +
            r2 * (-1.0 / 5040.0 +
                  r2 * (1.0 / 362880.0 +
                        r2 * (-1.0 / 39916800.0 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0))))));
  return r + r * r2 * tail;
}

double CosPolynomial(double r) {
  const double r2 = r * r;
  const double tail =
      1.0 / 24.0 +
      r2 * (-1.0 / 720.0 +
            r2 * (1.0 / 40320.0 +
                  r2 * (-1.0 / 3628800.0 +
                        r2 * (1.0 / 479001600.0 + r2 * (-1.0 / 87178291200.0 + r2 * (1.0 / 20922789888000.0))))));
  return 1.0 - (0.5 * r2 - r2 * r2 * tail);
}

// The nearest whole number to v, ties to even, in SSE2 double arithmetic:
// the library's nearbyint runs on the x87 unit in the 32-bit build, under
// whatever rounding mode the host left there. Exact for |v| < 2^52 (here
// |v| < 521,000).
double NearestWhole(double v) {
  constexpr double kShift = 4503599627370496.0;  // 2^52: no fraction bits left
  const double a = std::fabs(v);
  if (!(a < kShift)) return v;
  return std::copysign((a + kShift) - kShift, v);
}

// x = k·π/2 + r with |r| <= π/4 (slightly more after rounding); returns r
// and k mod 4.
double Reduce(double x, int32_t* quadrant) {
  // Within the first octant already.
  if (std::fabs(x) <= 0x1.921fb54442d18p-1) {
    *quadrant = 0;
    return x;
  }
  if (!(std::fabs(x) <= kDirectReductionLimit)) x = std::fmod(x, kTwoPi);
  const double k = NearestWhole(x * kTwoOverPi);
  *quadrant = static_cast<int32_t>(k) & 3;
  return ((x - k * kHalfPiHigh) - k * kHalfPiMiddle) - k * kHalfPiLow;
}

}  // namespace

double PortableSin(double radians) {
  if (!std::isfinite(radians)) return radians - radians;
  // sin x = x in double precision here; keeps the sign of a zero.
  if (std::fabs(radians) < 0x1p-27) return radians;
  int32_t quadrant = 0;
  const double r = Reduce(radians, &quadrant);
  switch (quadrant) {
    case 0:
      return SinPolynomial(r);
    case 1:
      return CosPolynomial(r);
    case 2:
      return -SinPolynomial(r);
    default:
      return -CosPolynomial(r);
  }
}

double PortableCos(double radians) {
  if (!std::isfinite(radians)) return radians - radians;
  int32_t quadrant = 0;
  const double r = Reduce(radians, &quadrant);
  switch (quadrant) {
    case 0:
      return CosPolynomial(r);
    case 1:
      return -SinPolynomial(r);
    case 2:
      return -CosPolynomial(r);
    default:
      return SinPolynomial(r);
  }
}

double PortableHypot(double x, double y) {
  x = std::fabs(x);
  y = std::fabs(y);
  if (std::isinf(x) || std::isinf(y)) return INFINITY;
  if (std::isnan(x) || std::isnan(y)) return x + y;
  const double large = x > y ? x : y;
  const double small = x > y ? y : x;
  if (large == 0.0) return 0.0;
  // Scaled by a power of two (exact) when the squares would leave the
  // double range.
  double scale = 1.0;
  if (large > 0x1p500) {
    scale = 0x1p600;
  } else if (large < 0x1p-500) {
    scale = 0x1p-600;
  }
  const double a = large / scale, b = small / scale;
  return std::sqrt(a * a + b * b) * scale;
}

}  // namespace motes
