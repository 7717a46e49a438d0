#include "host/scene/seeded_random.h"

namespace motes::host {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ull;
// Any odd increment selects a stream; this is PCG's reference stream.
constexpr uint64_t kIncrement = 1442695040888963407ull;

// Spreads small seeds (1, 2, 3 ...) over the whole state space.
uint64_t SplitMix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

void SeededRandom::Seed(uint32_t seed) {
  seed_ = seed;
  Reset();
}

void SeededRandom::Reset() { state_ = SplitMix64(seed_); }

uint32_t SeededRandom::NextBits() {
  const uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float SeededRandom::Uniform() {
  // 24-bit integers are exact in a float; the quotient is correctly rounded.
  return static_cast<float>(NextBits() >> 8) / 16777215.0f;
}

float SeededRandom::BelowOne() { return static_cast<float>(NextBits() >> 8) * 0x1p-24f; }

}  // namespace motes::host
