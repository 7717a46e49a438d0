// Portable draws from a seeded engine for the randomised tests: the
// standard distributions differ between libraries, so these are spelt out
// and give the same cases everywhere.
#pragma once

#include <cstdint>
#include <random>

namespace motes::testing {

class Rng {
 public:
  explicit Rng(uint32_t seed) : engine_(seed) {}
  int32_t Int(int32_t lo, int32_t hi) {  // inclusive
    return lo + static_cast<int32_t>(engine_() % static_cast<uint32_t>(hi - lo + 1));
  }
  double Real(double lo, double hi) { return lo + (hi - lo) * Unit(); }
  // The same draw in float arithmetic.
  float RealF(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Unit()); }
  uint8_t Byte() { return static_cast<uint8_t>(engine_() & 0xFF); }
  // Alpha with the special values 0 and 255 well represented.
  uint8_t Alpha() {
    const int32_t kind = Int(0, 3);
    return kind == 0 ? 0 : kind == 1 ? 255 : Byte();
  }

 private:
  // In [0, 1).
  double Unit() { return static_cast<double>(static_cast<uint32_t>(engine_())) / 4294967296.0; }
  std::mt19937 engine_;
};

}  // namespace motes::testing
