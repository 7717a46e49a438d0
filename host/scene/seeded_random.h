// The host's random source: a PCG32 stream restarted from its seed on
// demand. The generator and the conversions to float are fixed here (not
// left to a standard library distribution), so a scene and a seed give the
// same numbers on every machine and with every compiler.
#pragma once

#include <cstdint>

namespace motes::host {

class SeededRandom {
 public:
  explicit SeededRandom(uint32_t seed = 1) { Seed(seed); }

  // Sets the seed and restarts the stream.
  void Seed(uint32_t seed);
  // Back to the first number of the current seed.
  void Reset();
  uint32_t Seed() const { return seed_; }
  // Where the stream stands, and put back there (a checkpoint file keeps
  // the seed and this).
  uint64_t Position() const { return state_; }
  void Resume(uint32_t seed, uint64_t position) {
    seed_ = seed;
    state_ = position;
  }

  uint32_t NextBits();
  // Uniform in [0, 1]: 24 random bits over 2^24 - 1, so both ends occur.
  float Uniform();
  // Uniform in [0, 1): 24 random bits over 2^24, never 1.
  float BelowOne();

  // The same seed and place in the stream: the same numbers from here on.
  bool operator==(const SeededRandom& other) const = default;

 private:
  uint32_t seed_ = 1;
  uint64_t state_ = 0;
};

}  // namespace motes::host
