// What both particle effects share and the host asks of them.
#include "effects/particle_system_effect.h"

#include <gtest/gtest.h>
#include <limits>

#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

class ParticleSystemEffectTest : public EffectTest {
 protected:
  // For every frame in order: whether ReadsFrameAt(f), asked just before
  // Update(f), agreed with whether that update refreshed the edge map.
  template <class T>
  void ExpectReadsFrameAtMatchesUpdate(bool flag, float step, bool analysis, int32_t from) {
    auto effect = Make<T>();
    SetBits(*effect, kEdgeInteraction, flag ? 1 : 0);
    host.frameStep = step;
    host.analysisEnabled = analysis;
    int reads = 0;
    for (int32_t f = from; f < from + 13; ++f) {
      const bool predicted = effect->ReadsFrameAt(f);
      const int32_t last = effect->GetEdgeMap().LastEdgeTime();
      effect->Update(f);
      const bool refreshed = effect->GetEdgeMap().LastEdgeTime() != last;
      EXPECT_EQ(predicted, refreshed) << "frame " << f << " step " << step << " flag " << flag;
      reads += predicted ? 1 : 0;
    }
    if (flag && analysis) {
      EXPECT_GT(reads, 0);
    }
    // A frame at or before the last refresh reads nothing (the map keeps
    // its content when the host goes back).
    if (effect->GetEdgeMap().LastEdgeTime() >= 0) {
      EXPECT_FALSE(effect->ReadsFrameAt(effect->GetEdgeMap().LastEdgeTime()));
    }
  }
};

TEST_F(ParticleSystemEffectTest, ReadsFrameAtForeseesEveryEdgeMapRefresh) {
  struct Case {
    bool flag;
    float step;
    bool analysis;
    int32_t from;
  } cases[] = {
      {true, 1.0f, true, 0},  {true, 2.0f, true, 0},
      {true, 0.0f, true, 0},  {true, std::numeric_limits<float>::quiet_NaN(), true, 0},
      {true, 1.0f, true, -7}, {true, 1.0f, false, 0},
      {false, 1.0f, true, 0},
  };
  for (const Case& c : cases) {
    ExpectReadsFrameAtMatchesUpdate<ParticleEffect>(c.flag, c.step, c.analysis, c.from);
    ExpectReadsFrameAtMatchesUpdate<SpriteParticleEffect>(c.flag, c.step, c.analysis, c.from);
  }
}

}  // namespace
}  // namespace motes::testing
