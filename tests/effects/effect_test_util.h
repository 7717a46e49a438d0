// Shared helpers of the particle effect tests: a recording host with a test
// emitter shape, and slot conversions for properties.
#pragma once

#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "effects/flare_effect.h"
#include "effects/particle_effect.h"
#include "effects/smoke_effect.h"
#include "effects/spark_effect.h"
#include "effects/sprite_particle_effect.h"
#include "effects/trail_effect.h"
#include "model/numeric.h"
#include "tests/support/fixed_emitter_shape.h"
#include "tests/support/recording_host.h"

namespace motes::testing {

inline float GetFloat(EffectObject& e, const char* key) {
  float v = -12345.0f;
  EXPECT_TRUE(e.GetProperty(key, &v)) << key;
  return v;
}
inline bool SetFloat(EffectObject& e, const char* key, float value) { return e.SetProperty(key, &value); }
inline int32_t GetBits(EffectObject& e, const char* key) {
  float v = 0.0f;
  EXPECT_TRUE(e.GetProperty(key, &v)) << key;
  return SlotBits(&v);
}
inline bool SetBits(EffectObject& e, const char* key, int32_t bits) {
  float v;
  SetSlotBits(&v, bits);
  return e.SetProperty(key, &v);
}
inline bool SetByte(EffectObject& e, const char* key, uint8_t byte) {
  float v = 0.0f;
  SetSlotBits(&v, 0);
  SetSlotByte(&v, byte);
  return e.SetProperty(key, &v);
}

// The effect's snapshot (SaveState), whole.
inline std::vector<unsigned char> SavedState(EffectObject& effect) {
  const int32_t size = effect.SaveState(nullptr, 0);
  EXPECT_GT(size, 0);
  std::vector<unsigned char> bytes(static_cast<std::size_t>(size > 0 ? size : 0));
  EXPECT_EQ(effect.SaveState(bytes.data(), size), size);
  return bytes;
}

class EffectTest : public ::testing::Test {
 protected:
  template <class T>
  std::unique_ptr<T> Make() {
    auto effect = std::make_unique<T>(&host, TestOwner());
    effect->SetShape(&shape);
    return effect;
  }

  RecordingHost host;
  FixedEmitterShape shape{&host};
};

// Makes the host's sprite aspect factor that of a display with square
// pixels for its frame as it is now (frame heights per frame width of a
// square image), so that the vector-drawn looks are round in its pixels.
inline void ShowSquarePixels(RecordingHost& host, float pixelAspect = 1.0f) {
  host.scaleFactors[1] =
      static_cast<float>(host.Frame().GetWidth()) / static_cast<float>(host.Frame().GetHeight()) * pixelAspect;
}

// Fills the host's frame with black above row `edgeRow` and white from it
// on: the edge map marks rows edgeRow and edgeRow + 1 (edgeRow even).
inline void PaintHorizontalStep(RecordingHost& host, int32_t edgeRow) {
  Bitmap& frame = host.Frame();
  for (int32_t y = 0; y < frame.GetHeight(); ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      uint8_t* px = frame.PixelAddress(x, y);
      const uint8_t v = y < edgeRow ? 0 : 255;
      px[0] = px[1] = px[2] = v;
      px[3] = 255;
    }
  }
}

}  // namespace motes::testing
