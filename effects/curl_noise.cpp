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
// gradient per lattice corner picked by the low four bits of its hash.
constexpr int8_t kGradients[16][3] = {
    {1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
    {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}, {1, 1, 0}, {-1, 1, 0}, {0, -1, 1}, {0, -1, -1},
};

bool Usable(double v) { return std::isfinite(v) && std::fabs(v) < CurlNoise::kLimit; }

}  // namespace

void CurlNoise::SetSeed(uint32_t seed) {
  seed_ = seed;
  // Fisher-Yates with a counter hashed by the seed: the same table on
  // every build.
  for (int n = 0; n < 256; ++n) permutation_[n] = static_cast<uint8_t>(n);
  uint32_t state = HashMix(seed ^ 0x68e31da4U);
  for (int n = 255; n > 0; --n) {
    state = HashMix(state + 0x9e3779b9U);
    const int other = static_cast<int>(state % static_cast<uint32_t>(n + 1));
    const uint8_t kept = permutation_[n];
    permutation_[n] = permutation_[other];
    permutation_[other] = kept;
  }
  for (int n = 0; n < 256; ++n) permutation_[256 + n] = permutation_[n];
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
  // which of the six simplices of the cube the point lies in (as
  // comparisons, not branches, which a swarm of particles would mispredict
  // half the time).
  const int xy = x0 >= y0, yz = y0 >= z0, xz = x0 >= z0;
  const int i1 = xy & xz, j1 = (xy ^ 1) & yz, k1 = (xz ^ 1) & (yz ^ 1);
  const int i2 = xy | xz, j2 = (xy ^ 1) | yz, k2 = (xz & yz) ^ 1;
  // |fi| < kLimit + 1, so the conversions are exact; the lattice wraps
  // every 256 units.
  const auto i = static_cast<uint32_t>(static_cast<int64_t>(fi)) & 255U;
  const auto j = static_cast<uint32_t>(static_cast<int64_t>(fj)) & 255U;
  const auto k = static_cast<uint32_t>(static_cast<int64_t>(fk)) & 255U;
  const uint8_t* p = permutation_;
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
    // Corners out of reach count 0 (a held at 0 rather than skipped: no
    // branch to mispredict).
    const double reach = kReach - c.x * c.x - c.y * c.y - c.z * c.z;
    const double a = reach > 0.0 ? reach : 0.0;
    const int8_t* g = kGradients[p[c.i + p[c.j + p[c.k]]] & 15];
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
