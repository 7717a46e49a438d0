// SmokeEffect: the air a puff moves through (buoyancy that fades, drag,
// wind, eddies that take hold as it ages), the field's seed from the host,
// a plume that widens as it rises, and how puffs are drawn.
#include "effects/smoke_effect.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "effects/smoke_flow.h"
#include "effects/smoke_particle.h"
#include "motes/keys.h"
#include "tests/effects/effect_test_util.h"

namespace motes::testing {
namespace {

// A puff appears over a tenth of its life, but over no more than 50
// frames: a long-lived puff is seen within two seconds of its birth.
TEST(SmokeFadeTest, APuffAppearsWithinFiftyFramesHoweverLongItLives) {
  const struct {
    int32_t age, lifetime;
    float opacity;  // of a density of 0.5
  } cases[] = {
      {5, 100, 0.25f},   {10, 100, 0.5f},     {65, 100, 0.25f},  {100, 100, 0.0f}, {25, 10000, 0.25f},
      {50, 10000, 0.5f}, {2000, 10000, 0.5f}, {25, 1000, 0.25f}, {50, 500, 0.5f},  {25, 500, 0.25f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(SmokeFade(c.age, c.lifetime, 0.5f), c.opacity, 1e-5f) << c.age << " of " << c.lifetime;
  }
}

TEST(SmokeFlowTest, BuoyancyFadesWithAgeDragSlowsAndTheWindCarries) {
  SmokeFlow::Settings air;
  air.buoyancy = 0.01f;
  air.dragFactor = 0.5f;
  air.wind = Point2(0.001f, 0.002f);
  const SmokeFlow flow(air);
  const struct {
    int32_t age, lifetime;
    float lift;  // share of the buoyancy
  } cases[] = {{0, 10, 1.0f}, {5, 10, 0.5f}, {10, 10, 0.0f}, {30, 10, 0.0f}, {3, 0, 0.0f}, {-4, 10, 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    Point2 position(0.5f, 0.5f), velocity(0.004f, 0.02f);
    flow.Step(position, velocity, c.age, c.lifetime);
    EXPECT_FLOAT_EQ(velocity.x, 0.002f);
    EXPECT_FLOAT_EQ(velocity.y, (0.02f - 0.01f * c.lift) * 0.5f);
    EXPECT_FLOAT_EQ(position.x, 0.5f + 0.002f + 0.001f);
    EXPECT_FLOAT_EQ(position.y, 0.5f + velocity.y + 0.002f);
  }
}

TEST(SmokeFlowTest, TheEddiesTakeHoldAsAPuffAgesAndAreRoundOnAnyFrame) {
  SmokeFlow::Settings air;
  air.seed = 31;
  air.inverseScale = 8.0;
  air.turbulence = 0.01;
  air.aspect = 0.5;  // twice as wide as high
  const SmokeFlow flow(air);
  const Point2 at(0.3f, 0.6f);
  const Point2 swirl = flow.Turbulence(at);
  ASSERT_GT(std::fabs(swirl.x) + std::fabs(swirl.y), 1e-4f);
  // Along y the field's frame heights are half as long as its widths: the
  // same noise at (x, y × aspect), its y flow counted in frame heights.
  CurlNoise noise(31);
  double u, v;
  noise.Curl(0.3f * 8.0, 0.6f * 0.5 * 8.0, 0.0, &u, &v);
  EXPECT_FLOAT_EQ(swirl.x, static_cast<float>(0.01 * u));
  EXPECT_FLOAT_EQ(swirl.y, static_cast<float>(0.01 * v / 0.5));
  // Nothing at birth, all after the onset (25 steps), or after half the
  // life when that comes first.
  const struct {
    int32_t age, lifetime;
    float share;
  } cases[] = {{0, 100, 0.0f}, {5, 100, 0.2f}, {25, 100, 1.0f}, {90, 100, 1.0f},
               {5, 20, 0.5f},  {10, 20, 1.0f}, {3, 0, 1.0f}};
  for (const auto& c : cases) {
    Point2 position = at, velocity;
    flow.Step(position, velocity, c.age, c.lifetime);
    EXPECT_NEAR(position.x, at.x + swirl.x * c.share, 1e-7f) << c.age << " of " << c.lifetime;
    EXPECT_NEAR(position.y, at.y + swirl.y * c.share, 1e-7f) << c.age << " of " << c.lifetime;
  }
  // Without a feature size, or at a position that is not finite, no eddies.
  SmokeFlow::Settings flat = air;
  flat.inverseScale = 0.0;
  EXPECT_EQ(SmokeFlow(flat).Turbulence(at).x, 0.0f);
  EXPECT_EQ(flow.Turbulence(Point2(std::nanf(""), 0.5f)).y, 0.0f);
}

class SmokeEffectTest : public EffectTest {
 protected:
  void SetUp() override {
    host.SetFrameSize(200, 300);
    shape.birthPosition = {0.5f, 0.92f};
    shape.birthDirection = {0.0f, -1.0f};
    effect = Make<SmokeEffect>();
  }
  // Puffs that stay where they are born and keep their size.
  void StillPuffs() {
    for (const char* key : {kSpeed, kBuoyancy, kTurbulence, kSpin, kSizeVariation, kLifetimeVariation}) {
      SetFloat(*effect, key, 0.0f);
    }
    SetFloat(*effect, kGrowth, 1.0f);
  }
  void Paint(uint8_t value) {
    Bitmap& frame = host.Frame();
    for (int32_t y = 0; y < frame.GetHeight(); ++y) {
      for (int32_t x = 0; x < frame.GetWidth(); ++x) {
        uint8_t* p = frame.PixelAddress(x, y);
        p[0] = p[1] = p[2] = value;
        p[3] = 255;
      }
    }
  }
  std::unique_ptr<SmokeEffect> effect;
};

TEST_F(SmokeEffectTest, TheFieldsSeedIsTheFirstRandomNumberOfARunBeforeItsBirths) {
  host.ScriptRandom({0.25f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.75f});
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  EXPECT_FALSE(effect->HasFieldSeed());
  effect->Update(0);
  EXPECT_TRUE(effect->HasFieldSeed());
  EXPECT_EQ(effect->FieldSeed(), 4194304u);  // 0.25 × 2^24
  // One birth: size, speed, lifetime, spin, its direction, sprite seed.
  EXPECT_EQ(host.randomCount, 7);
  effect->Update(1);
  EXPECT_EQ(host.randomCount, 7);
  // A rewind starts a run, which draws its seed again (the eighth number).
  effect->Rewind(0);
  effect->Update(0);
  EXPECT_EQ(effect->FieldSeed(), 12582912u);  // 0.75 × 2^24
}

// How widely the smoke in rows [top, bottom) spreads: the standard
// deviation of x weighted by brightness (the background is black).
double Spread(const Bitmap& frame, int32_t top, int32_t bottom) {
  double sum = 0.0, sumX = 0.0, sumXX = 0.0;
  for (int32_t y = top; y < bottom; ++y) {
    for (int32_t x = 0; x < frame.GetWidth(); ++x) {
      const double v = frame.PixelAddress(x, y)[1];
      sum += v;
      sumX += v * x;
      sumXX += v * x * x;
    }
  }
  if (sum <= 0.0) return 0.0;
  const double mean = sumX / sum;
  return std::sqrt(std::max(sumXX / sum - mean * mean, 0.0));
}

TEST_F(SmokeEffectTest, PuffsFromOnePointRiseIntoAPlumeThatWidensWithHeight) {
  // Eddies a sixth of this narrow frame across.
  SetFloat(*effect, kNoiseScale, 150.0f);
  const int32_t source = static_cast<int32_t>(0.92f * 300);
  for (int32_t f = 0; f <= 200; ++f) {
    Paint(0);
    effect->Update(f);
    if (f < 140 || f % 20 != 0) continue;
    SCOPED_TRACE(f);
    // Bands of 40 rows from the source up: the smoke reaches the top one,
    // and the two highest spread wider than the two lowest, by half as
    // much again as the lowest.
    const Bitmap& frame = host.Frame();
    std::vector<double> spread;
    for (int32_t band = 0; band < 6; ++band) {
      spread.push_back(Spread(frame, source - (band + 1) * 40, source - band * 40));
    }
    ASSERT_GT(spread.back(), 0.0) << "the smoke rises";
    const double high = std::min(spread[4], spread[5]);
    EXPECT_GT(high, 1.5 * spread[0]);
    EXPECT_GT(high, spread[1]);
  }
}

TEST_F(SmokeEffectTest, PuffsAreSoftDiscsPaintedOverThePictureUnlessGivenASprite) {
  StillPuffs();
  ShowSquarePixels(host);
  SetFloat(*effect, kDensity, 1.0f);
  SetFloat(*effect, kSize, 200.0f);  // 40 pixels across
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  const float black[] = {0.0f, 0.0f, 0.0f, 255.0f};
  effect->InsertKey(kColorOverLife, 0.0f, black);
  const auto centreAfter = [&](int32_t frames) {
    effect->Rewind(0);
    for (int32_t f = 0; f < frames; ++f) {
      Paint(255);
      effect->Update(f);
    }
    const Bitmap& frame = host.Frame();
    return std::vector<int32_t>{frame.PixelAddress(100, 276)[1], frame.PixelAddress(110, 276)[1],
                                frame.PixelAddress(100 + 19, 276)[1], frame.PixelAddress(100 + 25, 276)[1]};
  };
  // Normal blending: dark at the centre, softer outwards, nothing outside.
  // (The centre pixel is 0.7 pixels from the puff's centre: 255 × (1 −
  // 0.7 / 20)² of black.)
  const std::vector<int32_t> disc = centreAfter(30);
  EXPECT_NEAR(disc[0], 255 - 255 * 0.965 * 0.965, 2);
  EXPECT_GT(disc[1], disc[0]);
  EXPECT_GT(disc[2], disc[1]);
  EXPECT_EQ(disc[3], 255);
  // Added, a black puff changes nothing.
  SetBits(*effect, kAdditive, 1);
  EXPECT_EQ(centreAfter(30)[0], 255);
  SetBits(*effect, kAdditive, 0);
  // A square sprite covers its corners too (the disc leaves them).
  host.AddImage("square.png", 8, 8, 0xffffffffu);
  ASSERT_EQ(effect->AddImage(u"square.png", nullptr), 1);
  effect->Rewind(0);
  for (int32_t f = 0; f < 30; ++f) {
    Paint(255);
    effect->Update(f);
  }
  EXPECT_LT(host.Frame().PixelAddress(100 + 17, 276 + 17)[1], 10);
}

TEST_F(SmokeEffectTest, NewerPuffsLieOverOlderOnes) {
  StillPuffs();
  SetFloat(*effect, kDensity, 1.0f);
  SetFloat(*effect, kLifetime, 40.0f);
  SetFloat(*effect, kFramesBetweenEmissions, 10.0f);
  const float red[] = {255.0f, 0.0f, 0.0f, 255.0f}, blue[] = {0.0f, 0.0f, 255.0f, 255.0f};
  effect->InsertKey(kColorOverLife, 0.0f, red);
  effect->InsertKey(kColorOverLife, 1.0f, blue);
  for (int32_t f = 0; f < 26; ++f) {
    Paint(0);
    effect->Update(f);
  }
  ASSERT_EQ(effect->GetLiveCount(), 3);
  // The youngest puff (mostly red, fully opaque at its centre) lies on
  // top; the oldest (mostly blue, half faded) under it.
  const uint8_t* centre = host.Frame().PixelAddress(100, 276);
  EXPECT_GT(centre[2], 180);
  EXPECT_LT(centre[0], 70);
}

TEST_F(SmokeEffectTest, PuffsGrowOverTheirLifeAndTheWindCarriesThem) {
  StillPuffs();
  SetFloat(*effect, kGrowth, 3.0f);
  SetFloat(*effect, kLifetime, 100.0f);
  SetFloat(*effect, kFramesBetweenEmissions, 1000.0f);
  SetFloat(*effect, kWindX, 8.0f);
  effect->Update(0);
  const auto& puff = *static_cast<const SmokeParticle*>(effect->Particles()[0]);
  const float born = puff.sizeAtBirth;
  for (int32_t f = 1; f < 50; ++f) effect->Update(f);
  // Age 50 of 100: half way to three times the birth size.
  EXPECT_FLOAT_EQ(static_cast<const SmokeParticle*>(effect->Particles()[0])->size, born * 2.0f);
  // 8 × 25 ÷ 100 thousandths of the frame width a frame, 50 frames.
  EXPECT_NEAR(static_cast<const SmokeParticle*>(effect->Particles()[0])->position.x, 0.5f + 50 * 0.002f, 1e-4f);
}

// turbulenceTrack, windXTrack and windYTrack scale the air over time, as
// the other tracks over time scale their values; a rewind starts from the
// values as written.
TEST_F(SmokeEffectTest, TheAirsTracksScaleTurbulenceAndWindOverTime) {
  SetFloat(*effect, kTurbulence, 20.0f);
  SetFloat(*effect, kWindX, 8.0f);
  SetFloat(*effect, kWindY, -4.0f);
  // Per frame at 25 fps, frame units: × 25 ÷ 100 × 0.001.
  const float turbulence = 20.0f * 0.00025f, windX = 8.0f * 0.00025f, windY = -4.0f * 0.00025f;
  const float half[] = {0.5f}, two[] = {2.0f}, none[] = {0.0f};
  ASSERT_EQ(effect->InsertKey(kTurbulenceTrack, 0.0f, none), 1);
  ASSERT_EQ(effect->InsertKey(kTurbulenceTrack, 2.0f, two), 1);
  ASSERT_EQ(effect->InsertKey(kWindXTrack, 1.0f, half), 1);
  ASSERT_EQ(effect->InsertKey(kWindYTrack, 0.0f, two), 1);
  EXPECT_EQ(effect->GetKeyCount(kTurbulenceTrack), 2);
  const struct {
    int32_t frame;
    float turbulence, windX, windY;
  } cases[] = {{0, 0.0f, 0.5f, 2.0f}, {25, 1.0f, 0.5f, 2.0f}, {50, 2.0f, 0.5f, 2.0f}};
  effect->Rewind(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    effect->Update(c.frame);
    const SmokeFlow::Settings& air = effect->Flow().GetSettings();
    EXPECT_NEAR(air.turbulence, turbulence * c.turbulence, 1e-9);
    EXPECT_NEAR(air.wind.x, windX * c.windX, 1e-9f);
    EXPECT_NEAR(air.wind.y, windY * c.windY, 1e-9f);
  }
  // The properties keep what was written.
  EXPECT_EQ(GetFloat(*effect, kWindX), 8.0f);
  ASSERT_EQ(effect->ClearKeys(kWindXTrack), 1);
  effect->Rewind(0);
  effect->Update(0);
  EXPECT_NEAR(effect->Flow().GetSettings().wind.x, windX, 1e-9f);
}

}  // namespace
}  // namespace motes::testing
