#include "effects/curl_noise.h"

#include <cmath>

#include "effects/hash_mix.h"

namespace motes {
namespace {

// The skew that maps the cubic lattice onto simplices and back.
constexpr double kSkew = 1.0 / 3.0;
constexpr double kUnskew = 1.0 / 6.0;
// Each corner's kernel (r² − d²)⁴ reaches r² = 0.5: it is 0 on the far side
// of the simplex, so the sum is smooth everywhere (the 0.6 often used has
// small jumps where corners enter and leave).
constexpr double kReach = 0.5;
// The sum's gradient has a root mean square of 1 with this factor (measured
// over 10⁶ random points, kept as a constant); the values then lie within
// about ±0.4.
constexpr double kGradientScale = 30.8;

// The twelve directions to the edges of a cube, four of them twice: a
// gradient per lattice corner picked by four bits of its hash.
constexpr int8_t kGradients[16][3] = {
    {1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1}, {1, 1, 0},  {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

// A lattice corner's gradient: the hashed seed and the corner's three
// coordinates (taken modulo 2³²) hashed in turn.
const int8_t* Gradient(uint32_t mixedSeed, uint32_t i, uint32_t j, uint32_t k) {
  return kGradients[HashMix(i + HashMix(j + HashMix(k + mixedSeed))) >> 28];
}

bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < CurlNoise::kLimit; }

}  // namespace

void CurlNoise::SetSeed(uint32_t seed) {
  seed_ = seed;
  mixedSeed_ = HashMix(seed);
}

double CurlNoise::Sample(double x, double y, double t, double* dndx, double* dndy) const {
  *dndx = 0.0;
  *dndy = 0.0;
  if (!Usable(x) || !Usable(y) || !Usable(t)) return 0.0;
  // The simplex cell: skew, floor, unskew.
  const double skew = (x + y + t) * kSkew;
  const double fi = std::floor(x + skew);
  const double fj = std::floor(y + skew);
  const double fk = std::floor(t + skew);
  const double unskew = (fi + fj + fk) * kUnskew;
  const double x0 = x - (fi - unskew);
  const double y0 = y - (fj - unskew);
  const double z0 = t - (fk - unskew);
  // The cell's second and third corners: the order of the offsets says
  // which of the six simplices of the cube the point lies in.
  int i1, j1, k1, i2, j2, k2;
  if (x0 >= y0) {
    if (y0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    } else if (x0 >= z0) {
      i1 = 1, j1 = 0, k1 = 0, i2 = 1, j2 = 0, k2 = 1;
    } else {
      i1 = 0, j1 = 0, k1 = 1, i2 = 1, j2 = 0, k2 = 1;
    }
  } else {
    if (y0 < z0) {
      i1 = 0, j1 = 0, k1 = 1, i2 = 0, j2 = 1, k2 = 1;
    } else if (x0 < z0) {
      i1 = 0, j1 = 1, k1 = 0, i2 = 0, j2 = 1, k2 = 1;
    } else {
      i1 = 0, j1 = 1, k1 = 0, i2 = 1, j2 = 1, k2 = 0;
    }
  }
  // |fi| < kLimit + 1, so the conversions are exact; the lattice wraps
  // modulo 2³² in the hash.
  const auto i = static_cast<uint32_t>(static_cast<int64_t>(fi));
  const auto j = static_cast<uint32_t>(static_cast<int64_t>(fj));
  const auto k = static_cast<uint32_t>(static_cast<int64_t>(fk));
  const struct {
    double x, y, z;
    uint32_t i, j, k;
  } corners[4] = {
      {x0, y0, z0, i, j, k},
      {x0 - i1 + kUnskew, y0 - j1 + kUnskew, z0 - k1 + kUnskew, i + i1, j + j1, k + k1},
      {x0 - i2 + 2.0 * kUnskew, y0 - j2 + 2.0 * kUnskew, z0 - k2 + 2.0 * kUnskew, i + i2, j + j2, k + k2},
      {x0 - 1.0 + 3.0 * kUnskew, y0 - 1.0 + 3.0 * kUnskew, z0 - 1.0 + 3.0 * kUnskew, i + 1, j + 1, k + 1},
  };
  double n = 0.0, gx = 0.0, gy = 0.0;
  for (const auto& c : corners) {
    const double a = kReach - c.x * c.x - c.y * c.y - c.z * c.z;
    if (a <= 0.0) continue;
    const int8_t* g = Gradient(mixedSeed_, c.i, c.j, c.k);
    const double dot = g[0] * c.x + g[1] * c.y + g[2] * c.z;
    const double a2 = a * a;
    const double a4 = a2 * a2;
    n += a4 * dot;
    // d/dx of a⁴ (g · d) = a⁴ gx − 8 a³ x (g · d).
    const double slope = 8.0 * a2 * a * dot;
    gx += a4 * g[0] - slope * c.x;
    gy += a4 * g[1] - slope * c.y;
  }
  *dndx = gx * kGradientScale;
  *dndy = gy * kGradientScale;
  return n * kGradientScale;
}

void CurlNoise::Curl(double x, double y, double t, double* u, double* v) const {
  double dndx, dndy;
  Sample(x, y, t, &dndx, &dndy);
  *u = dndy;
  *v = -dndx;
}

}  // namespace motes
