// A seeded, smoothly varying gradient noise n(x, y, t) over the plane and
// time (simplex noise in three dimensions), with its exact gradient, and the
// flow it makes: the curl (∂n/∂y, −∂n/∂x), which swirls round the noise's
// hills and valleys and has no divergence anywhere, so whatever it carries
// neither gathers in clumps nor thins out in holes.
//
// Coordinates are in lattice units: the noise has features about one unit
// across in x and y and changes about once per unit of t. Everything is
// plain double arithmetic (additions, multiplications, floor), so every
// build computes the same bits. Points that are not finite, or so far out
// (beyond kLimit) that a double no longer resolves a fraction of a unit,
// have no noise and no flow.
#pragma once

#include <cstdint>

namespace motes {

class CurlNoise {
 public:
  // Coordinates beyond this (in magnitude) give nothing.
  static constexpr double kLimit = 1e9;

  explicit CurlNoise(uint32_t seed = 0) { SetSeed(seed); }
  void SetSeed(uint32_t seed);
  uint32_t Seed() const { return seed_; }

  // The noise at (x, y, t), about −1 .. 1, and its derivatives in x and y,
  // scaled so that the gradient's root mean square over the plane is about
  // 1.
  double Sample(double x, double y, double t, double* dndx, double* dndy) const;
  // The flow at (x, y, t): (∂n/∂y, −∂n/∂x).
  void Curl(double x, double y, double t, double* u, double* v) const;

 private:
  uint32_t seed_ = 0;
  // The lattice's hash: a permutation of 0 .. 255 shuffled by the seed,
  // twice over so that sums of two entries index it without a wrap. The
  // lattice repeats every 256 units each way, far beyond a frame (at the
  // smallest useful feature size a frame is a few hundred units wide) and
  // beyond 8 minutes of a field that changes once a second.
  uint8_t permutation_[512] = {};
};

}  // namespace motes
