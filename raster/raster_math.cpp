// Series evaluated by Horner's rule on reduced arguments. Every constant is
// an exact rational (1/n!) or a split of pi/2 and ln 2, so nothing depends on
// a library's rounding.
#include "raster/raster_math.h"

#include <cmath>

namespace motes::raster {

namespace {

// pi/2 in three parts, the first two of 33 significant bits, so that
// k * part is exact for |k| < 2^20 (Cody and Waite's reduction).
constexpr double kHalfPi1 = 1.5707963267341256e+00;
constexpr double kHalfPi2 = 6.077100506303966e-11;
constexpr double kHalfPi3 = 2.0222662487959506e-21;
constexpr double kTwoOverPi = 0.63661977236758134308;

constexpr double InverseFactorial(int n) {
  double f = 1.0;
  for (int i = 2; i <= n; ++i) f *= i;
  return 1.0 / f;
}

// The sign of the r^n term of the sine, cosine and arctangent series.
constexpr double SeriesSign(int n) { return (n / 2) % 2 == 0 ? 1.0 : -1.0; }

// sin r and cos r for |r| <= pi/4: Taylor series to r^19 and r^20, whose
// first omitted terms are below 2^-60 there.
double SinSeries(double r) {
  const double r2 = r * r;
  double p = SeriesSign(19) * InverseFactorial(19);
  for (int n = 17; n >= 3; n -= 2) p = p * r2 + SeriesSign(n) * InverseFactorial(n);
  return r + r * r2 * p;
}

double CosSeries(double r) {
  const double r2 = r * r;
  double p = SeriesSign(20) * InverseFactorial(20);
  for (int n = 18; n >= 2; n -= 2) p = p * r2 + SeriesSign(n) * InverseFactorial(n);
  return 1.0 + r2 * p;
}

// atan z for |z| <= 1/16: the odd series to z^13 (the first term left
// out is below 2^-58 of z).
double AtanSeries(double z) {
  const double z2 = z * z;
  double p = SeriesSign(13) / 13.0;
  for (int n = 11; n >= 1; n -= 2) p = p * z2 + SeriesSign(n) / n;
  return z * p;
}

// atan(k / 8) for k = 0 .. 8, from the identity atan c = 2 atan(c / (1 +
// sqrt(1 + c^2))) applied until the series converges, once, at start-up.
struct AtanAnchors {
  double value[9];
  AtanAnchors() {
    for (int k = 0; k <= 8; ++k) {
      double z = k / 8.0, scale = 1.0;
      while (z > 1.0 / 16.0) {
        z = z / (1.0 + std::sqrt(1.0 + z * z));
        scale *= 2.0;
      }
      value[k] = scale * AtanSeries(z);
    }
  }
};

// atan z for 0 <= z <= 1: atan z = atan c + atan((z - c) / (1 + z c)) with
// c the nearest eighth, whose remainder is at most 1/16.
double AtanUnit(double z) {
  static const AtanAnchors anchors;
  const int k = static_cast<int>(z * 8.0 + 0.5);
  const double c = k / 8.0;
  return anchors.value[k] + AtanSeries((z - c) / (1.0 + z * c));
}

// ln 2 split so that k * kLn2High (32 significant bits) is exact for
// |k| < 2^21.
constexpr double kLn2High = 0.6931471806019545;
constexpr double kLn2Low = -4.2009150726810846e-11;
constexpr double kSqrtHalf = 0.70710678118654752440;

// Natural logarithm of x > 0 (finite): x = m 2^k with m in [sqrt(1/2),
// sqrt 2), ln m = 2 atanh((m - 1) / (m + 1)) by its odd series to z^25.
double Log(double x) {
  int k = 0;
  double m = std::frexp(x, &k);  // exact: m in [0.5, 1)
  if (m < kSqrtHalf) {
    m *= 2.0;
    --k;
  }
  const double z = (m - 1.0) / (m + 1.0), z2 = z * z;
  double p = 1.0 / 25.0;
  for (int n = 23; n >= 1; n -= 2) p = p * z2 + 1.0 / n;
  return 2.0 * z * p + k * kLn2High + k * kLn2Low;
}

// e^y: y = k ln 2 + r with |r| <= ln 2 / 2, e^r by Taylor to r^22.
double Exp(double y) {
  if (y < -1100.0) return 0.0;
  if (y > 710.0) return HUGE_VAL;
  const double kd = std::floor(y / (kLn2High + kLn2Low) + 0.5);
  const int k = static_cast<int>(kd);
  const double r = (y - kd * kLn2High) - kd * kLn2Low;
  double p = InverseFactorial(22);
  for (int n = 21; n >= 1; --n) p = p * r + InverseFactorial(n);
  return std::ldexp(1.0 + r * p, k);  // exact scaling
}

}  // namespace

void SinCos(double radians, double* sine, double* cosine) {
  if (!std::isfinite(radians)) {
    *sine = 0.0;
    *cosine = 1.0;
    return;
  }
  const double kd = std::floor(radians * kTwoOverPi + 0.5);
  const double r = ((radians - kd * kHalfPi1) - kd * kHalfPi2) - kd * kHalfPi3;
  const double s = SinSeries(r), c = CosSeries(r);
  // The quadrant from k mod 4, taken without overflow for huge k.
  const double quarter = kd - 4.0 * std::floor(kd / 4.0);
  switch (static_cast<int>(quarter)) {
    case 0:
      *sine = s;
      *cosine = c;
      break;
    case 1:
      *sine = c;
      *cosine = -s;
      break;
    case 2:
      *sine = -s;
      *cosine = -c;
      break;
    default:
      *sine = -c;
      *cosine = s;
      break;
  }
}

double Atan2(double y, double x) {
  if (!(std::isfinite(x) && std::isfinite(y)) || (x == 0.0 && y == 0.0)) return 0.0;
  if (y == 0.0) return x > 0.0 ? 0.0 : std::signbit(y) ? -kPi : kPi;
  const double ax = std::fabs(x), ay = std::fabs(y);
  // The angle of (ax, ay) in [0, pi/2].
  const double a = ay <= ax ? AtanUnit(ay / ax) : kPi / 2.0 - AtanUnit(ax / ay);
  const double quadrant = x < 0.0 ? kPi - a : a;
  return y < 0.0 ? -quadrant : quadrant;
}

double Pow(double base, double exponent) {
  if (!(base >= 0.0) || !std::isfinite(base) || !std::isfinite(exponent)) return 0.0;
  if (exponent == 0.0) return 1.0;
  if (base == 0.0) return exponent > 0.0 ? 0.0 : HUGE_VAL;
  if (base == 1.0) return 1.0;
  return Exp(exponent * Log(base));
}

}  // namespace motes::raster
